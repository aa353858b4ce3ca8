/*
 * Physics helpers that react to contacts or act on rigid bodies. The platform component filters
 * trigger events down to the player object, then changes parents on entry and exit. The force and
 * freeze components gather bodies from the hierarchy or from a list and treat each alike, and the
 * speed readout polls one body per frame.
 */
#include "scene_utils/PhysicsUtilities.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace game {

ENG_COMPONENT(CollisionExample) { t.field("OnContact", &CollisionExample::OnContact); }

ENG_COMPONENT(PlatformAttach) {
  t.field("Player", &PlatformAttach::Player, "the player object; recognised by identity")
      .field("FPSCamera", &PlatformAttach::FPSCamera)
      .field("PlayerCharacterModel", &PlatformAttach::PlayerCharacterModel)
      .field("ObjectToParent", &PlatformAttach::ObjectToParent, "what they ride on");
}

ENG_COMPONENT(ForceApplier) {
  t.field("force", &ForceApplier::force)
      .field("forceMode", &ForceApplier::forceMode, "0 force, 1 impulse, 2 velocity change, 3 acceleration");
}

ENG_COMPONENT(ForceApplierSelect) {
  t.field("physicsBodies", &ForceApplierSelect::physicsBodies)
      .field("force", &ForceApplierSelect::force)
      .field("forceMode", &ForceApplierSelect::forceMode, "0 force, 1 impulse, 2 velocity change, 3 acceleration")
      .op("ApplyForceToAll", &ForceApplierSelect::ApplyForceToAll);
}

ENG_COMPONENT(FreezeAllConstraintsInChildren) {
  t.op("FreezeAllConstraints", &FreezeAllConstraintsInChildren::FreezeAllConstraints)
      .op("UnfreezeAllConstraints", &FreezeAllConstraintsInChildren::UnfreezeAllConstraints);
}

ENG_COMPONENT(SpeedCounter) { t.field("rb", &SpeedCounter::rb, "found on the first frame"); }

// ---- contacts -------------------------------------------------------------------

void CollisionExample::onCollisionEnter(const eng::Collision& c) {
  // The collision may carry no object, so that is tested before the tag.
  if (!c.object || !c.object->compareTag("Player")) return;
  eng::log::info("Collision with Player");
  OnContact.invoke();
}

// Matches by object identity, not by tag. A collider on a child object counts when it belongs to
// the player's rigid body, while an object with a body of its own does not, even if it is parented
// to the player. With Player unset nothing matches, so both trigger handlers do nothing.
bool PlatformAttach::isPlayer(const eng::Collider& other) const {
  // The player object itself: its collider, or a collider of its body.
  eng::SceneObject* p = Player.get();
  if (!p) return false;
  if (&other.object() == p) return true;
  eng::RigidBody* body = other.attachedRigidBody();
  return body && &body->object() == p;
}

void PlatformAttach::onTriggerEnter(eng::Collider& other) {
  if (!isPlayer(other)) return;
  eng::SceneObject* ride = ObjectToParent.get();
  if (!ride) {
    eng::log::warning("PlatformAttach on '{}': ObjectToParent is not set", object().name());
    return;
  }
  // Each of the three is parented directly to the ride, so the camera and model follow even when
  // they are not children of the player. Unset ones are skipped.
  for (auto* r : {&Player, &FPSCamera, &PlayerCharacterModel})
    if (eng::SceneObject* o = r->get()) o->setParent(ride, true);
}

void PlatformAttach::onTriggerExit(eng::Collider& other) {
  if (!isPlayer(other)) return;
  // The parents held before entry are not remembered, so an object that had one does not return to
  // it. ObjectToParent is not consulted here.
  for (auto* r : {&Player, &FPSCamera, &PlayerCharacterModel})
    if (eng::SceneObject* o = r->get()) o->setParent(nullptr, true);
}

// ---- bodies ---------------------------------------------------------------------

void ForceApplier::start() {
  for (auto* b : object().getComponentsInChildren<eng::RigidBody>(true)) b->AddForce(force, forceMode);
}

void ForceApplierSelect::start() { ApplyForceToAll(); }

void ForceApplierSelect::ApplyForceToAll() {
  for (auto& r : physicsBodies)
    if (eng::RigidBody* b = r.get()) b->AddForce(force, forceMode);
}

void FreezeAllConstraintsInChildren::start() { FreezeAllConstraints(); }

void FreezeAllConstraintsInChildren::FreezeAllConstraints() {
  // Replaces the body's whole constraint set rather than adding to it, so an earlier partial
  // freeze is not kept for later.
  for (auto* b : object().getComponentsInChildren<eng::RigidBody>(true)) b->constraints = eng::kFreezeAll;
}

void FreezeAllConstraintsInChildren::UnfreezeAllConstraints() {
  // Clears every constraint, including those a body had before it was frozen.
  for (auto* b : object().getComponentsInChildren<eng::RigidBody>(true)) b->constraints = eng::kFreezeNone;
}

void SpeedCounter::start() {
  // A body assigned beforehand is kept; the lookup only fills an empty reference.
  if (!rb) rb = object().getComponent<eng::RigidBody>();
}

void SpeedCounter::update() {
  eng::RigidBody* b = rb.get();
  if (!b) return;
  // Multiplying by 3.6 turns m/s into km/h: 10 m/s is logged as 36.
  eng::log::info("Velocidade: " + eng::toText(b->velocity().magnitude() * 3.6f) + " km/h");
}

}  // namespace game
