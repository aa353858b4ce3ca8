// The inventory's selection routine, cycling and dropping, and the pools.
#include <gtest/gtest.h>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "platform/scene/SceneObject.h"
#include "player/FPSPlayer.h"
#include "player/ObjectPool.h"
#include "player/PlayerWeapons.h"
#include "weapons/WeaponBehavior.h"

namespace game::test {
namespace {

using namespace eng;

// The inventory indices used by the tests follow from the order here: the rig's hands are 0, then
// pistol 1, rifle 2 and shotgun 3. The rifle is in the list but not carried, which is what the
// skipping tests rely on.
class Inventory : public ::testing::Test, public eng::test::SceneFixture {
 protected:
  void SetUp() override {
    rig = buildRig(rt());
    pistol = rig.addWeapon("Pistol", true);
    rifle = rig.addWeapon("Rifle", false);
    shotgun = rig.addWeapon("Shotgun", true);
    step(2);
  }
  // Selection runs over several frames, so it is given a second to finish lowering the old weapon
  // and raising the new one.
  void select(int index) {
    rig.inventory->StartSelect(index);
    simulate(1.0);
  }
  PlayerRig rig;
  WeaponBehavior *pistol = nullptr, *rifle = nullptr, *shotgun = nullptr;
};

TEST_F(Inventory, TheFirstWeaponIsInHandAndNumbered) {
  EXPECT_EQ(rig.inventory->currentWeapon, 0);
  EXPECT_EQ(rig.fps->WeaponBehaviorComponent.get(), rig.hands);
  EXPECT_TRUE(rig.hands->object().activeSelf());
  EXPECT_FALSE(pistol->object().activeSelf());
  EXPECT_EQ(shotgun->weaponNumber, 3);
}

TEST_F(Inventory, NoReadyDelayInTheFirstTwoSecondsOfALevel) {
  // Only a few steps have passed since the level began, so the switch is complete after a single
  // step and stamps no delay.
  rig.inventory->StartSelect(1);
  step();
  EXPECT_EQ(rig.inventory->currentWeapon, 1);
  EXPECT_FALSE(rig.inventory->switching);
  EXPECT_FLOAT_EQ(pistol->readyTimeAmt, 0);
}

TEST_F(Inventory, LaterSelectionsLowerRaiseAndStampTheReadyDelay) {
  // Moves past the level's first two seconds; before that the switch would be immediate and there
  // would be no lowering to see.
  simulate(2.1);
  rig.inventory->StartSelect(3);
  step();
  EXPECT_TRUE(rig.inventory->switching);
  EXPECT_EQ(rig.inventory->currentWeapon, 0) << "the old weapon is still being lowered";
  simulate(1.0);
  EXPECT_FALSE(rig.inventory->switching);
  EXPECT_EQ(rig.inventory->currentWeapon, 3);
  EXPECT_TRUE(shotgun->object().activeSelf());
  EXPECT_FALSE(rig.hands->object().activeSelf());
  EXPECT_FLOAT_EQ(shotgun->readyTimeAmt, shotgun->readyTime);
  EXPECT_GT(shotgun->startTime, 2.0f);
}

TEST_F(Inventory, OutOfRangeAndNotCarriedSelectionsAreLoggedAndSkipped) {
  // There are four weapons, 0 to 3, so 4 is the first number past the end. Each bad number logs
  // one message, three in total.
  for (int bad : {-1, 4, 99}) {
    SCOPED_TRACE(bad);
    rig.inventory->StartSelect(bad);
    step();
    EXPECT_EQ(rig.inventory->currentWeapon, 0);
  }
  EXPECT_EQ(logCount(log(), "PlayerWeapons has no weapon number"), 3);
  // The number is valid here, so the refusal has its own message and the count above is not
  // affected.
  select(2);  // the rifle is not carried
  EXPECT_EQ(rig.inventory->currentWeapon, 0);
  EXPECT_TRUE((logCount(log(), "does not carry weapon number 2") > 0));
}

TEST_F(Inventory, CyclingSkipsWeaponsNotCarriedOrLeftOutOfTheCycle) {
  simulate(2.1);
  rig.inventory->CycleWeapon(1);
  simulate(1);
  EXPECT_EQ(rig.inventory->currentWeapon, 1);
  rig.inventory->CycleWeapon(1);
  simulate(1);
  EXPECT_EQ(rig.inventory->currentWeapon, 3) << "the rifle is not carried";
  // The hands are still carried but no longer take part in cycling. From 3 the cycle wraps to 0,
  // passes over the hands and stops at the pistol, 1.
  rig.hands->cycleSelect = false;
  rig.inventory->CycleWeapon(1);
  simulate(1);
  EXPECT_EQ(rig.inventory->currentWeapon, 1) << "wraps past the hands";
}

TEST_F(Inventory, DroppingGivesTheWeaponUp) {
  select(3);
  rig.inventory->DropCurrentWeapon();
  simulate(1);
  EXPECT_FALSE(shotgun->haveWeapon);
  // After the drop the pistol is in hand: neither the uncarried rifle nor the bare hands are
  // chosen.
  EXPECT_EQ(rig.inventory->currentWeapon, 1);
  select(0);
  rig.inventory->DropCurrentWeapon();  // the hands stay
  EXPECT_TRUE(rig.hands->haveWeapon);
}

TEST(ObjectPools, SpawnReuseTheOldestAndRepair) {
  eng::test::SceneFixture f;
  SceneObject* pattern = f.create("Shell");
  SceneObject* poolObj = f.create("Pool");
  auto* pool = poolObj->addComponent<ObjectPool>();
  // The two lists are matched by index. The first entry has no pattern but still takes up index 0,
  // so the shells are pool 1, with two objects.
  pool->poolObjects = {nullptr, pattern};
  pool->poolSizes = {1, 2};
  f.step();
  ASSERT_EQ(ObjectPool::instance(), pool);
  EXPECT_FALSE(pattern->activeSelf());
  SceneObject* a = pool->SpawnPooledObj(1, {1, 0, 0}, Quat::identity());
  SceneObject* b = pool->SpawnPooledObj(1, {2, 0, 0}, Quat::identity());
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_TRUE(a->activeSelf());
  EXPECT_EQ(b->position(), Vec3(2, 0, 0));
  // Both shells are out, so the third request moves the first one handed out instead of growing
  // the pool.
  SceneObject* c = pool->SpawnPooledObj(1, {3, 0, 0}, Quat::identity());
  EXPECT_EQ(c, a) << "all out: the oldest comes back";
  EXPECT_EQ(pool->SpawnPooledObj(5, {}, Quat::identity()), nullptr);
  EXPECT_TRUE(logHas(f.log(), "ObjectPool has no pool 5", LogLevel::Error));

  // Destroys a pooled object behind the pool's back. The pool counts only live objects, and
  // RepairPool fills the gap back up to its size of 2.
  f.rt().destroy(b);
  f.step();
  EXPECT_EQ(pool->aliveCount(1), 1);
  pool->RepairPool(1);
  EXPECT_EQ(pool->aliveCount(1), 2);
}

}  // namespace
}  // namespace game::test
