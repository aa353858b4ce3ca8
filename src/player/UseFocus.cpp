/*
 * Holds one record per runtime of the use ray's result and the last pickup, written by some parts
 * of the game and polled by others.
 */
#include "player/UseFocus.h"

#include <memory>

#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace game {

void UseFocus::notePickedUp(eng::SceneObject& item, double now) {
  pickedUp = &item;
  pickedUpName = item.name();
  pickedUpTime = now;
  ++pickups;
}

void UseFocus::clearTarget(uint64_t frameNow) {
  // The pickup fields stay untouched; only the ray's result is reset.
  target = nullptr;
  usable = false;
  frame = frameNow;
}

UseFocus& UseFocus::install(eng::Runtime& runtime) {
  if (auto* existing = runtime.service<UseFocus>()) return *existing;
  auto f = std::make_shared<UseFocus>();
  runtime.setService<UseFocus>(f);
  return *f;
}

UseFocus* UseFocus::of(const eng::Runtime& runtime) { return runtime.service<UseFocus>(); }

}  // namespace game
