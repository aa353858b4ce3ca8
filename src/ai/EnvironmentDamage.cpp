/*
 * Turns collision and particle contacts into damage, fire and impact effects. The three contact
 * sources funnel their callbacks into the shared hurt(), which tells the player from an NPC body
 * part by tag and layer and sends the damage to the player service or to the part's
 * LocationDamage. The player is looked up at start and again on a contact if that lookup found
 * nothing. The flame components bypass hurt() and only attach fire instances to struck flesh.
 * Another component repeatedly strips ParticleCollision from an object tree, which ends the damage
 * of that effect.
 */
#include "ai/EnvironmentDamage.h"

#include <algorithm>

#include "ai/AI.h"
#include "ai/LocationDamage.h"
#include "ai/NPCRegistry.h"
#include "ai/PlayerView.h"
#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace game {

namespace {
// A layer index, compared directly with layer(), not a bit mask.
constexpr int kBodyPartLayer = 13;

// Shared by the three damage sources so that their common settings keep the same names and limits.
// A range() call applies to the field named just before it.
template <class T>
void contactFields(eng::TypeBuilder<T>& t) {
  t.field("damage", &T::damage, "to the player per contact [0..1e6]").range(0, 1e6)
      .field("NpcDamage", &T::NpcDamage, "to an NPC body part per contact [0..1e6]").range(0, 1e6)
      .field("delay", &T::delay, "between two damages to the player [s, 0..3600]").range(0, 3600);
}
}  // namespace

ENG_COMPONENT(OnContactDamage) {
  contactFields(t);
  t.field("objRegIndex", &OnContactDamage::objRegIndex, "pool repaired on each contact");
}

ENG_COMPONENT(OnParticleAttack) {
  contactFields(t);
  t.field("travelDirection", &OnParticleAttack::travelDirection, "declared; not used")
      .field("speed", &OnParticleAttack::speed, "travel along forward [m/s, 0..1000]").range(0, 1000)
      .field("delay1", &OnParticleAttack::delay1, "before travelling [s, 0..3600]").range(0, 3600)
      .field("isMoving", &OnParticleAttack::isMoving)
      .field("MoveParticle", &OnParticleAttack::MoveParticle, "travel at all")
      .field("target", &OnParticleAttack::target, "what Object keeps facing")
      .field("Object", &OnParticleAttack::Object, "the part that faces target")
      .field("Aicomponent", &OnParticleAttack::Aicomponent, "the NPC owning the attack")
      .op("StartMoving", &OnParticleAttack::StartMoving);
}

ENG_COMPONENT(ParticleCollision) { contactFields(t); }

ENG_COMPONENT(FlameThrowerCollision) { t.field("fireEffectTemplate", &FlameThrowerCollision::fireEffectTemplate); }

ENG_COMPONENT(FlameThrowerCollisionMax) {
  t.field("fireEffectTemplate", &FlameThrowerCollisionMax::fireEffectTemplate)
      .field("maxParticlesPerEnemy", &FlameThrowerCollisionMax::maxParticlesPerEnemy, "fires per body part [0..100]")
      .range(0, 100);
}

ENG_COMPONENT(DestroyParticleCollision) {
  t.field("Target", &DestroyParticleCollision::Target, "whose ParticleCollisions go (own object when empty)")
      .op("DestroyScripts", &DestroyParticleCollision::DestroyScripts);
}

// ---- shared contact damage -------------------------------------------------------

bool ContactDamageSource::warnOnce(bool& flag, const char* what) {
  // Each kind of warning has its own flag on each component, so a stream of contacts logs a given
  // problem once.
  if (!flag) eng::log::warning("{} on \"{}\": {}; skipped", typeName(), object().name(), what);
  flag = true;
  return false;
}

void ContactDamageSource::findPlayer() {
  FPSPlayerComponent = PlayerViewService::viewOf(runtime()).body;
}

