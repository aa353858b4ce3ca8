// The engagement: the attack loop that chases, faces and attacks the
// current target until it is lost, the single attack, hit reactions and
// their recovery, and retreating when surrounded.
//
// The emitter's own work (rays, bursts, damage) belongs to NPCAttack; this
// file decides when it fires.
#include <cmath>

#include "ai/AI.h"
#include "ai/NPCAttack.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/NavMeshWorld.h"
#include "platform/physics/Physics.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Runtime.h"

namespace game {

namespace {

// Leaves the source untouched when it is null, the list is empty or the entry drawn has no name.
// Otherwise the drawn clip replaces the source's current one, so volume, pitch and blend must be
// set on the source before the call.
void playRandom(eng::Random& random, eng::AudioSource* source, const std::vector<ClipName>& clips) {
  if (!source || clips.empty()) return;
  const ClipName& c = clips[size_t(random.range(0, int(clips.size())))];
  if (c.empty()) return;
  source->clip = eng::clips::get(c);
  source->Play();
}

}  // namespace

// Each pass re-checks the target, moves, tests sight and perhaps attacks, then waits a frame or
// 0.3 s. The routine returns once the target is lost, dead or given up, so a new engagement needs
// a new start. The order matters: the steps that can clear the target are followed by a null check
// before it is dereferenced again.
eng::Routine AI::AttackTarget() {
  // However the engagement ends (the target lost, the loop stopped), a strafe
  // under way ends with it; a strafe flag left set would freeze SetSpeed.
  struct EndStrafe {
    AI* ai;
    ~EndStrafe() {
      if (!ai->state.isStrafing) return;
      ai->state.isStrafing = false;
      ai->animBool("Strafe", false);
    }
  } endStrafe{this};
  for (;;) {
    const float t0 = now();
    // 1. A target that turned neutral is no target.
    if (eng::SceneObject* tgt = state.target.get())
      if (AI* other = tgt->getComponent<AI>(); other && other->NeutralBehavior) {
        state.target.reset();
        co_return;
      }
    // 2.
    if (HaveEscapeBehavior) CheckSurroundedAndRetreat();
    if (state.isRetreating) {
      // A retreat owns the movement. Polling here keeps the chase and attack steps from overriding
      // its destination until RetreatBehavior clears the flag.
      co_await eng::nextFrame();
      continue;
    }
    // 3. Hybrid NPCs switch between their emitters now and then.
    if (HybridAttack && t0 > state.nextHybridSwitchTime) {
      // This draws a mode afresh rather than toggling, so the same mode may come up twice running.
      // A ranged draw without a ranged emitter falls through to the melee one, and with neither
      // usable the current emitter and range stay.
      state.usingRangedMode = random().value() < hybridSwitchChance;
      state.nextHybridSwitchTime = t0 + hybridSwitchDelay;
      if (state.usingRangedMode && rangedAttackComponent) {
        state.NPCAttackComponent = rangedAttackComponent;
        state.RangedAttackActive = true;
        shootRange = state.rangedShootRangebackup;
      } else if (meleeAttackComponent) {
        state.NPCAttackComponent = meleeAttackComponent;
        state.RangedAttackActive = false;
        shootRange = state.shootRangebackup;
      }
    }
    // 4.
    if (canStrafe && state.target && state.targetVisible && state.attackFinished &&
        HandleStrafe(eng::Vec3::distance(object().position(), state.target->position()))) {
      co_await eng::nextFrame();
      continue;
    }
    // 5.
    if (time().timeSinceLevelLoad() < 1) co_await eng::waitSeconds(1);
    // 6. The target is gone or dead.
    const bool targetDead = state.TargetAIComponent.wasSet() && !(state.TargetAIComponent && state.TargetAIComponent->enabled());
    if (!state.target || (targetDead && !huntPlayer)) {
      // A TargetAIComponent that was never set does not count as dead; one that was set and is now
      // gone or disabled does. A hunter carries on past a dead target because step 10 turns it to
      // the player, but a null target ends its engagement too.
      state.TargetAIComponent.reset();
      state.timeout = 0;
      state.heardPlayer = state.heardTarget = state.damaged = false;
      co_return;
    }
    // The clock is read again because step 5 may have waited a second since t0.
    const float t = now();
    // 7. Taunts.
    if (t > state.lastTauntTime + tauntDelay && random().value() < tauntChance && (state.alertTaunt || alertSnds.empty()) &&
        !tauntSnds.empty() && vocalFx) {
      vocalFx->volume = tauntVol;
      vocalFx->maxDistance = tauntSndsDistance;
      vocalFx->pitch = random().range(0.94f, 1.0f);
      vocalFx->spatialBlend = 1;
      playRandom(random(), vocalFx.get(), tauntSnds);
      // The time moves only when a taunt plays, so once tauntDelay has passed the chance is rolled
      // on every pass that gets here. A tauntChance of 0.1 takes ten such passes on average.
      state.lastTauntTime = t;
      if (vocalFxStand) vocalFxStand->Stop();
      if (vocalFxPatrol) vocalFxPatrol->Stop();
    }
    // 8. The alert, once per engagement.
    if (!state.alertTaunt && !alertSnds.empty() && vocalFx) {
      vocalFx->volume = alertVol;
      vocalFx->pitch = random().range(0.94f, 1.0f);
      vocalFx->spatialBlend = 1;
      playRandom(random(), vocalFx.get(), alertSnds);
      // The alert counts as a taunt, so the first real taunt comes at least tauntDelay later.
      state.lastTauntTime = t;
      state.alertTaunt = true;
      if (vocalFxStand) vocalFxStand->Stop();
      if (vocalFxPatrol) vocalFxPatrol->Stop();
    }
    // 9.
    const float d = eng::Vec3::distance(object().position(), state.target->position());
    // 10.
    if (huntPlayer) {
      // A hunter is turned back to the player on every pass and has no distance limit; the
      // attackRangeAmt test below applies only to the others.
      if (eng::SceneObject* body = playerBody()) {
        InitializeAnim();
        targetPlayerBody();
        state.speedAmt = runSpeed;
        TravelToPoint(body->position());
      }
    } else {
      if ((state.heardPlayer && targetIsPlayer()) || state.heardTarget) {
        InitializeAnim();
        state.speedAmt = runSpeed;
        SearchTarget();
      }
      if (d > state.attackRangeAmt) {
        state.target.reset();
        state.speedAmt = walkSpeed;
        co_return;
      }
    }
    if (!state.target) co_return;
    // 11.
    // The player is aimed at by his capsule, whose centre sinks as he
    // crouches or lies down: crouching behind cover is cover.
    eng::SceneObject* lean = leanObject();
    if (state.pursueTarget && lean) {
      // The point is refreshed before sight is tested, whether or not the target is visible. The
      // turn and the facing test below both use it.
      state.lastVisibleTargetPosition = lean->position();
    } else {
      state.lastVisibleTargetPosition = targetAimPoint();
    }
    // 12.
    CanSeeTarget();
    if (!state.target) co_return;
    // 13.
    if (state.targetVisible) {
      // Every pass with sight pushes the deadline on. A target last seen at 100 s is searched for
      // until 106 s, then dropped in step 14.
      state.timeout = now() + 6;
      // A forced chase sets the range to 0, so any distance above 0 keeps the NPC closing in
      // instead of stopping to face the target.
      const float chaseRange = state.ForceAttackChase ? 0.0f : shootRange;
      if (d > chaseRange) {
        if (!huntPlayer) SearchTarget();
      } else {
        // A turn already under way is left to finish; restarting it on each pass would reset its
        // timer.
        if (!state.turning) {
          stopRoutine("RotateTowards");
          startRoutine("RotateTowards", RotateTowards(state.lastVisibleTargetPosition, 20, 2, true));
        }
        state.speedAmt = 0;
        SetSpeed(0);
        setAgentSpeed(0);
      }
      InitializeAnim();
      // Both branches leave speedAmt at runSpeed; the 0 written while in range lasts only until
      // here.
      state.speedAmt = runSpeed;
      // c. Facing, on the horizontal plane.
      const eng::Vec3 eye = object().position() + object().up() * eyeHeight;
      eng::Vec3 toAim = state.lastVisibleTargetPosition - eye;
      // Height is dropped so that a target on a ledge can still be faced. An offset of (0, 3, 4)
      // becomes (0, 0, 4), which is 0 degrees off for an NPC looking along +z.
      toAim.y = 0;
      const eng::Vec3 fwd = object().forward();
      const float lengths = fwd.magnitude() * toAim.magnitude();
      // A target straight above or below has no horizontal direction, and counts as faced.
      const float facing = lengths < 1e-15f ? 0.0f : eng::Vec3::angle(fwd, toAim);
      // d.
      if (state.CanAttack) {
        // Melee reach is chosen anew on each pass by height difference: 1.5 apart gives
        // shootRangebackup, 2 or more gives NewSRange. The result also serves as the next pass's
        // chase range. Ranged mode keeps the range set at the switch.
        if (!state.RangedAttackActive)
          shootRange = std::fabs(state.target->position().y - object().position().y) < 2 ? state.shootRangebackup : NewSRange;
        if (d < shootRange && facing < state.shootAngle) {
          if (state.attackFinished) {
            // The loop is suspended until the attack ends, so the target is not re-evaluated in
            // the middle of one.
            co_await startRoutine("Shoot", Shoot());
          } else {
            state.speedAmt = 0;
            SetSpeed(0);
            stopAgent(true);
          }
        }
      }
    } else if (!huntPlayer && state.attackFinished) {
      // 14. Lost: search until the timeout, then give up.
      if (now() >= state.timeout) {
        state.heardPlayer = state.heardTarget = false;
        // Giving up re-arms the alert, so the next engagement opens with it again.
        state.alertTaunt = false;
        state.speedAmt = 0;
        SetSpeed(0);
        stopAgent(true);
        state.target.reset();
        co_return;
      }
      InitializeAnim();
      state.speedAmt = runSpeed;
      SetSpeed(runSpeed);
      SearchTarget();
    }
    // 15.
    if (state.animInit) co_await eng::nextFrame();
    else co_await eng::waitSeconds(0.3);
  }
}

eng::Vec3 AI::targetAimPoint() {
  eng::SceneObject* tgt = state.target.get();
  if (!tgt) return state.lastVisibleTargetPosition;
  if (isPlayerBody(tgt) && playerCapsule()) {
    const PlayerView view = playerView();
    state.targetEyeHeight = view.capsuleHeight * 0.25f;
    return view.aimPoint;
  }
  return tgt->position() + tgt->up() * state.targetEyeHeight;
}

// Stops the NPC, starts the animation, fires after delayShootTime, then holds for the recovery.
// With a delay of 0.2 and a shotDuration of 1, it fires at 0.2 s and ends between 1.4 and 2.15 s.
eng::Routine AI::Shoot() {
  if (state.isRetreating) co_return;
  state.attackFinished = false;
  // However the attack ends, it is not in progress any more.
  struct EndAttack {
    AI* ai;
    ~EndAttack() { ai->state.attackFinished = true; }
  } endAttack{this};
  state.speedAmt = 0;
  SetSpeed(0);
  stopAgent(true);
  animInt("AnimState", 0);
  if (!HaveMultipleAttack) {
    animInt("AnimState", 3);
    animTrigger("Attack");
  } else if (!BlendTreeMultipleAttack) {
    for (size_t i = 0; i < Attackstates.size(); ++i) {
      animInt("AnimState", -1);
      animTrigger("Attack");
      // AttackState keeps the last draw, an index from 0 to the list's size less one.
      animInt("AttackState", random().range(0, int(Attackstates.size())));
    }
  } else {
    animInt("AnimState", -1);
    animTrigger("Attack");
    // A list of one has no spread to choose from: its single entry is 0.
    const int n = random().range(0, AttacksCount);
    // Spreads the draw evenly over 0 to 1: with four attacks, n = 0, 1, 2, 3 gives 0, 1/3, 2/3 and
    // 1.
    animFloat("Attacks", AttacksCount - 1 > 0 ? float(n) / float(AttacksCount - 1) : 0.0f);
  }
  co_await eng::waitSeconds(delayShootTime);
  // The count goes up even when there is no emitter to fire.
  ++attacksFired_;
  if (NPCAttack* emitter = state.NPCAttackComponent.get()) {
    emitter->Fire();
  } else if (!emitterWarned_) {
    emitterWarned_ = true;
    eng::log::warning("AI on \"{}\": no NPCAttack to fire; its attacks do nothing", object().name());
  }
  if (cancelAttackTaunt) {
    if (vocalFx) vocalFx->Stop();
    if (vocalFxStand) vocalFxStand->Stop();
    if (vocalFxPatrol) vocalFxPatrol->Stop();
  }
  state.attackTime = now() + 2;
  co_await eng::waitSeconds(delayShootTime + random().range(shotDuration, shotDuration + 0.75f));
  animInt("AnimState", 0);
}

// Freezes the NPC for the length of the reaction and leaves the undoing to HitNo. Nothing happens
// unless HitVoid is set.
void AI::HitReaction() {
  if (!state.HitVoid) return;
  state.IsOnHit = true;
  if (canStrafe) {
    animBool("Strafe", false);
    state.isStrafing = false;
  }
  if (!HaveMultipleHitReaction) {
    animBool("Hit", true);
    animBool("IdleWalkRunAttack", false);
  } else if (!BlendTreeMultipleHitReaction) {
    animBool("Hit", true);
    animBool("IdleWalkRunAttack", false);
    for (size_t i = 0; i < HitStates.size(); ++i) {
      state.HitIndex = random().range(0, int(HitStates.size()));
      animInt("HitState", state.HitIndex);
    }
  } else {
    state.HitIndex = random().range(0, int(HitWaitTimes.size()));
    animBool("Hit", true);
    animBool("IdleWalkRunAttack", false);
    const int spread = int(HitWaitTimes.size()) - 1;
    // Three wait times give 0, 0.5 or 1; a single one gives 0, avoiding a division by zero.
    animFloat("Hits", spread > 0 ? float(state.HitIndex) / float(spread) : 0.0f);
  }
  // HitIndex may have been drawn from HitStates, whose length can differ from that of
  // HitWaitTimes, hence the range check. When it fails, waitTime keeps its earlier value.
  if (HaveMultipleHitReaction && !HitWaitTimes.empty() && state.HitIndex >= 0 && state.HitIndex < int(HitWaitTimes.size()))
    waitTime = HitWaitTimes[size_t(state.HitIndex)];
  // The configured speeds are overwritten here, so HitNo can restore them only from state.newRun
  // and state.newWalk.
  runSpeed = walkSpeed = 0;
  // This holds back new attacks in the loop; a Shoot already under way does not read it.
  state.CanAttack = false;
  stopAgent(true);
  startRoutine("HitNo", HitNo(waitTime));
  if (vocalFxStand) vocalFxStand->Stop();
  if (vocalFxPatrol) vocalFxPatrol->Stop();
  if (vocalFx) vocalFx->Stop();
  if (eng::AudioSource* cry = vocalFxHit.get(); cry && !HitSound.empty()) {
    cry->volume = 1;
    cry->pitch = random().range(0.94f, 1.0f);
    cry->spatialBlend = 1;
    cry->PlayOneShot(eng::clips::get(HitSound));
  }
}

// Undoes HitReaction after the delay. The speeds come back before the agent is released, and the
// attack ranges follow a second later through ShootRangeRecover.
eng::Routine AI::HitNo(float delay) {
  co_await eng::waitSeconds(delay);
  state.IsOnHit = false;
  runSpeed = state.newRun;
  walkSpeed = state.newWalk;
  state.shootAngle = RangedAttackNewShootAngle ? 90.0f : 3.0f;
  startRoutine("ShootRangeRecover", ShootRangeRecover(1));
  state.CanAttack = true;
  stopAgent(false);
  animBool("Hit", false);
  animBool("IdleWalkRunAttack", true);
}

// Restores both reaches that step 13 chooses between for melee, the level one and the one for a
// height difference.
eng::Routine AI::ShootRangeRecover(float delay) {
  co_await eng::waitSeconds(delay);
  NewSRange = state.NewSRangeBackup;
  shootRange = state.shootRangebackup;
}

void AI::CheckSurroundedAndRetreat() {
  const float t = now();
  // The cooldown runs from the start of the last retreat, not its end, because RetreatBehavior
  // stamps the time first.
  if (t - state.lastRetreatTime < retreatCooldown || state.isRetreating) return;
  int count = 0;
  for (eng::Collider* c : eng::physics(*this).overlapSphere(object().position(), surroundedCheckRadius, AiSearchMask)) {
    AI* other = c->object().getComponentInParent<AI>();
    if (other && other != this && other->factionNum != factionNum) ++count;
  }
  if (count >= surroundedThreshold) startRoutine("RetreatBehavior", RetreatBehavior());
}

eng::Routine AI::RetreatBehavior() {
  state.isRetreating = true;
  struct EndRetreat {
    AI* ai;
    ~EndRetreat() { ai->state.isRetreating = false; }
  } endRetreat{this};
  state.lastRetreatTime = now();
  // Runs directly away from the target, or in a random direction without one. A zero-length offset
  // stays zero, so the search below then centres on the NPC itself.
  eng::Vec3 dir = state.target ? object().position() - state.target->position() : random().insideUnitSphere();
  dir = dir.magnitude() > 0.00001f ? dir.normalized() : eng::Vec3::zero();
  eng::NavHit hit;
  eng::NavAgent* a = liveAgent();
  if (a && navWorld().samplePosition(object().position() + dir * 6, 3, eng::kAllNavAreas, hit)) {
    // An attack or a hit may have left the agent stopped, and it would not follow the new
    // destination.
    a->isStopped = false;
    a->setDestination(hit.position);
    a->speed = runSpeed;
    SetSpeed(state.speedAmt);
    animInt("AnimState", 2);
  }
  const float remaining = a ? a->remainingDistance() : 0.0f;
  float wait = runSpeed > 0 ? remaining / runSpeed : 2.5f;
  // The wait is the estimated travel time within limits: 6 units at speed 4 wait 1.5 s, 3 units at
  // speed 6 are raised from 0.5 to 0.8 s. An infinite distance or a zero runSpeed, as during a hit
  // reaction, gives 2.5 s, so the retreat always ends.
  wait = std::isfinite(wait) ? eng::mathf::clamp(wait, 0.8f, 2.5f) : 2.5f;
  co_await eng::waitSeconds(wait);
}

}  // namespace game
