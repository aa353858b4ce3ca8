/*
 * Fires the skip event for the stage a cutscene has reached, and shows the skip button according
 * to the player's state. The first button to wake registers a service whose check() refreshes
 * every button in the scene. Each button finds the player in start() and from then on compares its
 * own visibility with the player's state whenever check() is called.
 */
#include "story/SkipEvents.h"

#include <memory>

#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/SkipButtonService.h"

namespace game {

ENG_COMPONENT(SkipEvents) {
  t.field("Skip0", &SkipEvents::Skip0, "skipping at stage 0")
      .field("Skip1", &SkipEvents::Skip1, "skipping at stage 1")
      .field("Skip2", &SkipEvents::Skip2, "skipping at stage 2")
      .field("Skip3", &SkipEvents::Skip3, "skipping at stage 3")
      .field("Skip", &SkipEvents::Skip, "current stage [0..3]").range(0, 3)
      .op("ChangeSkipValue", &SkipEvents::ChangeSkipValue)
      .op("Enable", &SkipEvents::Enable);
}

ENG_COMPONENT(SkipButtonInstance) {
  t.field("FPSPlayerComponent", &SkipButtonInstance::FPSPlayerComponent, "found on the first frame")
      .op("check", &SkipButtonInstance::check);
}

void SkipEvents::Enable() {
  // Each test reads the stage as the one before left it: a stage that
  // records the next one cascades into it.
  if (Skip == 0) Skip0.invoke();
  // If Skip0's event calls ChangeSkipValue(1), this test passes and Skip1 fires as well. An event
  // that lowers the stage does not bring back a test already passed.
  if (Skip == 1) Skip1.invoke();
  if (Skip == 2) Skip2.invoke();
  if (Skip == 3) Skip3.invoke();
}

namespace {
class SkipButtons final : public SkipButtonService {
 public:
  explicit SkipButtons(eng::Runtime& rt) : rt_(rt) {}
  void check() override {
    // Inactive objects must be included: a hidden button has deactivated its own object and could
    // not otherwise be found and shown again.
    for (SkipButtonInstance* b : rt_.findObjectsOfType<SkipButtonInstance>(true)) b->check();
  }

 private:
  eng::Runtime& rt_;
};
}  // namespace

void SkipButtonInstance::awake() {
  // Only the first button to wake installs the service; later ones find it in place.
  if (!SkipButtonService::of(runtime())) runtime().setService<SkipButtonService>(std::make_shared<SkipButtons>(runtime()));
  button_ = object().getComponent<eng::Button>();
  // Not clickable until check() has seen the player's state.
  if (auto* b = button_.get()) b->interactable = false;
}

void SkipButtonInstance::start() {
  eng::Camera* cam = eng::Camera::main(runtime());
  CameraControl* rig = cam ? cam->object().getComponent<CameraControl>() : nullptr;
  eng::SceneObject* player = rig ? rig->playerObj.get() : nullptr;
  FPSPlayer* fps = player ? player->getComponent<FPSPlayer>() : nullptr;
  FPSPlayerComponent = fps;
  if (!fps) {
    eng::log::warning("SkipButtonInstance on '{}': no player found through the main camera's rig; the button keeps "
                      "its state",
                      object().name());
    return;
  }
  check();
}

void SkipButtonInstance::check() {
  FPSPlayer* fps = FPSPlayerComponent.get();
  // Without a player there is nothing to judge by, so the button stays as it is.
  if (!fps) return;
  // The player counts as on only if the component is enabled and its object is active through all
  // its parents.
  bool playerOn = fps->enabled() && fps->object().activeInHierarchy();
  if (auto* b = button_.get()) b->interactable = !playerOn;
  object().setActive(!playerOn);
  // A shown button is the selection, so the keyboard's Enter and the pad's
  // confirm skip as a click does; a hidden one gives the selection up.
  auto& es = eng::EventSystem::of(runtime());
  // Selection follows activation above, so the object is already active when selected. Hiding
  // clears the selection only if this button holds it, leaving another control's selection alone.
  if (!playerOn && button_.get()) es.setSelectedGameObject(&object());
  else if (es.currentSelectedGameObject() == &object()) es.clearSelection();
}

}  // namespace game
