#pragma once
// An NPC's brain. This is the part of it the first-person framework works
// with: faction and perception settings, the target fields the NPCRegistry
// writes, following and ordered moves, registration with the registry, the
// line-of-sight test of the target search and the player's commands.
// The behaviour loops, locomotion and attacks fill in around these fields.
#include <cstdint>
#include <string>

#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
}

namespace game {

class NPCRegistry;
class PlayerMotor;
class PlayerWeapons;
class NPCAttack;
class NPCSpawner;
class WaypointGroup;

class AI : public eng::SceneComponent {
 public:
  // ---- wiring (found on activation) ------------------------------------------
  bool spawned = false;
  eng::Ref<eng::SceneObject> playerObj, playerTransform, NPCMgrObj;
  eng::Ref<PlayerMotor> PlayerMotorComponent;
  eng::Ref<PlayerWeapons> PlayerWeaponsComponent;
  eng::Ref<NPCRegistry> NPCRegistryComponent;
  eng::Ref<NPCAttack> NPCAttackComponent;
  eng::Ref<NPCSpawner> NPCSpawnerComponent;
  eng::Ref<WaypointGroup> waypointGroup;

  // ---- faction and perception -------------------------------------------------
  int factionNum = 1;            // 1 the player's side, 2 and 3 hostile
  bool playerAttacked = false;
  bool NeutralBehavior = false;  // perceives nothing, never a target
  bool huntPlayer = false;
  float attackRange = 30;        // detection range [m]
  float attackRangeAmt = 30;     // in force (x6 for 6 s after being hurt)
  float listenRange = 30;        // [m]
  float sneakRangeMod = 0.4f;    // player detection factor when crouched (x0.75 prone)
  float eyeHeight = 0.4f;        // [m] above the position along upVec
  float viewDotLimit = -0.45f;
  uint32_t AiSearchMask = 0xFFD02C01u;
  uint32_t searchMask = 0xFFD02C01u;
  eng::Vec3 upVec{0, 1, 0};
  float attackedTime = -16;

  // ---- target tracking ---------------------------------------------------
  eng::Ref<eng::SceneObject> target;
  eng::Ref<AI> TargetAIComponent;
  float targetEyeHeight = 0;
  eng::Vec3 lastVisibleTargetPosition;
  bool targetVisible = false;
  bool heardPlayer = false, heardTarget = false;
  float timeout = 0;
  float attackTime = -16;
  bool attackFinished = true;

  // ---- following and orders ------------------------------------------------
  bool followPlayer = false;
  bool followOnUse = false;
  bool leadPlayer = false;
  bool orderedMove = false;
  bool cancelRotate = false;
  eng::Vec3 startPosition;
  float commandedTime = 0;
  float pickNextDestDist = 2.5f;
  float vocalVol = 0.7f;
  std::string stayFx1, stayFx2, followFx1, followFx2, moveToFx1, moveToFx2;  // clip names

  // ---- operations ---------------------------------------------------------
  // True when nothing but this NPC stands between its eye and the target's
  // eye point; an unobstructed ray that never meets the target is false.
  bool HasLineOfSightTo(eng::SceneObject* targetTransform, float targetEyeHeight);
  void GoToPosition(eng::Vec3 position, bool runToPos);
  void CommandNPC();
  void ChangeFaction(int factionChange);
  void FollowPlayer();
  // Says a line on the general voice source (vocalFx).
  void Say(const std::string& clip, float pitch, bool spatial);

  void onEnable() override;
  void start() override;
  void onDestroy() override;

 private:
  void linkRegistry();
};

}  // namespace game
