/*
 * Uses the class-wide registry as a once-only guard: the instance that registers sets the frame
 * rate and keeps its object across loads, and one that finds another registered returns before
 * doing either.
 */
#include "device/GlobalFrameRate.h"

#include "platform/device/QualitySettings.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Registration.h"
#include "platform/scene/Runtime.h"

namespace game {

ENG_COMPONENT(GlobalFrameRate) {}

namespace {
eng::ClassInstance<GlobalFrameRate>& registry() { return eng::classInstance<GlobalFrameRate>(); }
}  // namespace

bool GlobalFrameRate::initialized() { return bool(registry()); }

void GlobalFrameRate::awake() {
  if (!registry().registerIfNone(this)) return;
  eng::QualitySettings::of(runtime()).setTargetFrameRate(61);
  runtime().keepAcrossLoads(&object());
}

}  // namespace game
