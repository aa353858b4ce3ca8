/*
 * Holds the touch buttons' side of the weapon controls. The wheel lays its icons in a ring and
 * turns a press into a short-lived index that others can poll. The grenade part mirrors one
 * image's enabled state onto the count text and the silencer image, and the silencer part passes
 * each press to the weapon then in hand. Click handlers hold a `Ref` to their component and are
 * removed when it is destroyed, so a button that outlives it calls nothing.
 */
#include "weapons/TouchWeaponButtons.h"

#include <cmath>

#include "platform/core/Log.h"
#include "platform/input/InputSource.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "ui/HeldWeapon.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

// ---- WeaponWheel -------------------------------------------------------------------

ENG_COMPONENT(WeaponWheel) {
  t.field("weaponIcons", &WeaponWheel::weaponIcons, "icon i selects inventory slot i + 15")
      .field("wheelRadius", &WeaponWheel::wheelRadius, "ring radius [canvas units, > 0]")
      .field("Toggle", &WeaponWheel::Toggle, "open")
      .op("OnButtonPressed", &WeaponWheel::OnButtonPressed)
      .op("DisableAllChildren", &WeaponWheel::DisableAllChildren)
      .op("PerformActionBasedOnButtonIndex", &WeaponWheel::PerformActionBasedOnButtonIndex);
}

// Only the first wheel takes the class-wide slot; a later one still works but is not found through
// it.
void WeaponWheel::awake() { WeaponWheelComponent().registerIfNone(this); }

void WeaponWheel::onDestroy() {
  WeaponWheelComponent().unregister(this);
  for (auto& [button, id] : listeners_)
    if (Button* b = button.get()) b->onClick.removeListener(id);
  listeners_.clear();
}

// Spreads the icons evenly, starting on the right and going counter-clockwise where y points up:
// with 4 icons and radius 100, icon 1 sits at 90 degrees, about (0, 100). An empty entry keeps its
// gap, because the angle depends on the index. An icon that cannot be placed still gets its press
// handler.
void WeaponWheel::start() {
  const int n = int(weaponIcons.size());
  for (int i = 0; i < n; ++i) {
    Button* icon = weaponIcons[size_t(i)].get();
    if (!icon) continue;
    const float theta = 360.0f / float(n) * float(i) * 3.14159265358979f / 180.0f;
    auto* rect = icon->object().getComponent<RectTransform>();
    if (rect && icon->object().getComponent<Image>())
      rect->anchoredPosition = {std::cos(theta) * wheelRadius, std::sin(theta) * wheelRadius, 0};
    else
      log::warning("WeaponWheel on '{}': icon {} ('{}') has no image to place; it stays where it is", object().name(), i,
                   icon->object().name());
    Ref<WeaponWheel> self(this);
    int id = icon->onClick.addListener([self, i] {
      if (WeaponWheel* w = self.get()) w->OnButtonPressed(i);
    });
    listeners_.emplace_back(Ref<Button>(icon), id);
  }
}

// A press also flips the wheel, which closes it when it was open. The old timer is stopped first:
// after presses at 0 s and 0.08 s it would otherwise clear the second choice at 0.1 s, only 0.02 s
// after it was made.
void WeaponWheel::OnButtonPressed(int index) {
  GunIndex = index;
  Toggle = !Toggle;
  stopRoutine("ReturnGunindex");
  startRoutine("ReturnGunindex", ReturnGunindex());
}

// Leaves the index readable for 0.1 s, so code that polls once a frame can catch it, then clears
// it so that one press does not count as a lasting choice.
Routine WeaponWheel::ReturnGunindex() {
  co_await waitSeconds(0.1f);
  GunIndex = -1;
}

void WeaponWheel::DisableAllChildren() { Toggle = !Toggle; }

void WeaponWheel::PerformActionBasedOnButtonIndex(int) {}

// `Toggle` is the single source of truth: the other methods only flip it, and the children follow
// here. The wheel's own object stays active, so this keeps running while the wheel is closed. Only
// children whose state differs are switched.
void WeaponWheel::update() {
  if (Input* in = runtime().findModule<Input>(); in && in->released(InputButton::WeaponWheel)) Toggle = !Toggle;
  for (SceneObject* child : object().children())
    if (child->activeSelf() != Toggle) child->setActive(Toggle);
}

// ---- GrenadeButtonInstance ----------------------------------------------------------

ENG_COMPONENT(GrenadeButtonInstance) {
  t.field("GrenadeButton", &GrenadeButtonInstance::GrenadeButton, "its second child is the count text")
      .field("GrenadeImage", &GrenadeButtonInstance::GrenadeImage)
      .field("SilencerImage", &GrenadeButtonInstance::SilencerImage);
}

