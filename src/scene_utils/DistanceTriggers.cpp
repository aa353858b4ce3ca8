/*
 * Compares distances between objects every frame and acts on the result: one component invokes an
 * event, the other switches a list of objects on or off. Neither does anything while its reference
 * object is unset.
 */
#include "scene_utils/DistanceTriggers.h"

#include "platform/math/Vec3.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace game {

ENG_COMPONENT(DistanceEventTrigger) {
  t.field("target", &DistanceEventTrigger::target, "unset: nothing happens")
      .field("triggerDistance", &DistanceEventTrigger::triggerDistance, "[m, >= 0], inclusive")
      .field("triggerOnce", &DistanceEventTrigger::triggerOnce, "fire once per lifetime")
      .field("onDistanceReached", &DistanceEventTrigger::onDistanceReached);
}

ENG_COMPONENT(EnableDisableByDistance) {
  t.field("player", &EnableDisableByDistance::player)
      .field("targetObjects", &EnableDisableByDistance::targetObjects, "switched by distance to player")
      .field("distanceThreshold", &EnableDisableByDistance::distanceThreshold, "[m, >= 0], inclusive");
}

void DistanceEventTrigger::update() {
  eng::SceneObject* t = target.get();
  if (!t) return;
  if (eng::Vec3::distance(object().position(), t->position()) > triggerDistance) return;
  if (eventTriggered_ && triggerOnce) return;
  // Set before the event is invoked, so listeners already see eventTriggered() as true. A
  // repeating trigger never sets it.
  if (triggerOnce) eventTriggered_ = true;
  onDistanceReached.invoke();
}

void EnableDisableByDistance::update() {
  eng::SceneObject* p = player.get();
  if (!p) return;
  // Read once, so every object in this pass is measured against the same player position.
  eng::Vec3 at = p->position();
  for (auto& r : targetObjects)
    if (eng::SceneObject* o = r.get()) o->setActive(eng::Vec3::distance(o->position(), at) <= distanceThreshold);
}

}  // namespace game
