// The weapon buttons that follow whether the player holds a weapon.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/scene/Camera.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/HeldWeaponPublisher.h"
#include "player/PlayerWeapons.h"
#include "ui/ListButtonInstance.h"

using namespace eng;
using game::ListButtonInstance;

namespace {

// Just the links the buttons follow: main camera -> CameraControl -> player
// -> FPSPlayer -> inventory. The player's own roles stay asleep (inactive
// objects, a disabled camera rig) so the test sees only the buttons.
class WeaponButtons : public ::testing::Test, public test::SceneFixture {
 protected:
  WeaponButtons() {
    // The asleep player would publish this in its awake.
    game::HeldWeaponPublisher::install(rt());
    auto* player = create("Player");
    // Deactivated before the component is added, so that the component never wakes up. The weapons
    // object below follows the same order.
    player->setActive(false);
    auto* weapons = create("Weapons");
    weapons->setActive(false);
    inventory = weapons->addComponent<game::PlayerWeapons>();
    player->addComponent<game::FPSPlayer>()->PlayerWeaponsComponent = inventory;
    auto* cam = create("Main Camera");
    // The tag and the Camera together make this the main camera, the start of the chain by which
    // the buttons find the inventory.
    cam->setTag("MainCamera");
    cam->addComponent<Camera>();
    auto* rig = cam->addComponent<game::CameraControl>();
    rig->setEnabled(false);
    rig->playerObj = player;
    rig->weaponObj = weapons;
    for (const char* n : {"Fire", "Reload", "Aim"}) buttons.push_back(create(n));
  }
  // Every call creates another instance over the same three buttons. The object is active, so the
  // component is enabled as it is added, before its button list is filled.
  ListButtonInstance* list() {
    auto* l = create("Weapon Buttons")->addComponent<ListButtonInstance>();
    for (auto* b : buttons) l->Buttons.push_back(b);
    l->Buttons.push_back(nullptr);  // an unset entry is passed over
    return l;
  }
  // One digit per button in the order Fire, Reload, Aim: "111" when all are active, "000" when
  // none is.
  std::string shown() {
    std::string s;
    for (auto* b : buttons) s += b->activeSelf() ? '1' : '0';
    return s;
  }
  game::PlayerWeapons* inventory;
  std::vector<SceneObject*> buttons;
};

TEST_F(WeaponButtons, WeaponThreeShowsThemAndWeaponZeroHidesThem) {
  ListButtonInstance* l = list();
  EXPECT_EQ(l->PlayerWeaponsComponent.get(), inventory) << "found through the main camera when enabled";
  EXPECT_EQ(ListButtonInstance::ListButtonInstanceComponent().get(), l);
  struct Case { int weapon; const char* expected; };
  // The buttons start out active, so the first case alone would pass even if nothing happened.
  // Only weapon 3 after weapon 0 proves that hidden buttons come back.
  for (Case c : {Case{3, "111"}, Case{0, "000"}, Case{3, "111"}}) {
    inventory->currentWeapon = c.weapon;
    l->CheckListButtonInstance();
    EXPECT_EQ(shown(), c.expected) << "weapon " << c.weapon;
  }
}

TEST_F(WeaponButtons, TheInventoryRefreshesThemOnAWeaponChange) {
  list();
  inventory->currentWeapon = 3;
  inventory->CheckListButtons();
  EXPECT_EQ(shown(), "111");
  inventory->currentWeapon = 0;
  // A whole frame passes with weapon 0 in hand, so a component that polled the inventory would
  // have hidden the buttons by now.
  step();
  EXPECT_EQ(shown(), "111") << "the buttons wait to be told";
  inventory->CheckListButtons();
  EXPECT_EQ(shown(), "000");
}

TEST_F(WeaponButtons, TheFirstInstanceStaysRegistered) {
  ListButtonInstance* first = list();
  // The second instance is enabled while the first is still alive, and it must not take over the
  // registration.
  list();
  EXPECT_EQ(ListButtonInstance::ListButtonInstanceComponent().get(), first);
}

TEST(WeaponButtonsWithoutPlayer, AreLeftAloneWithOneWarning) {
  // A bare scene with neither camera nor inventory, so the lookup has nothing to find.
  test::SceneFixture f;
  auto* button = f.create("Fire");
  auto* l = f.create("Weapon Buttons")->addComponent<ListButtonInstance>();
  l->Buttons = {button};
  l->CheckListButtonInstance();
  // The second call fails the lookup again, yet the log must still hold a single warning.
  l->CheckListButtonInstance();
  EXPECT_TRUE(button->activeSelf());
  EXPECT_EQ(f.log().count("ListButtonInstance on 'Weapon Buttons': no player inventory found; the buttons stay as they are"), 1);
}

}  // namespace
