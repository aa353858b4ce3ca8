/*
 * Keeps the carried weapons and swaps the one in hand. Key presses, cycling, dropping, the touch
 * wheel and the off-hand grenade all lead to one named routine, SelectWeapon, which lowers the old
 * weapon, switches the objects and raises the new one. While it runs, `switching` is set, and the
 * input paths hold back until it clears. start() has to number the weapons and hand them their
 * context before the first selection, and update() then polls input, wheel and grenades each
 * frame.
 */
#include "player/PlayerWeapons.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/InputControl.h"
#include "player/PlayerWeaponContext.h"
#include "ui/ListButtonInstance.h"
#include "weapons/TouchWeaponButtons.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

ENG_COMPONENT(PlayerWeapons) {
  t.field("weaponOrder", &PlayerWeapons::weaponOrder, "carried weapon objects; index = weaponNumber")
      .field("firstWeapon", &PlayerWeapons::firstWeapon, "drawn at level start")
      .field("maxWeapons", &PlayerWeapons::maxWeapons)
      .field("switchDelay", &PlayerWeapons::switchDelay, "lowering plus raising [s]")
      .field("loweredAngles", &PlayerWeapons::loweredAngles, "weapon angles while switched out [deg]")
      .field("dropDistance", &PlayerWeapons::dropDistance, "[m]")
      .field("grenadeWeapon", &PlayerWeapons::grenadeWeapon, "weaponOrder index of the grenades; 0 = none")
      .field("WeaponsWheel", &PlayerWeapons::WeaponsWheel, "entry i: the weapon of wheel icon i")
      .field("wheelSlotOffset", &PlayerWeapons::wheelSlotOffset, "weaponOrder slot of wheel icon 0 [>= 0]")
      .field("GrenadeButton", &PlayerWeapons::GrenadeButton)
      .field("grenadeAmmoText", &PlayerWeapons::grenadeAmmoText)
      .field("ButtonSupressed", &PlayerWeapons::ButtonSupressed)
      .field("shadeColor", &PlayerWeapons::shadeColor)
      .field("sunLightObj", &PlayerWeapons::sunLightObj)
      .field("waterMuzzleFlashColor", &PlayerWeapons::waterMuzzleFlashColor)
      .op("StartSelect", &PlayerWeapons::StartSelect)
      .op("CycleWeapon", &PlayerWeapons::CycleWeapon)
      .op("DropCurrentWeapon", &PlayerWeapons::DropCurrentWeapon)
      .op("WheelIconSelected", &PlayerWeapons::WheelIconSelected)
      .executionOrder(-5);
}

PlayerWeapons::PlayerWeapons() : context_(std::make_unique<PlayerWeaponContext>(*this)) {}
PlayerWeapons::~PlayerWeapons() = default;

PlayerWeaponContext& PlayerWeapons::weaponContext() { return *context_; }

// Runs for the whole list at start-up and again on each selection, so a weapon put into the list
// later still gets its context before it is used. An empty slot is ignored.
void PlayerWeapons::handContext(WeaponBehavior* w) {
  if (w) w->context = static_cast<WeaponContext*>(context_.get());
}

// Called every frame, but searches only while a reference is empty, so a player that appears late
// is still found. The main camera's CameraControl is asked first and the "Player" tag second. The
// input is taken from the same object as the FPSPlayer, so it has to come last.
void PlayerWeapons::link() {
  if (!FPSPlayerComponent)
    if (auto* cam = Camera::main(runtime()))
      if (auto* cc = cam->object().getComponent<CameraControl>(); cc && cc->playerObj)
        FPSPlayerComponent = cc->playerObj->getComponent<FPSPlayer>();
  if (!FPSPlayerComponent)
    if (auto* p = runtime().findWithTag("Player")) FPSPlayerComponent = p->getComponent<FPSPlayer>();
  if (!input_ && FPSPlayerComponent) input_ = FPSPlayerComponent->object().getComponent<InputControl>();
}

// Copes with a bad index, an empty slot and an object without a WeaponBehavior, giving null for
// each. Scans and per-frame polls pass logMissing = false, since gaps in the list are normal there
// and would fill the log.
WeaponBehavior* PlayerWeapons::weaponAt(int index, bool logMissing) const {
  if (index < 0 || index >= int(weaponOrder.size())) {
    if (logMissing)
      log::warning("{}: PlayerWeapons has no weapon number {} (weaponOrder holds {}); the selection is skipped",
                   object().name(), index, weaponOrder.size());
    return nullptr;
  }
  auto* o = weaponOrder[size_t(index)].get();
  auto* w = o ? o->getComponent<WeaponBehavior>() : nullptr;
  if (!w && logMissing)
    log::warning("{}: PlayerWeapons weaponOrder[{}] has no WeaponBehavior; the selection is skipped", object().name(),
                 index);
  return w;
}