void ContactDamageSource::hurt(eng::SceneObject& o, eng::Collider* struck) {
  // The player and the body-part checks are independent. Only the first reads or moves damageTime,
  // so hits on NPCs don't use up the player's delay.
  const float now = time().time();
  // The comparison is strict: with delay 1.75, a hit at 10 s sets damageTime to 11.75, and a
  // contact at exactly 11.75 s is still ignored.
  if (o.tag() == "Player" && damageTime < now) {
    PlayerViewService* player = PlayerViewService::of(runtime());
    if (!FPSPlayerComponent) findPlayer();
    if (!player || !FPSPlayerComponent || !struck) {
      // damageTime stays as it is here, so the next contact tries again at once instead of waiting
      // out the delay.
      warnOnce(warnedNoPlayer_, "no player to damage");
    } else {
      player->damage(damage, nullptr, false, struck);
      damageTime = now + delay;
      eng::log::info("{}: hurts the player ({})", object().name(), damage);
    }
  }
  // NPCs take no delay: every contact counts. A source that spares NPCs
  // (the default 0) leaves them alone rather than provoking a hit reaction.
  if (o.layer() == kBodyPartLayer && NpcDamage > 0)
    if (LocationDamage* part = o.getComponent<LocationDamage>()) {
      // A part without an AI stands in for its NPC, so it gets its own log entry.
      eng::SceneObject* npc = part->AIComponent ? &part->AIComponent->object() : &o;
      // Clear references to destroyed objects first, so the list doesn't grow with NPCs that are
      // gone. The list decides only what is logged, never who is hurt.
      std::erase_if(hurtNpcs_, [](const eng::Ref<eng::SceneObject>& r) { return !r; });
      if (std::none_of(hurtNpcs_.begin(), hurtNpcs_.end(), [&](const auto& r) { return r.get() == npc; })) {
        hurtNpcs_.emplace_back(npc);
        eng::log::info("{}: hurts {} ({} a contact)", object().name(), npc->name(), NpcDamage);
      }
      // There is no attack direction and no attacker, and the hazard's own position counts as the
      // origin. With isPlayer false the relay leaves NpcDamage unscaled by its damageMultiplier.
      part->ApplyDamage(NpcDamage, eng::Vec3::zero(), object().position(), {}, false, false);
    }
}

// ---- OnContactDamage ---------------------------------------------------------------

void OnContactDamage::start() { findPlayer(); }

// The pool repair comes before the check for a struck object, so it happens on every collision.
// Damage is dealt before the effects, so a missing contact point or effect set costs only the
// visuals.
void OnContactDamage::onCollisionEnter(const eng::Collision& c) {
  PlayerViewService* player = PlayerViewService::of(runtime());
  if (player) player->repairPool(objRegIndex);
  if (!c.object) return;
  hurt(*c.object, c.collider);
  if (c.collider && c.collider->object().tag() == "Flesh") {
    if (c.contacts.empty()) {
      warnOnce(warnedNoContacts_, "a collision with no contact points has no place for impact effects");
      return;
    }
    if (!player || !player->hasImpactEffects()) {
      warnOnce(warnedNoEffects_, "no impact effects to show");
      return;
    }
    // One contact point is enough: a collision shows a single impact however many points it has.
    const eng::ContactPoint& p = c.contacts.front();
    eng::Vec3 back = eng::Vec3::zero();
    // Moves the effect 0.2 units towards the viewer, against the camera's forward, so that it
    // isn't buried in the surface. Without a main camera it stays on the contact point.
    if (eng::Camera* cam = eng::Camera::main(runtime())) back = cam->object().forward() * 0.2f;
    player->impactEffects(c.collider, p.point - back, false, false, p.normal);
  }
}

// ---- OnParticleAttack --------------------------------------------------------------

void OnParticleAttack::start() {
  // The owner's registry is the preferred way to the player; the general lookup is the fallback.
  AI* owner = Aicomponent.get();
  NPCRegistry* reg = owner ? owner->state.NPCRegistryComponent.get() : nullptr;
  if (reg && reg->playerObj) {
    FPSPlayerComponent = reg->playerObj;
  } else {
    warnOnce(warnedNoOwner_, "no owning NPC with a registry to find the player through");
    findPlayer();
  }
  // MoveParticle only decides whether the start is scheduled. update() looks at isMoving alone, so
  // an attack whose isMoving is already set travels from its first frame.
  if (MoveParticle) invoke("StartMoving", delay1);
}

void OnParticleAttack::StartMoving() {
  if (!isMoving) eng::log::info("{}: starts travelling at {} m/s", object().name(), speed);
  isMoving = true;
}

