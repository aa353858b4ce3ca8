#include "ai/AI.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "ai/NPCAttack.h"
#include "player/NPCRegistry.h"
#include "player/PlayerAudio.h"

namespace game {

using namespace eng;

ENG_COMPONENT(AI) {
  t.field("spawned", &AI::spawned)
      .field("waypointGroup", &AI::waypointGroup)
      .field("factionNum", &AI::factionNum, "1 the player's side, 2 and 3 hostile")
      .field("playerAttacked", &AI::playerAttacked)
      .field("NeutralBehavior", &AI::NeutralBehavior, "perceives nothing, never a target")
      .field("huntPlayer", &AI::huntPlayer)
      .field("attackRange", &AI::attackRange, "detection range [m]")
      .field("listenRange", &AI::listenRange, "hearing range [m]")
      .field("sneakRangeMod", &AI::sneakRangeMod, "player detection factor when crouched")
      .field("eyeHeight", &AI::eyeHeight, "eye above the position [m]")
      .field("viewDotLimit", &AI::viewDotLimit, "cosine limit of the field of view")
      .field("AiSearchMask", &AI::AiSearchMask, "layers the sight rays test")
      .field("followPlayer", &AI::followPlayer)
      .field("followOnUse", &AI::followOnUse, "the player's use commands this NPC")
      .field("leadPlayer", &AI::leadPlayer, "left out when followers are ordered")
      .field("pickNextDestDist", &AI::pickNextDestDist, "arrival radius [m]")
      .field("vocalVol", &AI::vocalVol)
      .field("stayFx1", &AI::stayFx1)
      .field("stayFx2", &AI::stayFx2)
      .field("followFx1", &AI::followFx1)
      .field("followFx2", &AI::followFx2)
      .field("moveToFx1", &AI::moveToFx1)
      .field("moveToFx2", &AI::moveToFx2)
      .op("CommandNPC", &AI::CommandNPC)
      .op("GoToPosition", &AI::GoToPosition)
      .op("ChangeFaction", &AI::ChangeFaction)
      .op("FollowPlayer", &AI::FollowPlayer);
}

void AI::linkRegistry() {
  if (!NPCRegistryComponent) NPCRegistryComponent = NPCRegistry::find(runtime());
  if (auto* reg = NPCRegistryComponent.get()) {
    NPCMgrObj = &reg->object();
    playerObj = reg->playerObj;
    playerTransform = reg->playerObj;
    PlayerMotorComponent = reg->PlayerMotorComponent;
    PlayerWeaponsComponent = reg->PlayerWeaponsComponent;
  }
}

void AI::onEnable() {
  upVec = Vec3::up();
  startPosition = object().position();
  timeout = 0;
  attackedTime = -16;
  searchMask = AiSearchMask;
  attackRangeAmt = attackRange;
  if (!NPCAttackComponent) NPCAttackComponent = object().getComponent<NPCAttack>();
  linkRegistry();
}

void AI::start() {
  // Registration is the whole of joining the level's NPCs.
  NPCRegistryComponent = nullptr;
  linkRegistry();
  if (auto* reg = NPCRegistryComponent.get()) reg->RegisterNPC(this);
  else log::warning("{}: AI found no NPCRegistry on \"NPC Manager\"; it will not be found by others", object().name());
}

void AI::onDestroy() {
  if (auto* reg = NPCRegistryComponent.get()) reg->UnregisterNPC(this);
}

bool AI::HasLineOfSightTo(SceneObject* targetTransform, float eyeOfTarget) {
  if (!targetTransform) return false;
  Vec3 from = object().position() + Vec3::up() * eyeHeight;
  Vec3 to = targetTransform->position() + targetTransform->up() * eyeOfTarget;
  float d = (to - from).magnitude();
  if (d <= 0.001f) return true;
  Vec3 dir = d > 0.00001f ? (to - from) / d : Vec3::zero();
  auto hits = physics(*this).raycastAll(from, dir, d, searchMask);
  for (auto& h : hits) {
    SceneObject* o = h.object();
    if (!o) continue;
    if (o == &object() || o->isChildOf(&object())) continue;
    return o == targetTransform || o->isChildOf(targetTransform);
  }
  return false;
}

void AI::GoToPosition(Vec3 position, bool runToPos) {
  orderedMove = runToPos;
  cancelRotate = true;
  startPosition = position;
}

void AI::ChangeFaction(int factionChange) {
  target = nullptr;
  factionNum = factionChange;
}

void AI::FollowPlayer() { followPlayer = !followPlayer; }

void AI::Say(const std::string& clip, float pitch, bool spatial) {
  SoundPlay s;
  s.clip = clip;
  s.position = object().position();
  s.volume = vocalVol;
  s.pitch = pitch;
  s.spatialBlend = spatial ? 1.0f : 0.0f;
  s.maxDistance = 40;
  s.source = "vocalFx";
  playSound(runtime(), s);
}

void AI::CommandNPC() {
  float now = time().time();
  if (factionNum != 1 || !followOnUse || !(now > commandedTime + 0.5f)) return;
  orderedMove = false;
  cancelRotate = false;
  commandedTime = now;
  auto say = [&](const std::string& a, const std::string& b) {
    if (a.empty() && b.empty()) return;
    const std::string& line = random().value() > 0.5f ? a : b;
    Say(line.empty() ? (a.empty() ? b : a) : line, random().range(0.94f, 1.0f), true);
  };
  if (followPlayer) {
    say(stayFx1, stayFx2);
    startPosition = object().position();
    followPlayer = false;
  } else {
    say(followFx1, followFx2);
    followPlayer = true;
  }
}

}  // namespace game
