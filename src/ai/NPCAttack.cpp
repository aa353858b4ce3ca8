// The emitter: set-up, Fire and the single shot (aim, scatter, cast, push,
// effects, damage by layer, sound), the per-frame burst step and aim
// weight, and the muzzle flash after every frame update.
#include "ai/NPCAttack.h"

#include <cmath>

#include "ai/AI.h"
#include "ai/CharacterDamage.h"
#include "ai/LocationDamage.h"
#include "ai/PlayerView.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/WorldLimits.h"

namespace game {

namespace {
constexpr int kBodyPartLayer = 13;
constexpr int kPlayerLayer = 11;
constexpr int kPlayerLayer2 = 20;
constexpr int kDefaultLayer = 0;
constexpr float kPointBlank = 2.5f;  // closer than this an NPC never misses [m]
}  // namespace

ENG_COMPONENT(NPCAttack) {
  t.field("range", &NPCAttack::range, "designer note of the reach [m]").range(0, eng::kMaxWorldSize)
      .field("inaccuracy", &NPCAttack::inaccuracy, "largest aim offset per axis [m]").range(0, eng::kMaxWorldSize)
      .field("fireRate", &NPCAttack::fireRate, "least time between shots [s]").range(0, eng::kMaxDuration)
      .field("burstShots", &NPCAttack::burstShots, "shots of a burst after the first").range(0, 10000)
      .field("randomShots", &NPCAttack::randomShots, "random extra shots, exclusive bound").range(0, 10000)
      .field("force", &NPCAttack::force, "push on struck bodies")
      .field("damage", &NPCAttack::damage, "least damage of one shot")
      .field("isMeleeAttack", &NPCAttack::isMeleeAttack)
      .field("muzzleFlash", &NPCAttack::muzzleFlash, "the flash model")
      .field("firesnd", &NPCAttack::firesnd, "shot sound")
      .field("fireFxRandPitch", &NPCAttack::fireFxRandPitch, "lowest random pitch").range(0.01, 3)
      .field("createObject", &NPCAttack::createObject, "spawned with each flash")
      .field("parentObject", &NPCAttack::parentObject, "where the spawned object goes")
      .field("ApplyDamageOnTarget", &NPCAttack::ApplyDamageOnTarget)
      .field("DamagePlayer", &NPCAttack::DamagePlayer)
      .field("ParticleAttack", &NPCAttack::ParticleAttack, "particles deliver the attack (not built yet)")
      .field("BlockFire", &NPCAttack::BlockFire, "unused")
      .field("HybridAttack", &NPCAttack::HybridAttack, "on a child of a hybrid NPC")
      .field("UseAimIk", &NPCAttack::UseAimIk)
      .field("aimTarget", &NPCAttack::aimTarget)
      .op("Fire", &NPCAttack::Fire);
}

void NPCAttack::onEnable() {
  // 1.
  if (!HybridAttack) {
    myTransform = &object();
    AIComponent = object().getComponent<AI>();
  } else {
    AIComponent = object().getComponentInParent<AI>();
    myTransform = AIComponent ? &AIComponent->object() : &object();
  }
  // 2.
  if (eng::Renderer* r = muzzleFlash.get()) muzzleFlashTransform = &r->object();
  // 3. The player is reached through the view the player publishes.
  if (AI* ai = AIComponent.get()) playerObj = ai->state.playerObj;
  // 4.
  aSource = object().getComponent<eng::AudioSource>();
  if (ParticleAttack) ApplyDamageOnTarget = false;
  // 5. The first shot is never held back.
  shootStartTime = -2.0f * fireRate;
}

// Called from outside to open a burst and by update() to continue it. The tests run from hit
// reaction over reloading to the fireRate gate, and only a call that passes them all reaches
// shoot().
void NPCAttack::Fire() {
  AI* ai = AIComponent.get();
  // 1. A hit reaction holds fire.
  if (ai && ai->state.IsOnHit) return;
  // 2.
  if (reloading) {
    shooting = false;
    return;
  }
  // 3.
  const float now = time().time();
  if (shooting) {
    // A call that finds the interval over only clears the flag, and the shot waits for the next
    // call. Calls from update() don't lose that turn, because update() clears the flag first.
    if (shootStartTime + fireRate < now) shooting = false;
    return;
  }
  // 4.
  shoot();
  // Set even when shoot() gave up for want of an owner, so repeated calls then retry, and warn, no
  // faster than fireRate allows.
  shootStartTime = now;
  shooting = true;
  doneShooting = false;
}

void NPCAttack::shoot() {
  AI* ai = AIComponent.get();
  eng::SceneObject* origin = myTransform.get();
  if (!ai || !origin) {
    eng::log::warning("NPCAttack on \"{}\": no owner AI; the shot is skipped", object().name());
    return;
  }
  eng::Random& rnd = random();
  // 1. Aim point: exact at point blank, scattered beyond.
  const eng::Vec3 L = ai->state.lastVisibleTargetPosition;
  const float d = eng::Vec3::distance(origin->position(), L);
  targetPos = L;
  if (d > kPointBlank) {
    // The offset is in metres at the aim point, not an angle, so its effect on direction shrinks
    // with distance: 0.5 m sideways is about 5.7 degrees at 5 m but 0.57 degrees at 50 m.
    const eng::Vec3 r{rnd.range(-inaccuracy, inaccuracy), rnd.range(-inaccuracy, inaccuracy),
                      rnd.range(-inaccuracy, inaccuracy)};
    targetPos = L + r;
    // No target AI is taken to mean the player: while he stands, the point is raised along his
    // body's up axis by targetEyeHeight, and while he crouches or lies prone it is left as it is.
    // For an NPC target nothing is added, as FindClosestTarget stores a point that is already at
    // eye height.
    if (!ai->state.TargetAIComponent) {
      const PlayerView view = PlayerViewService::viewOf(runtime());
      if (!view.crouched && !view.prone) {
        const eng::Vec3 up = view.body ? view.body->up() : eng::Vec3::up();
        targetPos = targetPos + up * ai->state.targetEyeHeight;
      }
    }
  }
  // 2.
  rayOrigin = origin->position() + eng::Vec3::up() * ai->eyeHeight;
  const eng::Vec3 toAim = targetPos - rayOrigin;
  const float length = toAim.magnitude();
  // An aim point on top of the ray origin has no direction. The zero vector avoids dividing by
  // nearly zero, and the same threshold skips the cast below.
  targetDir = length > 0.00001f ? toAim / length : eng::Vec3::zero();
  PlayerViewService* player = PlayerViewService::of(runtime());
  // 3. Tracer.
  if (eng::SceneObject* flash = muzzleFlashTransform.get(); flash && !ParticleAttack && player)
    player->bulletTracer(targetDir, flash->position(), -3, 0, false);
  // 4. The cast ends at the aim point: what lies beyond it is never struck.
  hits.clear();
  hitObject = false;
  const AIRayHit* struck = nullptr;
  eng::RaycastHit struckHit;
  if (length > 0.00001f) {
    for (const eng::RaycastHit& h : eng::physics(*this).raycastAll(rayOrigin, targetDir, length, ai->state.searchMask)) {
      hits.push_back({h.point, h.normal, h.triangleIndex, h.distance, 0, 0, h.collider});
      // The first hit outside the shooter counts, which relies on raycastAll returning hits
      // nearest first. The origin and its children are passed over, so the NPC's own colliders
      // don't stop the shot; for a hybrid emitter the origin is the AI's object, which covers the
      // emitter's siblings too.
      if (!struck && h.collider && !h.collider->object().isChildOf(origin) && &h.collider->object() != origin) {
        struck = &hits.back();
        // Copied because a later push_back may move the elements of hits; after the loop struck is
        // only compared with null.
        struckHit = h;
      }
    }
  }
  hitObject = struck != nullptr;
  lastStruck = hitObject ? &struckHit.collider->object() : nullptr;
  ++shotsTotal_;
  // 5.
  if (hitObject && ApplyDamageOnTarget) {
    eng::Collider* col = struckHit.collider;
    eng::SceneObject& hitObj = col->object();
    const int layer = hitObj.layer();
    const bool playerLayer = layer == kPlayerLayer || layer == kPlayerLayer2;
    // a. A push over one physics step.
    if (eng::RigidBody* body = struckHit.rigidBody) {
      // Dividing by the step makes the push independent of the physics rate: force 20 at a 0.02 s
      // step gives 20 / 2 = 10, and 10 applied for 0.02 s is an impulse of 0.2, the same force /
      // 100 as at any other step.
      const float step = time().fixedDeltaTime();
      if (step > 0) body->AddForceAtPosition(targetDir * (force / (step * 100)), struckHit.point, eng::ForceMode::Force);
    }
    // b.
    if (!playerLayer && player) player->impactEffects(col, struckHit.point, true, isMeleeAttack, struckHit.normal);
    // c.
    damageAmt = rnd.range(damage, 2 * damage);
    // d. By what was struck.
    if (layer == kBodyPartLayer) {
      if (auto* cd = hitObj.getComponent<CharacterDamage>())
        cd->ApplyDamage(damageAmt, eng::Vec3::zero(), origin->position(), origin->ref(), false, false, {}, 0);
      if (auto* ld = hitObj.getComponent<LocationDamage>())
        ld->ApplyDamage(damageAmt, eng::Vec3::zero(), origin->position(), origin->ref(), false, false);
    } else if (playerLayer) {
      if (DamagePlayer && player) player->damage(damageAmt, origin, isMeleeAttack, col);
    } else if (layer == kDefaultLayer) {
      if (player) player->damageProp(&hitObj, damageAmt);
    }
  }
  // 6. The shot sounds at 0.8 whatever the source's volume.
  eng::AudioSource* src = aSource.get();
  if (src && !firesnd.empty()) {
    src->pitch = rnd.range(fireFxRandPitch, 1.0f);
    // The one-shot scale multiplies the source's volume, so a volume of 0.5 gets 0.8 / 0.5 = 1.6
    // and ends at 0.8. A source at volume 0 stays silent, which also keeps the division valid.
    if (src->volume > 0) src->PlayOneShot(eng::clips::get(firesnd), 0.8f / src->volume);
  } else if (!soundWarned_) {
    soundWarned_ = true;
    eng::log::warning("NPCAttack on \"{}\": {}; its shots are silent", object().name(),
                      src ? "no shot sound (firesnd)" : "no AudioSource on the emitter's object");
  }
  // 7.
  mFlashState = true;
  // Counts the opening shot too, so burstShots 3 with no extra shots makes three shots in all.
  ++shotsFired;
}

// A burst goes on only at the player or at an NPC that still lives.
bool NPCAttack::targetAlive() const {
  AI* ai = AIComponent.get();
  if (!ai) return false;
  eng::SceneObject* t = ai->state.target.get();
  if (!t) return false;
  if (ai->targetIsPlayer()) return true;
  AI* other = ai->state.TargetAIComponent.get();
  // An enabled AI component stands for a living NPC, and the last test ends the burst once target
  // and TargetAIComponent no longer belong to the same object.
  return other && other->enabled() && &other->object() == t;
}

void NPCAttack::update() {
  const float now = time().time();
  const float dt = time().deltaTime();
  AI* ai = AIComponent.get();
  const bool hasTarget = ai && ai->state.target;
  // 1.
  if (shootStartTime + fireRate < now) shooting = false;
  // 2.
  if (UseAimIk) {
    // At dt * 10 the weight goes from 0 to 1 in 0.1 s, while the fall in step 3 takes a full
    // second.
    if (shooting) aimWeight = eng::mathf::moveTowards(aimWeight, 1, std::min(1.0f, dt * 10));
    else if (!hasTarget) aimWeight = eng::mathf::moveTowards(aimWeight, 0, std::min(1.0f, dt * 10));
  }
  // 3. The burst completes itself while the target lives.
  if (!doneShooting && shotsFired < burstShots + randShotsAmt && targetAlive()) {
    if (!randBurstState) {
      randShotsAmt = random().range(0, randomShots);
      randBurstState = true;
    }
    Fire();
  } else {
    // Reached on idle frames as well. An unfinished burst with shots left can only have come here
    // because targetAlive() failed, and setting doneShooting below keeps the message to one per
    // burst.
    if (!doneShooting && shotsFired < burstShots + randShotsAmt)
      eng::log::info("NPCAttack of \"{}\": the target is gone; the burst ends after {} shots",
                     ai ? ai->object().name() : object().name(), shotsFired);
    shotsFired = 0;
    doneShooting = true;
    randBurstState = false;
    if (UseAimIk) aimWeight = eng::mathf::moveTowards(aimWeight, 0, std::min(1.0f, dt));
  }
  // 4.
  if (UseAimIk && hasTarget) {
    if (eng::SceneObject* aim = aimTarget.get()) {
      eng::SceneObject* t = ai->state.target.get();
      AI* other = ai->state.TargetAIComponent.get();
      aim->setPosition(other ? t->position() + t->up() * other->eyeHeight
                             : t->position() + t->up() * ai->state.targetEyeHeight);
    }
  }
}

void NPCAttack::lateUpdate() {
  eng::Renderer* flash = muzzleFlash.get();
  if (!flash) return;
  // With fireRate 0.097 the flash shows for about 0.032 s. mFlashState is cleared on the first of
  // those frames, so the object is spawned once per shot.
  if (time().time() - shootStartTime < fireRate * 0.33f) {
    if (mFlashState) {
      flash->visible = true;
      mFlashState = false;
      if (createObject && parentObject) {
        if (eng::SceneObject* o = runtime().instantiate(createObject, object().position(), object().rotation())) {
          o->setPosition(parentObject->position());
          o->setRotation(parentObject->rotation());
        }
      }
    }
  } else if (!mFlashState) {
    flash->visible = false;
  }
}

}  // namespace game
