// Ammunition and health pickups answering "PickUpItem".
#include <gtest/gtest.h>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "platform/scene/SceneObject.h"
#include "player/FPSPlayer.h"
#include "player/Pickups.h"
#include "player/PlayerWeapons.h"
#include "player/Projectiles.h"
#include "player/WeaponEffects.h"
#include "weapons/WeaponBehavior.h"

namespace game::test {
namespace {

using namespace eng;

// Drives ammunition and health pickups by sending "PickUpItem" with the player as its value, then
// checks the weapons, the hit points, the recorded sounds and whether the pickup object is still
// there. SetUp builds the rig first and then adds a rifle capped at 100 rounds, which becomes
// weapon number 1. Tests hold a pickup's object through a Ref, which turns false once the object
// is gone, and read the outcome one frame after use().
class Pickups : public ::testing::Test, public eng::test::SceneFixture {
 protected:
  void SetUp() override {
    rig = buildRig(rt());
    rifle = rig.addWeapon("Rifle", true);
    rifle->maxAmmo = 100;
    step(2);
  }
  AmmoPickup* ammoPickup(int weaponNumber, int amount) {
    SceneObject* o = create("Ammo Box");
    auto* p = o->addComponent<AmmoPickup>();
    p->weaponNumber = weaponNumber;
    p->ammoToAdd = amount;
    p->pickupSound = "ammo_taken";
    p->fullSound = "ammo_full";
    return p;
  }
  HealthPickup* healthPickup() {
    SceneObject* o = create("Medkit");
    auto* p = o->addComponent<HealthPickup>();
    p->pickupSound = "health_taken";
    p->fullSound = "health_full";
    return p;
  }
  // A used-up pickup is gone when this returns, so callers must not touch the raw pointer
  // afterwards.
  void use(SceneComponent* pickup) {
    pickup->object().sendMessageUpwards("PickUpItem", Value::fromObject(rig.player));
    step();
  }
  PlayerRig rig;
  WeaponBehavior* rifle = nullptr;
};

TEST_F(Pickups, AmmunitionFillsUpToTheCapAndIsUsedUp) {
  rifle->ammo = 90;
  auto* p = ammoPickup(1, 30);
  Ref<SceneObject> box = &p->object();
  use(p);
  // 90 + 30 would be 120; the cap cuts it to 100, and the box goes although 20 rounds found no
  // room.
  EXPECT_EQ(rifle->ammo, 100);
  EXPECT_FALSE(box) << "used up";
  EXPECT_EQ(rig.sounds->count("ammo_taken"), 1);
  ASSERT_EQ(rig.sounds->played.size(), 1u);
  EXPECT_FLOAT_EQ(rig.sounds->played[0].volume, 0.75f);
  EXPECT_FLOAT_EQ(rig.sounds->played[0].spatialBlend, 1);
}

TEST_F(Pickups, AmmunitionForAFullWeaponStays) {
  rifle->ammo = 100;
  auto* p = ammoPickup(1, 30);
  Ref<SceneObject> box = &p->object();
  use(p);
  EXPECT_EQ(rifle->ammo, 100);
  EXPECT_TRUE(box);
  EXPECT_EQ(rig.sounds->count("ammo_full"), 1);
  EXPECT_EQ(rig.sounds->count("ammo_taken"), 0);
}

TEST_F(Pickups, AmmunitionForAWeaponThatDoesNotExistIsLoggedAndStays) {
  // The rifle, number 1, is the only weapon added here, so 7 matches nothing.
  auto* p = ammoPickup(7, 30);
  Ref<SceneObject> box = &p->object();
  use(p);
  EXPECT_TRUE(box);
  EXPECT_TRUE(logHas(log(), "has no weapon number 7", LogLevel::Warning));
}

TEST_F(Pickups, GrenadesPickedUpAreCarriedAndDrawn) {
  WeaponBehavior* grenades = rig.addWeapon("Grenades", false);
  grenades->doReload = false;
  grenades->ammo = 0;
  grenades->maxAmmo = 5;
  auto* p = ammoPickup(2, 2);
  use(p);
  // The pickup also selects the grenades, and the switch gets a little time before currentWeapon
  // is read.
  simulate(0.1);
  EXPECT_TRUE(grenades->haveWeapon);
  EXPECT_EQ(grenades->ammo, 2);
  EXPECT_EQ(rig.inventory->currentWeapon, 2);
}

TEST_F(Pickups, SharedReserveFollowsTheFedWeapon) {
  WeaponBehavior* carbine = rig.addWeapon("Carbine", true);
  carbine->SharedAmmo = true;
  // The carbine, slot 2, shares the reserve of slot 1, the rifle. Feeding the rifle 10 + 20 must
  // therefore show as 30 on the carbine too.
  carbine->WeaponIndexIfShared = 1;
  rig.inventory->StartSelect(2);
  simulate(0.1);
  rifle->ammo = 10;
  use(ammoPickup(1, 20));
  EXPECT_EQ(carbine->ammo, 30);
}

TEST_F(Pickups, UsingUpAPickupFreesWhatIsStuckInIt) {
  rifle->ammo = 0;
  auto* p = ammoPickup(1, 5);
  // Mark and arrow are children of the box. Their pointers are read after use(), which works
  // because the pickup detaches both before it goes.
  SceneObject* mark = create("Mark", &p->object());
  mark->addComponent<ImpactMark>();
  SceneObject* arrowObj = create("Arrow", &p->object());
  auto* arrow = arrowObj->addComponent<ArrowObject>();
  arrow->stuck = true;
  use(p);
  EXPECT_EQ(mark->parent(), nullptr);
  EXPECT_FALSE(mark->activeSelf());
  EXPECT_EQ(arrowObj->parent(), nullptr);
  EXPECT_TRUE(arrowObj->compareTag("Usable"));
  EXPECT_TRUE(arrow->falling);
}

TEST_F(Pickups, HealthHealsUpToTheMaximumAndIsUsedUp) {
  // A null sound means that nothing at all may play: 0.5 hit points count as dead, so the kit
  // neither heals nor answers.
  struct Case {
    const char* name;
    float hp;
    float expectedHp;
    bool usedUp;
    const char* sound;
  } cases[] = {
      {"hurt", 90, 100, true, "health_taken"},
      {"healthy", 100, 100, false, "health_full"},
      {"dead", 0.5f, 0.5f, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one rig, so the record is emptied to count this row's sounds alone.
    rig.sounds->played.clear();
    rig.fps->hitPoints = c.hp;
    auto* p = healthPickup();
    Ref<SceneObject> kit = &p->object();
    use(p);
    EXPECT_FLOAT_EQ(rig.fps->hitPoints, c.expectedHp);
    EXPECT_EQ(!kit, c.usedUp);
    if (c.sound) EXPECT_EQ(rig.sounds->count(c.sound), 1);
    else EXPECT_TRUE(rig.sounds->played.empty());
    if (kit) rt().destroy(kit.get());
  }
}

}  // namespace
}  // namespace game::test