void OnParticleAttack::update() {
  // Scaling by the frame time keeps the speed independent of the frame rate: 10 m/s over a 0.02 s
  // frame moves 0.2 m. Moving comes before aiming, so the aim uses this frame's position.
  if (isMoving) {
    eng::SceneObject& o = object();
    o.setPosition(o.position() + o.forward() * (speed * time().deltaTime()));
  }
  eng::SceneObject* face = Object.get();
  eng::SceneObject* at = target.get();
  if (face && at) {
    eng::Vec3 d = at->position() - face->position();
    // Skips the turn when the two are within about 0.00001 units, where the difference gives no
    // usable direction.
    if (d.sqrMagnitude() > 1e-10f) face->setRotation(eng::Quat::lookRotation(d, eng::Vec3::left()));
  }
}

void OnParticleAttack::onParticleCollision(const eng::ParticleCollisionEvent& e) {
  if (e.other) hurt(*e.other, e.collider);
}

// ---- ParticleCollision --------------------------------------------------------------

void ParticleCollision::start() { findPlayer(); }

void ParticleCollision::onParticleCollision(const eng::ParticleCollisionEvent& e) {
  if (e.other) hurt(*e.other, e.collider);
}

// ---- fire -------------------------------------------------------------------------------

eng::SceneObject* FlameThrowerCollision::setOnFire(eng::Runtime& rt, const eng::PrefabRef& fire,
                                                  eng::SceneObject& part) {
  eng::SceneObject* f = rt.instantiate(fire, part.position(), eng::Quat::identity());
  if (!f) return nullptr;
  f->setParent(&part, true);
  // Added after parenting, so the offset follows the part's axes; before it, the step would be
  // along the world's.
  f->setLocalPosition(f->localPosition() + eng::Vec3::up());
  return f;
}

// There is no limit here: each qualifying collision event adds another fire.
void FlameThrowerCollision::onParticleCollision(const eng::ParticleCollisionEvent& e) {
  if (!e.other || e.other->tag() != "Flesh" || !fireEffectTemplate) return;
  setOnFire(runtime(), fireEffectTemplate, *e.other);
}

// A part with no entry has had no fire, hence 0.
int FlameThrowerCollisionMax::fireCount(const eng::SceneObject* part) const {
  for (const auto& [ref, n] : enemyFireCounts)
    if (ref.get() == part) return n;
  return 0;
}

void FlameThrowerCollisionMax::onParticleCollision(const eng::ParticleCollisionEvent& e) {
  if (!e.other || e.other->tag() != "Flesh" || !fireEffectTemplate) return;
  // Parts that are gone drop out, so a new object never inherits their count.
  std::erase_if(enemyFireCounts, [](const auto& entry) { return !entry.first; });
  auto it = std::find_if(enemyFireCounts.begin(), enemyFireCounts.end(),
                         [&](const auto& entry) { return entry.first.get() == e.other; });
  if (it == enemyFireCounts.end()) {
    enemyFireCounts.emplace_back(eng::Ref<eng::SceneObject>(e.other), 0);
    // emplace_back may reallocate and invalidate the iterator, so it is fetched again.
    it = std::prev(enemyFireCounts.end());
  }
  // With a maximum of 3, counts 0, 1 and 2 let a fire through and the fourth event stops here; a
  // maximum of 0 allows none. The count doesn't drop when a fire ends.
  if (it->second >= maxParticlesPerEnemy) return;
  // A failed instantiation isn't counted, so it doesn't use up one of the part's fires.
  if (FlameThrowerCollision::setOnFire(runtime(), fireEffectTemplate, *e.other)) ++it->second;
}

// ---- DestroyParticleCollision ---------------------------------------------------------

void DestroyParticleCollision::start() {
  if (!Target) Target = &object();
  // Repeats every second, so ParticleCollisions added to the tree later are removed too.
  invokeRepeating("DestroyScripts", 0, 1);
}

void DestroyParticleCollision::DestroyScripts() {
  // If Target has been destroyed since start, the sweep falls back to this component's own object.
  eng::SceneObject* t = Target ? Target.get() : &object();
  if (!t) return;
  // Only ParticleCollision goes; OnParticleAttack and OnContactDamage are separate types and keep
  // working.
  for (ParticleCollision* c : t->getComponentsInChildren<ParticleCollision>(true)) runtime().destroy(c);
}

}  // namespace game
