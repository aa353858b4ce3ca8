// The AI component's registration with the type registry (every designer
// field, command and routine by its scene name) and its lifecycle:
// activation when enabled, registration on the first frame, removal.
#include "ai/AI.h"

#include "ai/CharacterDamage.h"
#include "ai/NPCAttack.h"
#include "ai/NPCSpawner.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/navigation/NavAgent.h"
#include "platform/physics/Collider.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/WorldLimits.h"
#include "ai/NPCRegistry.h"
#include "ai/WaypointGroup.h"

namespace game {

// Ties the AI component to scene data and runs its lifecycle. The registration binds the names
// that scenes use to members, so renaming a string cuts off scenes that use it; a range() applies
// to the field just before it. Each activation goes through onEnable(), which rebuilds the working
// state, finds the components, prepares the sounds and links the registry, then starts the spawn
// routine unless a spawner made the NPC. start() adds the NPC to the registry and may remove it by
// chance, and onDestroy() takes it off again. StopAllBehaviour() brings an interrupted NPC back to
// rest.
ENG_COMPONENT(AI) {
  // References and wiring.
  t.field("spawned", &AI::spawned, "made by a spawner (which starts its spawn routine)")
      .field("objectWithAnims", &AI::objectWithAnims, "model child with the animation state machine")
      .field("NPCSpawnerComponent", &AI::NPCSpawnerComponent, "the spawner that made this NPC")
      // Spawn, speed, faction.
      .field("randomSpawnChance", &AI::randomSpawnChance, "chance to survive the first frame [0..1]").range(0, 1)
      .field("runSpeed", &AI::runSpeed, "running speed [m/s, >= 0]").range(0, eng::kMaxSpeed)
      .field("walkSpeed", &AI::walkSpeed, "walking speed [m/s, >= 0]").range(0, eng::kMaxSpeed)
      .field("idleYaw", &AI::idleYaw, "model yaw standing [deg]")
      .field("movingYaw", &AI::movingYaw, "model yaw stepping [deg]")
      .field("factionNum", &AI::factionNum, "1 the player's side, 2 and 3 hostile")
      .field("ignoreFriendlyFire", &AI::ignoreFriendlyFire, "the player's hits do not provoke it")
      // Patrol, following and orders.
      .field("huntPlayer", &AI::huntPlayer, "hunt the player everywhere")
      .field("patrolOnce", &AI::patrolOnce, "stop for good at the last waypoint")
      .field("walkOnPatrol", &AI::walkOnPatrol, "walk, not run, between waypoints")
      .field("waypointGroup", &AI::waypointGroup, "the route")
      .field("firstWaypoint", &AI::firstWaypoint, "first waypoint [1-based]")
      .field("standWatch", &AI::standWatch, "guard even with a route")
      .field("followPlayer", &AI::followPlayer, "follow the player")
      .field("followOnUse", &AI::followOnUse, "the player's use commands it")
      .field("leadPlayer", &AI::leadPlayer, "left out when followers are ordered")
      .field("orderedMove", &AI::orderedMove, "an ordered move is in force")
      .field("pickNextDestDist", &AI::pickNextDestDist, "arrival radius [m, > 0]").range(0.01, eng::kMaxWorldSize)
      // Voice and sounds.
      .field("vocalVol", &AI::vocalVol, "voice volume [0..1]").range(0, 1)
      .field("stayFx1", &AI::stayFx1)
      .field("stayFx2", &AI::stayFx2)
      .field("followFx1", &AI::followFx1)
      .field("followFx2", &AI::followFx2)
      .field("moveToFx1", &AI::moveToFx1)
      .field("moveToFx2", &AI::moveToFx2)
      .field("jokeFx", &AI::jokeFx)
      .field("jokeFx2", &AI::jokeFx2)
      .field("jokeActivate", &AI::jokeActivate, "rapid uses before the joke [>= 0]").range(0, 1000000)
      .field("tauntSnds", &AI::tauntSnds)
      .field("cancelAttackTaunt", &AI::cancelAttackTaunt)
      .field("tauntDelay", &AI::tauntDelay, "[s]").range(0, eng::kMaxDuration)
      .field("tauntChance", &AI::tauntChance, "[0..1]").range(0, 1)
      .field("tauntVol", &AI::tauntVol, "[0..1]").range(0, 1)
      .field("tauntSndsDistance", &AI::tauntSndsDistance, "[m]").range(0, eng::kMaxWorldSize)
      .field("PatrolSounds", &AI::PatrolSounds)
      .field("patrolSnds", &AI::patrolSnds)
      .field("patrolDelay", &AI::patrolDelay, "[s]").range(0, eng::kMaxDuration)
      .field("patrolChance", &AI::patrolChance, "[0..1]").range(0, 1)
      .field("patrolVol", &AI::patrolVol, "[0..1]").range(0, 1)
      .field("patrolSndsDistance", &AI::patrolSndsDistance, "[m]").range(0, eng::kMaxWorldSize)
      .field("StandSounds", &AI::StandSounds)
      .field("standSnds", &AI::standSnds)
      .field("standDelay", &AI::standDelay, "[s]").range(0, eng::kMaxDuration)
      .field("standChance", &AI::standChance, "[0..1]").range(0, 1)
      .field("standVol", &AI::standVol, "[0..1]").range(0, 1)
      .field("standSndsDistance", &AI::standSndsDistance, "[m]").range(0, eng::kMaxWorldSize)
      .field("alertSnds", &AI::alertSnds)
      .field("alertVol", &AI::alertVol, "[0..1]").range(0, 1)
      .field("footSteps", &AI::footSteps)
      .field("footStepVol", &AI::footStepVol, "[0..1]").range(0, 1)
      .field("walkStepTime", &AI::walkStepTime, "step interval walking [s]").range(0, eng::kMaxDuration)
      .field("runStepTime", &AI::runStepTime, "step interval running [s]").range(0, eng::kMaxDuration)
      // The five sources are registered so that a copied NPC reuses the
      // copies of its sources instead of adding more.
      .field("vocalFx", &AI::vocalFx)
      .field("vocalFxHit", &AI::vocalFxHit)
      .field("vocalFxStand", &AI::vocalFxStand)
      .field("vocalFxPatrol", &AI::vocalFxPatrol)
      .field("footstepsFx", &AI::footstepsFx)
      // Ranges and perception.
      .field("shootRange", &AI::shootRange, "attack distance [m]").range(0, eng::kMaxWorldSize)
      .field("NewSRange", &AI::NewSRange, "attack distance, target 2 m above or below [m]").range(0, eng::kMaxWorldSize)
      .field("rangedShootRange", &AI::rangedShootRange, "[m]").range(0, eng::kMaxWorldSize)
      .field("attackRange", &AI::attackRange, "detection range [m]").range(0, eng::kMaxWorldSize)
      .field("listenRange", &AI::listenRange, "hearing range [m]").range(0, eng::kMaxWorldSize)
      .field("shotDuration", &AI::shotDuration, "[s]").range(0, eng::kMaxDuration)
      .field("sneakRangeMod", &AI::sneakRangeMod, "player detection factor when crouched [0..1]").range(0, 1)
      .field("delayShootTime", &AI::delayShootTime, "[s]").range(0, eng::kMaxDuration)
      .field("eyeHeight", &AI::eyeHeight, "eye above the position [m]")
      .field("drawDebugGizmos", &AI::drawDebugGizmos)
      .field("viewDotLimit", &AI::viewDotLimit, "cosine limit of the field of view [-1..1]").range(-1, 1)
      // Navigation links and swimming.
      .field("EnableCollisionWithPlayer", &AI::EnableCollisionWithPlayer)
      .field("ClimbOnNavLink", &AI::ClimbOnNavLink)
      .field("ClimbHumanOnNavLink", &AI::ClimbHumanOnNavLink)
      .field("JumpHumanOnNavLink", &AI::JumpHumanOnNavLink)
      .field("JumpOnNavLink", &AI::JumpOnNavLink)
      .field("JumpSound", &AI::JumpSound)
      .field("IdleAnimBeforeJump", &AI::IdleAnimBeforeJump)
      .field("ClimbNativeOnNavLink", &AI::ClimbNativeOnNavLink)
      .field("FlyOnNavLink", &AI::FlyOnNavLink)
      .field("RangedAttackNewShootAngle", &AI::RangedAttackNewShootAngle)
      .field("SwimOnNavLink", &AI::SwimOnNavLink)
      .field("SwimOnlyOnNavLink", &AI::SwimOnlyOnNavLink)
      .field("AnimControllerBackup", &AI::AnimControllerBackup)
      .field("AnimControllerNew", &AI::AnimControllerNew)
      .field("AnimControllerSwim", &AI::AnimControllerSwim)
      .field("WalkClimbFlySwimAgentSpeedOnLink", &AI::WalkClimbFlySwimAgentSpeedOnLink, "[m/s]")
      .range(0, eng::kMaxSpeed)
      .field("JumpAgentSpeedOnLink", &AI::JumpAgentSpeedOnLink, "[m/s]").range(0, eng::kMaxSpeed)
      .field("JumpTimeOnLink", &AI::JumpTimeOnLink, "[s]").range(0, eng::kMaxDuration)
      .field("WalkSwimSpeed", &AI::WalkSwimSpeed, "[m/s]").range(0, eng::kMaxSpeed)
      .field("RunSwimSpeed", &AI::RunSwimSpeed, "[m/s]").range(0, eng::kMaxSpeed)
      // Attack and hit animations.
      .field("HaveMultipleAttack", &AI::HaveMultipleAttack)
      .field("BlendTreeMultipleAttack", &AI::BlendTreeMultipleAttack)
      .field("AttacksCount", &AI::AttacksCount)
      .field("Attackstates", &AI::Attackstates)
      .field("HitSound", &AI::HitSound)
      .field("HaveMultipleHitReaction", &AI::HaveMultipleHitReaction)
      .field("BlendTreeMultipleHitReaction", &AI::BlendTreeMultipleHitReaction)
      .field("HitStates", &AI::HitStates)
      .field("HitWaitTimes", &AI::HitWaitTimes)
      // Restore values.
      .field("waitTime", &AI::waitTime, "length of a hit reaction [s]").range(0, eng::kMaxDuration)
      // Generated patrol.
      .field("RandomPatrol", &AI::RandomPatrol, "generate a route around the spawn point")
      .field("numberOfChildren", &AI::numberOfChildren, "generated waypoints").range(0, 256)
      .field("radius", &AI::radius, "generated route radius [m]").range(0, eng::kMaxWorldExtent)
      .field("OtherWaypointGroup", &AI::OtherWaypointGroup, "route ChangeWayPoint switches to")
      // Events.
      .field("OnAttack", &AI::OnAttack)
      .field("OnStopAttack", &AI::OnStopAttack)
      .field("OnPatrolComplete", &AI::OnPatrolComplete)
      // Escape, hybrid attack, strafing.
      .field("HaveEscapeBehavior", &AI::HaveEscapeBehavior)
      .field("surroundedCheckRadius", &AI::surroundedCheckRadius, "[m]").range(0, eng::kMaxWorldSize)
      .field("NeutralBehavior", &AI::NeutralBehavior, "perceives nothing, never a target")
      .field("HybridAttack", &AI::HybridAttack)
      .field("hybridSwitchChance", &AI::hybridSwitchChance, "[0..1]").range(0, 1)
      .field("hybridSwitchDelay", &AI::hybridSwitchDelay, "[s]").range(0, eng::kMaxDuration)
      .field("meleeAttackComponent", &AI::meleeAttackComponent)
      .field("rangedAttackComponent", &AI::rangedAttackComponent)
      .field("canStrafe", &AI::canStrafe)
      .field("strafeMinDistance", &AI::strafeMinDistance, "[m]").range(0, eng::kMaxWorldSize)
      .field("strafeMaxDistance", &AI::strafeMaxDistance, "[m]").range(0, eng::kMaxWorldSize)
      .field("strafeSpeed", &AI::strafeSpeed, "[m/s]").range(0, eng::kMaxSpeed)
      .field("strafeChangeTime", &AI::strafeChangeTime, "[s]").range(0, eng::kMaxDuration)
      .field("strafeChance", &AI::strafeChance, "[0..1]").range(0, 1)
      // Target tracking.
      .field("AiSearchMask", &AI::AiSearchMask, "layers the sight rays test")
      // Kept for old scenes; nothing reads them.
      .field("weaponObj", &AI::weaponObj)
      .field("animSpeed", &AI::animSpeed)
      .field("recycleNpcObjOnDeath", &AI::recycleNpcObjOnDeath)
      .field("walkAnimSpeed", &AI::walkAnimSpeed)
      .field("runAnimSpeed", &AI::runAnimSpeed)
      .field("playerFollow", &AI::playerFollow)
      .field("stepTime", &AI::stepTime)
      .field("shootAnimSpeed", &AI::shootAnimSpeed)
      .field("randShotDelay", &AI::randShotDelay)
      .field("lastVisibleTime", &AI::lastVisibleTime)
      .field("targetRadius", &AI::targetRadius)
      .field("followed", &AI::followed)
      .field("damagedState", &AI::damagedState)
      .field("lastDamageTime", &AI::lastDamageTime)
      // Commands.
      .op("CommandNPC", &AI::CommandNPC)
      .op("GoToPosition", &AI::GoToPosition)
      .op("ChangeFaction", &AI::ChangeFaction)
      .op("StopResumeAI", &AI::StopResumeAI)
      .op("StopAI", &AI::StopAI)
      .op("ResumeAIManual", &AI::ResumeAIManual)
      .op("ResumeAISelect", &AI::ResumeAISelect)
      .op("AISelectRunSpeed", &AI::AISelectRunSpeed)
      .op("AISelectWalkSpeed", &AI::AISelectWalkSpeed)
      .op("ChangeAttackRange", &AI::ChangeAttackRange)
      .op("NeutralBeahavior", &AI::NeutralBeahavior)
      .op("FollowPlayer", &AI::FollowPlayer)
      .op("WalkPatrol", &AI::WalkPatrol)
      .op("StandSoundsToggle", &AI::StandSoundsToggle)
      .op("PatrolSoundsToggle", &AI::PatrolSoundsToggle)
      .op("ChangePickNextDestDist", &AI::ChangePickNextDestDist)
      .op("ChangeAnimController", &AI::ChangeAnimController)
      .op("InitializeAnim", &AI::InitializeAnim)
      .op("ChangeWayPoint", &AI::ChangeWayPoint)
      .op("ChangeWayPointParameter", &AI::ChangeWayPointParameter)
      .op("RemoveWayPoint", &AI::RemoveWayPoint)
      .op("TravelToPoint", &AI::TravelToPoint)
      .op("SetSpeed", &AI::SetSpeed)
      .op("CanSeeTarget", &AI::CanSeeTarget)
      .op("SearchTarget", &AI::SearchTarget)
      .op("HitReaction", &AI::HitReaction)
      .op("CheckSurroundedAndRetreat", &AI::CheckSurroundedAndRetreat)
      .op("StartSpawnNPC", &AI::StartSpawnNPC)
      .op("Halt", &AI::Halt)
      .routine("SpawnNPC", &AI::SpawnNPC)
      .routine("StandWatch", &AI::StandWatch)
      .routine("Patrol", &AI::Patrol)
      .routine("AttackTarget", &AI::AttackTarget)
      .routine("Hunt", &AI::Hunt)
      .routine("Shoot", &AI::Shoot)
      .routine("PlayFootSteps", &AI::PlayFootSteps)
      .routine("UpdateModelYaw", &AI::UpdateModelYaw)
      .routine("RetreatBehavior", &AI::RetreatBehavior);
}

namespace {
// What the NPCs of the loaded scene have already said about its wiring.
struct SceneLinkWarnings : eng::RuntimeModule {
  explicit SceneLinkWarnings(eng::Runtime&) {}
  // One flag for each message in linkRegistry(). They sit in a runtime module rather than in the
  // NPC, so all NPCs share them and only the first to notice a problem reports it.
  bool noManager = false, noPlayer = false;
  // Cleared as the scene goes, so the same fault in the next scene is reported again.
  void sceneUnloading() override { noManager = noPlayer = false; }
};
}  // namespace

float AI::now() const { return time().time(); }

// A fresh working state at every activation, as a newly made NPC has. A
// generated patrol route is the exception: it is made once per NPC.
void AI::resetState() {
  // Everything not copied into fresh below falls back to its default. A new AIState member that
  // must outlive a deactivation has to be added to these copies.
  AIState fresh;
  // The four route members travel together: the generated route, its children, the flag that goes
  // with it and the waypoint template. Losing some of them would separate the NPC from the route
  // it already has.
  fresh.NewWayPointGroup = state.NewWayPointGroup;
  fresh.ChildNewWayPointGroup = state.ChildNewWayPointGroup;
  fresh.BlockRandomPatrol = state.BlockRandomPatrol;
  fresh.waypointTemplate = state.waypointTemplate;
  // The speeds to come back to outlive a cut-short hit reaction or jump,
  // which leave runSpeed and walkSpeed lowered.
  fresh.newRun = state.newRun;
  // Kept alongside the running speed, because StopAllBehaviour() restores each of the two from its
  // own saved value.
  fresh.newWalk = state.newWalk;
  // Replaces the old state only after the last copy has been taken from it.
  state = std::move(fresh);
}

void AI::onEnable() {
  // Has to come first, since the steps below write into state and a later reset would wipe what
  // they found.
  resetState();
  state.agent = object().getComponent<eng::NavAgent>();
  // 1, 2.
  state.myTransform = &object();
  state.upVec = eng::Vec3::up();
  // Taken at each activation, so an NPC that is moved while disabled and then enabled again starts
  // from its new place.
  state.startPosition = object().position();
  state.timeout = 0;
  // A negative stamp lies before the clock's zero: measured at time 0, this one is already 16 s
  // old.
  state.attackedTime = -16;
  // The same idea, scaled to the clip: a 3 s joke gives -6, so even at time 0 its start lies two
  // full lengths back. With no clip set the lookup is skipped and jokePlaying keeps its default.
  if (!jokeFx.empty()) state.jokePlaying = -2.0f * float(eng::clips::get(jokeFx)->length());
  state.collisionState = false;
  // 3.
  createAudioSources();
  // 4.
  state.searchMask = AiSearchMask;
  // Without a model child the NPC's own object stands in. This must precede the next line, which
  // goes through objectWithAnims, and the choice stays in the field for later activations.
  if (!objectWithAnims) objectWithAnims = &object();
  state.AnimStateMachine = objectWithAnims->getComponent<eng::AnimParams>();
  // 5.
  linkRegistry();
  // 6.
  state.NPCAttackComponent = HybridAttack ? meleeAttackComponent : eng::Ref<NPCAttack>(object().getComponent<NPCAttack>());
  // 7.
  state.CharacterDamageComponent = object().getComponent<CharacterDamage>();
  // Rebuilt from the object and its children at each activation, so colliders added or removed in
  // the meantime are taken into account.
  state.colliders.clear();
  for (eng::Collider* c : object().getComponentsInChildren<eng::Collider>(true)) state.colliders.emplace_back(c);
  // The working range starts again from the designer's field at each activation, whatever it had
  // become before.
  state.attackRangeAmt = attackRange;
  // Comes after step 4, which looks up the animation state machine that holds this parameter.
  animInt("AnimState", 0);
  // 8. A spawner starts the spawn routine of the NPCs it makes itself.
  if (!spawned) {
    // Stopping comes first because it ends all the NPC's routines; in the other order it would
    // kill the spawn routine just started. It also puts back any saved speeds that resetState()
    // carried over, so the NPC does not start with lowered ones.
    StopAllBehaviour();
    StartSpawnNPC();
  }
}

// Links the registry a second time, which picks up a manager or player that was not yet there
// during onEnable(). Registration comes before the chance roll, so an NPC that loses the roll is
// taken off the list through onDestroy(). With randomSpawnChance at 0.3, a roll of 0.7 removes the
// NPC and a roll of 0.2 keeps it.
void AI::start() {
  // 1. Joining the level's NPCs is appending to the registry's list.
  linkRegistry();
  // With no registry the NPC is simply not listed, and the remaining steps still run.
  if (NPCRegistry* reg = state.NPCRegistryComponent.get()) reg->RegisterNPC(this);
  // 2.
  state.agent = object().getComponent<eng::NavAgent>();
  // 3. Some NPCs are placed only to appear in some plays of the level.
  if (random().value() > randomSpawnChance) runtime().destroy(&object());
}

void AI::onDestroy() {
  // Uses the link stored by linkRegistry() instead of searching again, so the NPC leaves the same
  // registry it joined. An empty link means there is nothing to leave.
  if (NPCRegistry* reg = state.NPCRegistryComponent.get()) reg->UnregisterNPC(this);
}

// The registry on "NPC Manager" hands out the player links. A scene without
// it (or without a player) still runs: the links stay empty, every use of
// them is guarded, and the problem is said once.
void AI::linkRegistry() {
  // Called from both onEnable() and start(). The links are overwritten each time, including with
  // empty ones, so nothing stale remains from an earlier lookup.
  NPCRegistry* reg = NPCRegistry::find(runtime());
  state.NPCRegistryComponent = reg;
  // When there is no registry, the object is still looked up by name, so NPCMgrObj can be set
  // while NPCRegistryComponent is empty. Test the one that is actually going to be used.
  state.NPCMgrObj = reg ? &reg->object() : runtime().find("NPC Manager");
  // The player comes only from the registry: without one this link is empty even if the scene does
  // contain a player.
  state.playerObj = reg ? reg->playerObj : ObjectRef();
  // Both links name the same object, so they are filled or empty together.
  state.playerTransform = state.playerObj;
  // Said once per scene, not once per NPC: one missing manager is one fault.
  SceneLinkWarnings& said = runtime().module<SceneLinkWarnings>();
  if (!reg) {
    // Only the message is skipped here; the links above have already been written for this NPC.
    if (said.noManager) return;
    said.noManager = true;
    eng::log::error(
        "AI on \"{}\": no \"NPC Manager\" object with an NPCRegistry in the scene; the NPCs will not register, "
        "look for targets or find the player",
        object().name());
  } else if (!state.playerObj) {
    // Reached only when a registry exists, so a scene without a manager gets the first message and
    // not this one as well.
    if (said.noPlayer) return;
    said.noPlayer = true;
    eng::log::error("AI on \"{}\": the NPC Manager knows no player; the NPCs will not perceive or follow the player",
                    object().name());
  }
}

// The NPC's voices and footsteps: made on the first activation, then reused
// on every later one (only their settings are applied again).
void AI::createAudioSources() {
  // Pairs a source field with its own volume and reach, so one loop can treat all five alike. The
  // source member points at the Ref itself, which lets the loop write a newly made source back
  // into the NPC.
  struct Spec {
    eng::Ref<eng::AudioSource>* source;
    float volume;
    float maxDistance;
  };
  // Built anew on each call, so it reads the current volume and distance fields: a change made
  // while the NPC was disabled takes effect at its next activation. The hit voice shares the reach
  // of the standing voice, while footsteps and the main voice use fixed distances.
  const Spec specs[] = {
      {&footstepsFx, footStepVol, 10},
      {&vocalFx, vocalVol, 40},
      {&vocalFxHit, vocalVol, standSndsDistance},
      {&vocalFxStand, vocalVol, standSndsDistance},
      {&vocalFxPatrol, vocalVol, patrolSndsDistance},
  };
  for (const Spec& s : specs) {
    eng::AudioSource* src = s.source->get();
    // Only an empty link gets a new component, and the link is filled at once. Without that, each
    // activation would add five more sources to the object.
    if (!src) {
      src = object().addComponent<eng::AudioSource>();
      *s.source = src;
    }
    // Applied to reused sources as well, so these values replace whatever was set on a source
    // assigned in the scene. Volume and reach have to be changed through the AI's own fields to
    // last.
    src->playOnAwake = false;
    src->spatialBlend = 1;
    src->pitch = 1;
    src->dopplerLevel = 0;
    src->bypassEffects = src->bypassListenerEffects = src->bypassReverbZones = true;
    src->rolloffMode = eng::AudioRolloffMode::Linear;
    src->volume = s.volume;
    src->maxDistance = s.maxDistance;
  }
}

// Puts the NPC back into a state from which any behaviour can start. The routines are stopped
// first: a stopped routine never reaches its own clean-up, so the lines below do that work for it.
void AI::StopAllBehaviour() {
  stopAllRoutines();
  // Set to true, not false: the rest value is an attack that has ended, since the interrupted
  // routine can no longer report that itself.
  state.attackFinished = true;
  state.turning = false;
  state.cancelRotate = false;
  state.isRetreating = false;
  // A hit reaction, a jump wait or a strafe cut short would leave the NPC
  // held for good: their flags and the speeds they took away come back.
  if (state.IsOnHit) animBool("Hit", false);
  // Both animation resets read their flags before these are cleared below. Clearing first would
  // skip the resets and leave the model in its hit or strafing pose.
  if (state.isStrafing) animBool("Strafe", false);
  state.IsOnHit = false;
  // CanAttack and HitVoid rest at true, unlike the flags around them, so they must not be folded
  // into a blanket reset to false.
  state.CanAttack = true;
  state.HitVoid = true;
  state.BlockJumpNavLink = false;
  state.ForceAttackChase = false;
  state.isStrafing = false;
  // Zero means no speed was saved, and the field then stays as it is. For example, if runSpeed was
  // lowered from 6 to 0 with 6 kept in newRun, it returns to 6; with newRun at 0, a runSpeed of 4
  // stays 4.
  if (state.newRun > 0) runSpeed = state.newRun;
  // Tested separately from the running speed, so one can be restored when the other was never
  // saved.
  if (state.newWalk > 0) walkSpeed = state.newWalk;
}

}  // namespace game
