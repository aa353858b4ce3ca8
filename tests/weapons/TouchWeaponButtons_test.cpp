// The touch weapon controls: the wheel's ring and its choice, acted on by
// the inventory once; the grenade button while grenades last; the silencer
// button and the cinematic switch; the first of each in a scene keeps its
// slot.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "WeaponWorld.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "player/MovePlayerAndCamera.h"
#include "weapons/TouchWeaponButtons.h"

namespace game::test {
namespace {

using namespace eng;

// The pointers are borrowed: the objects belong to the scene inside WeaponWorld, so a Wheel must
// not outlive its world. Position i in `icons` is also the icon number that OnButtonPressed takes.
struct Wheel {
  WeaponWheel* wheel = nullptr;
  std::vector<Button*> icons;
};

// A wheel of `n` icons, each with an image and a first child (its picture).
Wheel wheelOf(WeaponWorld& w, int n) {
  Wheel r;
  SceneObject* canvas = w.create("Canvas");
  canvas->addComponent<Canvas>();
  SceneObject* o = w.create("Wheel", canvas);
  r.wheel = o->addComponent<WeaponWheel>();
  for (int i = 0; i < n; ++i) {
    SceneObject* icon = w.create("Icon " + std::to_string(i), o);
    icon->addComponent<RectTransform>();
    icon->addComponent<Image>();
    r.icons.push_back(icon->addComponent<Button>());
    w.create("Picture", icon);
    // The wheel refers to the same Button that `icons` holds, so a test can press through the
    // button or call the wheel directly and reach the same choice.
    r.wheel->weaponIcons.emplace_back(r.icons.back());
  }
  return r;
}

// Fills weaponOrder up to slot `upTo` - 1 with weapons not carried.
void fillSlots(WeaponWorld& w, int upTo) {
  // The size is read again on each pass, so a list that already has `upTo` or more slots is left
  // as it is. With 15 the filled slots are 0 to 14, and the next weapon given lands in slot 15.
  while (int(w.rig.inventory->weaponOrder.size()) < upTo)
    w.rig.addWeapon("Slot " + std::to_string(w.rig.inventory->weaponOrder.size()), false);
}

TEST(WeaponWheelLayout, EightIconsSitOnTheRingAndAnIconWithoutImageIsLeft) {
  WeaponWorld w;
  Wheel wh = wheelOf(w, 8);
  // The image has to go before the step below, because that step lays out the ring and must meet
  // an icon without one.
  wh.icons[5]->object().removeComponent(wh.icons[5]->object().getComponent<Image>());
  w.step();
  auto at = [&](int i) { return wh.icons[size_t(i)]->object().getComponent<RectTransform>()->anchoredPosition; };
  // Eight icons stand 45 degrees apart at radius 100, counted from the right towards the top. Icon
  // 1 at 45 degrees has x = 100 / sqrt(2), about 70.7, icon 2 is at the top and icon 4 at the far
  // left.
  EXPECT_NEAR(at(0).x, 100, 1e-4f);
  EXPECT_NEAR(at(0).y, 0, 1e-4f);
  EXPECT_NEAR(at(2).x, 0, 1e-4f);
  EXPECT_NEAR(at(2).y, 100, 1e-4f);
  EXPECT_NEAR(at(1).x, 100 / std::sqrt(2.0f), 1e-3f);
  EXPECT_NEAR(at(4).x, -100, 1e-4f);
  // Laid out, icon 5 would stand at about (-70.7, -70.7), so a position still at zero shows it was
  // passed over while the icons around it kept their places.
  EXPECT_EQ(at(5), Vec3::zero()) << "skipped";
  EXPECT_TRUE(logHas(w.log(), "has no image to place", LogLevel::Warning));
}

TEST(WeaponWheelChoice, AnIconSelectsItsSlotOnceAndClosesTheWheel) {
  WeaponWorld w;
  // Icon i picks slot 15 + i, so the fifteen slots before it must exist for the three weapons
  // given next to line up with icons 0 to 2.
  fillSlots(w, 15);
  WeaponBehavior* a = w.give("Wheel Rifle");   // slot 15, icon 0
  WeaponBehavior* b = w.give("Wheel Pistol");  // slot 16, icon 1
  // The weapon keeps its slot in weaponOrder and merely stops being carried. That is why it can
  // still be fetched by slot number for the WeaponsWheel list below.
  w.give("Wheel Bow")->haveWeapon = false;    // slot 17, icon 2: not carried
  Wheel wh = wheelOf(w, 3);
  w.rig.inventory->WeaponsWheel = {Ref<WeaponBehavior>(a), Ref<WeaponBehavior>(b),
                                   Ref<WeaponBehavior>(w.rig.inventory->weaponAt(17))};
  w.equip(a);
  ASSERT_EQ(w.rig.inventory->currentWeapon, 15);
  EXPECT_TRUE(wh.icons[0]->interactable);
  EXPECT_FALSE(wh.icons[2]->interactable) << "icons follow what is carried";
  EXPECT_FALSE(wh.icons[2]->object().child(0)->activeSelf());

  // Go by the effect and not by the name: after this call and one step the wheel must be open,
  // with Toggle true and the icons active.
  wh.wheel->DisableAllChildren();
  w.step();
  ASSERT_TRUE(wh.wheel->Toggle);
  EXPECT_TRUE(wh.icons[1]->object().activeSelf()) << "open: the icons show";
  // A set counts distinct values. switchTime is sampled after each of the 60 steps, so a choice
  // that was acted on again in a later frame would add a second time to it.
  std::set<float> selections;
  EXPECT_TRUE(wh.icons[1]->click());
  EXPECT_FALSE(wh.wheel->Toggle) << "a choice closes the wheel";
  for (int i = 0; i < 60; ++i) {
    w.step();
    selections.insert(w.rig.inventory->switchTime);
  }
  EXPECT_EQ(selections.size(), 1u) << "the 0.1 s the wheel holds its choice starts one selection";
  EXPECT_EQ(w.rig.inventory->currentWeapon, 16);
  // -1 means that no choice is waiting. An index left standing here would be taken up again by the
  // inventory.
  EXPECT_EQ(wh.wheel->GunIndex, -1);
  EXPECT_FALSE(wh.icons[1]->object().activeSelf());

  // The icon of the weapon in hand, and one not carried: no selection.
  float before = w.rig.inventory->switchTime;
  // Slot 16 is already in hand after the click above, so this asks for the weapon that is held.
  wh.wheel->OnButtonPressed(1);
  w.simulate(0.5);
  EXPECT_FALSE(wh.icons[2]->click()) << "not interactable";
  // The direct call goes round the button's interactable flag, so here the refusal has to come
  // from the weapon not being carried.
  wh.wheel->OnButtonPressed(2);  // as a scene call would
  w.simulate(0.5);
  // Comparing the time is the stronger check: selecting slot 16 again would leave currentWeapon at
  // 16 but would move switchTime.
  EXPECT_EQ(w.rig.inventory->switchTime, before);
  EXPECT_EQ(w.rig.inventory->currentWeapon, 16);
}

TEST(WeaponWheelChoice, WithFifteenSlotsIconZeroSelectsNothingAndJTogglesTheWheel) {
  WeaponWorld w;
  // Slots run from 0 to 14 here, so the slot icon 0 stands for, 15, lies one past the end. The
  // press must be ignored and must not index the list.
  fillSlots(w, 15);
  Wheel wh = wheelOf(w, 2);
  w.rig.inventory->WeaponsWheel = {Ref<WeaponBehavior>(w.rig.hands), Ref<WeaponBehavior>(w.rig.hands)};
  w.step(3);
  int held = w.rig.inventory->currentWeapon;
  wh.wheel->OnButtonPressed(0);
  w.simulate(0.5);
  EXPECT_EQ(w.rig.inventory->currentWeapon, held);
  // The state is recorded and not assumed, since the press above may have closed the wheel. What
  // is tested is the flip, in whichever direction it goes.
  bool open = wh.wheel->Toggle;
  w.tap(InputButton::WeaponWheel);
  w.step(3);
  EXPECT_NE(wh.wheel->Toggle, open) << "the key's release flips it";
  // Comparing with Toggle itself keeps the check valid whether the tap opened the wheel or closed
  // it.
  EXPECT_EQ(wh.icons[0]->object().activeSelf(), wh.wheel->Toggle);
}

TEST(WeaponGrenadeButton, ShownWithItsCountWhileGrenadesLast) {
  WeaponWorld w;
  SceneObject* button = w.create("Grenade Button");
  auto* image = button->addComponent<Image>();
  w.create("Icon", button);
  // The order of creation matters: the count must be the button's second child, because the
  // component finds its text by that position. The icon created before it takes the first place.
  Text* count = w.create("Count", button)->addComponent<Text>();
  SceneObject* holder = w.create("Grenade Holder");
  // The holder is inactive while the fields are filled in, so the component wakes with its button
  // already set. Waking on an active object would look for the count before there was a button.
  holder->setActive(false);
  auto* gb = holder->addComponent<GrenadeButtonInstance>();
  gb->GrenadeButton = button;
  gb->GrenadeImage = image;
  Image* silencerImage = w.create("Silencer")->addComponent<Image>();
  gb->SilencerImage = silencerImage;
  holder->setActive(true);
  // No step has run yet, so the text was found during activation itself.
  EXPECT_EQ(gb->grenadeAmmoTextObject.get(), &count->object());
  WeaponBehavior* grenades = w.give("Grenades", [](WeaponBehavior& g) {
    g.doReload = false;
    g.ammo = 2;
  });
  // A weapon just given sits at the end of weaponOrder, so its slot is the size less one. The
  // inventory has to know this slot to tell which weapon's ammo the button shows.
  w.rig.inventory->grenadeWeapon = int(w.rig.inventory->weaponOrder.size()) - 1;  // its slot
  w.step(3);
  // The test gave the button to the component alone, so the inventory must have picked it up from
  // there.
  EXPECT_EQ(w.rig.inventory->GrenadeButton.get(), button);
  EXPECT_TRUE(button->activeSelf());
  EXPECT_EQ(count->text, "2");
  // Ammo is changed directly on the weapon, so the button has to follow the count from frame to
  // frame and not a throw event.
  grenades->ammo = 0;
  w.step();
  EXPECT_FALSE(button->activeSelf());
  // The count and the silencer's image follow the grenade image.
  image->setEnabled(false);
  w.step();
  EXPECT_FALSE(count->object().activeSelf());
  EXPECT_FALSE(silencerImage->enabled());
}

TEST(WeaponGrenadeButton, AButtonWithOneChildIsWarnedAboutAndSkipped) {
  WeaponWorld w;
  SceneObject* button = w.create("Grenade Button");
  w.create("Only Child", button);
  SceneObject* holder = w.create("Grenade Holder");
  holder->setActive(false);
  auto* gb = holder->addComponent<GrenadeButtonInstance>();
  gb->GrenadeButton = button;
  holder->setActive(true);
  // The two steps matter as much as the warning: the frames that follow must cope with a text
  // object that stays null.
  w.step(2);
  EXPECT_TRUE(logHas(w.log(), "needs a second child", LogLevel::Warning));
  EXPECT_EQ(gb->grenadeAmmoTextObject.get(), nullptr);
}

TEST(WeaponSilencerButton, APressTogglesTheSuppressorAndACinematicFlipsItAndBack) {
  WeaponWorld w;
  SceneObject* b = w.create("Silencer Button");
  b->addComponent<Image>();
  auto* button = b->addComponent<Button>();
  auto* sb = w.create("Silencer")->addComponent<SilencerButtonInstance>();
  sb->Button = button;
  // Declared out here because the object is created inside the setup, where the pistol to parent
  // it to is known, and is checked after the click.
  SceneObject* can = nullptr;
  WeaponBehavior* pistol = w.give("Pistol", [&](WeaponBehavior& g) {
    // IsSuppressed says the weapon takes a suppressor, while SuppressedActive says whether it is
    // on. The button's visibility follows the first and a press changes the second.
    g.IsSuppressed = true;
    g.SupressedSound = "Quiet";
    g.FireSndBackup = "Loud";
    can = w.create("Can", &g.object());
    g.SuppressedObject = can;
  });
  WeaponBehavior* knife = w.give("Knife", [](WeaponBehavior& g) { g.meleeSwingDelay = 0.3f; });
  w.equip(pistol);
  EXPECT_EQ(w.rig.inventory->ButtonSupressed.get(), b);
  EXPECT_TRUE(b->activeSelf()) << "shown for a weapon that takes one";
  // The result is checked without a step in between, so the press must switch the flag, the sound
  // and the object at once.
  EXPECT_TRUE(button->click());
  EXPECT_EQ(sb->CurrentWeaponBehaviorComponent.get(), pistol);
  EXPECT_TRUE(pistol->SuppressedActive);
  EXPECT_EQ(pistol->fireSnd, "Quiet");
  EXPECT_TRUE(can->activeSelf());

  SceneObject* view = w.create("Cinematic View");
  auto* mover = w.create("Mover")->addComponent<MovePlayerAndCamera>();
  mover->cinematicCamera = view;
  w.step();
  // The view flips whatever state it finds, it does not force the suppressor off. From on it goes
  // off here and on again at the end, so the two calls must stay paired.
  mover->StartCinematicView();
  EXPECT_FALSE(pistol->SuppressedActive) << "entering the view flips it";
  mover->EndCinematicView();
  EXPECT_TRUE(pistol->SuppressedActive) << "and leaving flips it back";

  w.equip(knife);
  EXPECT_FALSE(b->activeSelf()) << "hidden for a weapon that takes none";
  std::string sound = knife->fireSnd;
  // The button is hidden by now, so the result of the click is not checked. What counts is that a
  // weapon without suppressor sounds keeps its own.
  button->click();
  EXPECT_EQ(knife->fireSnd, sound) << "nothing audible changes";
}

TEST(WeaponTouchButtons, TheFirstOfEachKeepsTheSlot) {
  WeaponWorld w;
  // Adds two components of one type and asks whether the static accessor still returns the first.
  // The second is created on its own object, so nothing but the order of creation separates them.
  auto firstWins = [&](auto add, auto slot) {
    auto* first = add();
    add();
    return slot() == first;
  };
  EXPECT_TRUE(firstWins([&] { return w.create("W")->addComponent<WeaponWheel>(); },
                        [] { return WeaponWheel::WeaponWheelComponent().get(); }));
  EXPECT_TRUE(firstWins([&] { return w.create("G")->addComponent<GrenadeButtonInstance>(); },
                        [] { return GrenadeButtonInstance::GrenadeButtonInstanceComponent().get(); }));
  EXPECT_TRUE(firstWins([&] { return w.create("S")->addComponent<SilencerButtonInstance>(); },
                        [] { return SilencerButtonInstance::SilencerButtonInstanceComponent().get(); }));
  EXPECT_TRUE(firstWins([&] { return w.create("Z")->addComponent<ZoomButtonInstance>(); },
                        [] { return ZoomButtonInstance::ZoomButtonInstanceComponent().get(); }));
}

}  // namespace
}  // namespace game::test