float PlayerWeapons::levelLoadGrace() const { return float(time().timeSinceLevelLoad()); }

void PlayerWeapons::countWeapons() {
  totalWeapons = 0;
  // Starts at 1 because slot 0 is the bare hands, which do not count as a weapon.
  for (size_t i = 1; i < weaponOrder.size(); ++i)
    if (auto* w = weaponAt(int(i), false); w && w->haveWeapon && w->addsToTotalWeaps) ++totalWeapons;
}

void PlayerWeapons::start() {
  link();
  for (size_t i = 0; i < weaponOrder.size(); ++i) {
    if (auto* w = weaponAt(int(i), false)) {
      handContext(w);
      w->weaponNumber = int(i);  // the position in the list is the number
      w->object().setActive(false);
    }
  }
  // The hands must always be carried: slot 0 is the fallback wherever a wanted weapon turns out
  // not to be owned, and SelectWeapon refuses a weapon without haveWeapon.
  if (auto* hands = weaponAt(0, false)) hands->haveWeapon = true;
  linkTouchButtons();
  countWeapons();
  UpdateWheelIcons();
  if (weaponOrder.empty()) {
    log::warning("{}: PlayerWeapons has no weapons in weaponOrder; the player is unarmed", object().name());
    return;
  }
  int first = firstWeapon;
  if (auto* w = weaponAt(first); !w || !w->haveWeapon) first = 0;
  startRoutine("SelectWeapon", SelectWeapon(first, false, false));
  CheckListButtons();
}

// The index is checked before the running selection is stopped, so a number outside the list does
// not cut off a change already under way.
void PlayerWeapons::StartSelect(int index) {
  if (!weaponAt(index)) return;
  stopRoutine("SelectWeapon");
  startRoutine("SelectWeapon", SelectWeapon(index, false, false));
}

// With switchDelay at 0.45 s, the old weapon gets 0.225 s to go down and the new one 0.225 s to
// come up. Must run under the name "SelectWeapon", so that a newer selection can stop it at either
// wait.
Routine PlayerWeapons::SelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow) {
  WeaponBehavior* next = weaponAt(index);
  if (!next) co_return;
  if (!next->haveWeapon) {
    log::info("{}: PlayerWeapons does not carry weapon number {} yet; the selection is skipped", object().name(), index);
    co_return;
  }
  // Right after a level load the weapon comes up at once.
  bool immediate = levelLoadGrace() < 2;
  switching = true;
  switchTime = time().time();
  float half = std::max(0.0f, switchDelay) * 0.5f;
  // Both weapons are held as Refs and tested again after the wait, because an object may be
  // destroyed while the routine is suspended.
  Ref<WeaponBehavior> nextRef = next;
  Ref<WeaponBehavior> old = CurrentWeaponBehaviorComponent;
  // A selection cut short earlier may have left other weapons out.
  for (size_t i = 0; i < weaponOrder.size(); ++i)
    if (auto* w = weaponAt(int(i), false); w && w != next && w != old.get()) w->object().setActive(false);

  // Selecting the weapon already in hand skips the lowering and goes straight to setting it up
  // again. An old weapon whose object is inactive is not waited for, as there is nothing to see
  // going down.
  if (old && old.get() != next) {
    old->CancelWeaponPull(true);
    old->gunAnglesTarget = loweredAngles;
    if (!immediate && old->object().activeInHierarchy()) co_await waitSeconds(half);
    if (old) old->object().setActive(false);
  }
  // The new weapon vanished during the lowering. Clearing the flag matters here, since input would
  // otherwise stay blocked.
  if (!nextRef) {
    switching = false;
    co_return;
  }
  next = nextRef.get();
  // Cleared only now, after the grenades have been lowered, so the throw counts as active until
  // they are out of sight.
  if (endOffhandThrow) offhandThrowActive = false;
  next->isOffhandThrow = isOffhandThrow;
  next->weaponNumber = index;  // also for weapons added to the list after start-up
  currentWeapon = index;
  CurrentWeaponBehaviorComponent = next;
  if (auto* fps = FPSPlayerComponent.get()) fps->WeaponBehaviorComponent = next;
  next->gunAnglesTarget = Vec3::zero();
  // The context goes in before the object is activated and initialized, so that weapon code run by
  // either step can already reach the player.
  handContext(next);
  next->object().setActive(true);
  next->InitializeWeapon();
  next->UpdateSuppressedState();
  if (!immediate) co_await waitSeconds(half);
  switching = false;
  countWeapons();
  CheckGrenadeButton();
  UpdateWheelIcons();
  CheckListButtons();
}