void GrenadeButtonInstance::awake() {
  GrenadeButtonInstanceComponent().registerIfNone(this);
  SceneObject* button = GrenadeButton.get();
  if (!button || button->childCount() < 2) {
    log::warning("GrenadeButtonInstance on '{}': the grenade button needs a second child for its count; the count is "
                 "not shown or hidden",
                 object().name());
    // Also silences the missing-image warning below, so a badly wired button reports once.
    warned_ = true;
  } else {
    grenadeAmmoTextObject = button->child(1);
  }
  Image* img = GrenadeImage.get();
  // A missing image counts as not shown, so the count text starts hidden.
  lastGrenadeImageState = img && img->enabled();
  if (!img && !warned_)
    log::warning("GrenadeButtonInstance on '{}': no GrenadeImage; the count follows nothing", object().name());
  if (SceneObject* t = grenadeAmmoTextObject.get()) t->setActive(lastGrenadeImageState);
}

void GrenadeButtonInstance::onDestroy() { GrenadeButtonInstanceComponent().unregister(this); }

// Remembers the state before applying it, so `update` calls this once per change and not on each
// frame.
void GrenadeButtonInstance::follow(bool shown) {
  lastGrenadeImageState = shown;
  if (SceneObject* t = grenadeAmmoTextObject.get()) t->setActive(shown);
  if (Image* s = SilencerImage.get()) s->setEnabled(shown);
}

void GrenadeButtonInstance::update() {
  Image* img = GrenadeImage.get();
  if (!img) return;
  if (img->enabled() != lastGrenadeImageState) follow(img->enabled());
}

// ---- SilencerButtonInstance ---------------------------------------------------------

ENG_COMPONENT(SilencerButtonInstance) {
  t.field("Button", &SilencerButtonInstance::Button, "the silencer touch button")
      .field("image", &SilencerButtonInstance::image)
      .op("GetCurretWeapon", &SilencerButtonInstance::GetCurretWeapon)
      .op("actionToMaterial", &SilencerButtonInstance::actionToMaterial)
      .op("ChangeGunsState", &SilencerButtonInstance::ChangeGunsState)
      .op("Destroy", &SilencerButtonInstance::Destroy);
}

void SilencerButtonInstance::awake() { SilencerButtonInstanceComponent().registerIfNone(this); }

void SilencerButtonInstance::onDestroy() {
  Destroy();
  SilencerButtonInstanceComponent().unregister(this);
}

// Keeps the listener's number so that `Destroy` can remove exactly this handler.
void SilencerButtonInstance::start() {
  if (eng::Button* b = Button.get()) {
    Ref<SilencerButtonInstance> self(this);
    listener_ = b->onClick.addListener([self] {
      if (SilencerButtonInstance* s = self.get()) s->GetCurretWeapon();
    });
  } else {
    log::warning("SilencerButtonInstance on '{}': no Button to press", object().name());
  }
  if (HeldWeaponService* held = HeldWeaponService::of(runtime())) FPSPlayerComponent = held->findPlayer();
  ChangeGunsState();
}

// Runs on each press and looks the weapon up afresh, so a weapon changed since the last press is
// the one switched. The link becomes null when the hand is empty or holds something that is not a
// `WeaponBehavior`; the press then does nothing.
void SilencerButtonInstance::GetCurretWeapon() {
  HeldWeaponService* held = HeldWeaponService::of(runtime());
  SceneComponent* inv = held ? held->findInventory() : nullptr;
  CurrentWeaponBehaviorComponent = inv ? dynamic_cast<WeaponBehavior*>(held->heldWeaponComponent(*inv)) : nullptr;
  ChangeGunsState();
}

// The argument is ignored; the call acts like a press of the button.
void SilencerButtonInstance::actionToMaterial(int) { GetCurretWeapon(); }

void SilencerButtonInstance::ChangeGunsState() {
  if (WeaponBehavior* w = CurrentWeaponBehaviorComponent.get()) w->ChangeGunsState();
}

// Can be called more than once: -1 marks that no handler is attached, so the call from `onDestroy`
// after an earlier one removes nothing.
void SilencerButtonInstance::Destroy() {
  if (eng::Button* b = Button.get(); b && listener_ >= 0) b->onClick.removeListener(listener_);
  listener_ = -1;
}

// ---- ZoomButtonInstance ---------------------------------------------------------------

ENG_COMPONENT(ZoomButtonInstance) {}

// The component's only job is to be found through the class-wide slot, which goes to the first one
// awake.
void ZoomButtonInstance::awake() { ZoomButtonInstanceComponent().registerIfNone(this); }

void ZoomButtonInstance::onDestroy() { ZoomButtonInstanceComponent().unregister(this); }

}  // namespace game