// Walks the list once in the given direction, wrapping at the ends, and stops short of the current
// weapon, so false means there is nothing else to change to.
bool PlayerWeapons::CycleWeapon(int direction) {
  int n = int(weaponOrder.size());
  if (n == 0 || direction == 0) return false;
  int step = direction > 0 ? 1 : -1;
  for (int k = 1; k < n; ++k) {
    // The second "+ n" keeps the index positive when stepping back: with 6 weapons and slot 0 in
    // hand, -1 % 6 is -1, and adding 6 gives slot 5.
    int i = ((currentWeapon + step * k) % n + n) % n;
    if (auto* w = weaponAt(i, false); w && w->haveWeapon && w->cycleSelect) {
      StartSelect(i);
      return true;
    }
  }
  return false;
}

// The hands cannot be dropped, nor can anything during a switch, when the weapon in hand is about
// to change.
void PlayerWeapons::DropCurrentWeapon() {
  WeaponBehavior* w = CurrentWeaponBehaviorComponent.get();
  if (!w || w->weaponNumber == 0 || !w->droppable || switching) return;
  if (w->weaponDropObj) {
    Vec3 at = object().position() + object().forward() * dropDistance;
    if (auto* cam = Camera::main(runtime())) at = cam->object().position() + cam->object().forward() * dropDistance;
    runtime().instantiate(w->weaponDropObj, at, Quat::identity());
  }
  // A weapon with dropWillDupe leaves a copy in the world and stays carried. In that case it also
  // stays in hand if cycling finds no other; a weapon really given up falls back to the hands.
  if (!w->dropWillDupe) w->haveWeapon = false;
  countWeapons();
  if (!CycleWeapon(-1) && !w->haveWeapon) StartSelect(0);
}

// The grenade button throws a grenade from whatever is in hand: the
// grenades come up already pulling, the release of the button throws, and
// the weapon held before comes back (quicker than a normal draw).
void PlayerWeapons::offhandGrenade(const InputControl& in) {
  // Only the change from released to held counts as a press. The last state is stored before any
  // return, so a button held through a switch does not start a throw afterwards.
  bool pressed = in.grenadeHold && !grenadeHeldLast_;
  grenadeHeldLast_ = in.grenadeHold;
  WeaponBehavior* g = grenadeWeapon > 0 ? weaponAt(grenadeWeapon, false) : nullptr;
  if (!g) return;
  // offhandReturn_ doubles as the state of the throw: -1 means none is running, 0 or more is the
  // slot to return to. While it is set, update() ignores the other weapon keys.
  if (offhandReturn_ < 0) {
    if (pressed && g->ammo > 0 && !switching && currentWeapon != grenadeWeapon) {
      offhandReturn_ = currentWeapon;
      offhandThrowActive = pullGrenadeState = true;
      grenadeThrownState = false;
      g->haveWeapon = true;  // grenades are carried as their ammunition
      StartSelect(grenadeWeapon);
    }
    return;
  }
  if (switching || currentWeapon != grenadeWeapon) return;
  float now = time().time();
  // Thrown (or abandoned: hiding the weapon ends an off-hand throw), and the
  // throw has left the hand.
  bool thrown = grenadeThrownState && now > g->shootStartTime + 0.3f && g->shootStartTime > switchTime;
  bool abandoned = !offhandThrowActive && !g->fireOnReleaseState && !g->doReleaseFire;
  if (!thrown && !abandoned) return;
  int back = offhandReturn_;
  offhandReturn_ = -1;
  grenadeThrownState = pullGrenadeState = false;
  // The earlier weapon may have been lost during the throw; the hands take its place.
  if (auto* w = weaponAt(back, false); !w || !w->haveWeapon) back = 0;
  stopRoutine("SelectWeapon");
  // Started directly because StartSelect passes false for both flags, and this return needs them
  // set to mark the quick raise and end the throw.
  startRoutine("SelectWeapon", SelectWeapon(back, true, true));
}

void PlayerWeapons::CheckGrenadeButton() {
  WeaponBehavior* g = grenadeWeapon > 0 ? weaponAt(grenadeWeapon, false) : nullptr;
  GrenadeWeaponBehaviorComponent = g;
  // Refreshed every frame from update(), so button and count follow the ammunition however it
  // changes. Without a grenade slot the button is hidden and the text left alone.
  if (auto* b = GrenadeButton.get()) b->setActive(g && g->ammo > 0);
  if (auto* t = grenadeAmmoText.get(); t && g) t->text = std::to_string(g->ammo);
}

// The scene's touch buttons, when it has them: the grenade button with its
// count, and the silencer button each weapon shows or hides.
void PlayerWeapons::linkTouchButtons() {
  // A button found in the scene replaces the assigned one, so this comes before the search for the
  // count text among its children.
  if (auto* g = GrenadeButtonInstance::GrenadeButtonInstanceComponent().get()) GrenadeButton = g->GrenadeButton;
  if (GrenadeButton && !grenadeAmmoText) grenadeAmmoText = GrenadeButton->getComponentInChildren<Text>(true);
  if (auto* s = SilencerButtonInstance::SilencerButtonInstanceComponent().get())
    if (auto* b = s->Button.get()) ButtonSupressed = &b->object();
}

// With a wheel in the scene the press is passed to it, and pollWheel acts on its GunIndex. Without
// one the slot is selected here: icon 2 at offset 15 gives slot 17.
void PlayerWeapons::WheelIconSelected(int icon) {
  if (auto* wheel = WeaponWheel::WeaponWheelComponent().get()) wheel->OnButtonPressed(icon);
  else StartSelect(icon + wheelSlotOffset);
}

// The wheel holds its choice for 0.1 s; it is acted on once, not on every
// frame it is held (each would start the selection over).
void PlayerWeapons::pollWheel() {
  WeaponWheel* wheel = WeaponWheel::WeaponWheelComponent().get();
  if (!wheel) return;
  int i = wheel->GunIndex;
  if (i < 0) {
    // Forgetting the handled choice once the wheel lets go allows the same icon to be picked again
    // later.
    wheelHandled_ = -1;
  } else if (i != wheelHandled_) {
    wheelHandled_ = i;
    // Inventories shorter than the offset reach their weapons with a smaller
    // one: at 15, a wheel over six weapons would select nothing.
    int slot = i + std::max(0, wheelSlotOffset);
    // Icon 3 at offset 15 means slot 18, so weaponOrder needs at least 19 entries. A choice
    // refused here is already marked as handled and is not tried again while held.
    if (i < int(WeaponsWheel.size()) && int(weaponOrder.size()) > slot && currentWeapon != slot)
      if (auto* w = weaponAt(slot, false); w && w->haveWeapon) StartSelect(slot);
  }
  UpdateWheelIcons();
}

void PlayerWeapons::UpdateWheelIcons() {
  WeaponWheel* wheel = WeaponWheel::WeaponWheelComponent().get();
  if (!wheel) return;
  for (size_t i = 0; i < wheel->weaponIcons.size(); ++i) {
    Button* b = wheel->weaponIcons[i].get();
    if (!b) continue;
    // Ownership is read from the WeaponsWheel entry, not from weaponOrder; an icon with no entry
    // is treated as not carried.
    bool have = i < WeaponsWheel.size() && WeaponsWheel[i] && WeaponsWheel[i]->haveWeapon;
    b->interactable = have;
    if (SceneObject* icon = b->object().child(0)) icon->setActive(have);
  }
}

void PlayerWeapons::CheckListButtons() {
  if (auto* list = ListButtonInstance::ListButtonInstanceComponent().get()) list->CheckListButtonInstance();
}

void PlayerWeapons::update() {
  link();
  FPSPlayer* fps = FPSPlayerComponent.get();
  // Death and pause stop the player's input only; the wheel and the grenade button below are still
  // kept up to date.
  if (InputControl* in = input_.get(); in && !(fps && (fps->dead() || fps->paused))) {
    if (!switching && offhandReturn_ < 0) {
      // One action per frame at most, in the order next, previous, slot, drop. Slot 0 cannot be
      // chosen by slotPress.
      if (in->nextWeaponPress) CycleWeapon(1);
      else if (in->prevWeaponPress) CycleWeapon(-1);
      else if (in->slotPress > 0 && in->slotPress != currentWeapon) {
        if (auto* w = weaponAt(in->slotPress, false); w && w->haveWeapon) StartSelect(in->slotPress);
      } else if (in->dropPress) DropCurrentWeapon();
    }
    // Outside the check above on purpose: it has to track the button during a switch and finish a
    // throw that has already begun.
    offhandGrenade(*in);
  }
  pollWheel();
  CheckGrenadeButton();
}

}  // namespace game
