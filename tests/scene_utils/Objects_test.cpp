// Object helpers, the head-look switch and the camera shake.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/animation/HeadLook.h"
#include "scene_utils/CameraShake.h"
#include "scene_utils/LookTargetNull.h"
#include "scene_utils/ObjectUtilities.h"

using namespace eng;
using namespace game;

namespace {

class ObjectUtils : public ::testing::Test, public test::SceneFixture {};

TEST_F(ObjectUtils, DestroyObjectsEmptiesItsList) {
  auto* d = create("Cleaner")->addComponent<DestroyObjects>();
  // A Ref turns false once its object is destroyed, so it can still be tested afterwards, when a
  // plain pointer would dangle.
  Ref<SceneObject> a(create("A")), b(create("B"));
  // The null in the middle must be skipped without keeping the entry after it from being
  // destroyed.
  d->objectsToDestroy = {a, nullptr, b};
  // Nothing calls the component here: it destroys the listed objects by itself once the scene
  // runs.
  step();
  EXPECT_TRUE(d->objectsToDestroy.empty());
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  d->DestroyObjectsInList();  // an empty list: nothing happens
  step();
  EXPECT_TRUE(d->objectsToDestroy.empty());
  EXPECT_TRUE(d->object().activeSelf());
}

TEST_F(ObjectUtils, MoveDestroyAndHideChildren) {
  auto* mover = create("Mover")->addComponent<TeleportOrMoveObject>();
  auto* box = create("Box");
  auto* spot = create("Spot");
  spot->setPositionAndRotation({1, 2, 3}, Quat::euler(0, 90, 0));
  mover->objectToMove = box;
  mover->objectTarget = spot;
  mover->MoveObject();
  // Checked without a step, so the move takes effect inside the call.
  EXPECT_EQ(box->position(), Vec3(1, 2, 3));
  EXPECT_EQ(box->rotation(), spot->rotation());

  auto* parent = create("Parent");
  create("C1", parent);
  auto* grandchild = create("G", create("C2", parent));
  parent->addComponent<DisableAllChild>();
  step();
  for (auto* c : parent->children()) EXPECT_FALSE(c->activeSelf());
  // activeSelf is the object's own flag. It stays set although the parent of this object has been
  // switched off.
  EXPECT_TRUE(grandchild->activeSelf()) << "only direct children";

  Ref<SceneObject> faller(create("Faller"));
  faller->addComponent<DestroyOnVoid>()->DestroySelf();
  step();
  EXPECT_FALSE(faller);
}

TEST_F(ObjectUtils, LayerChangerRelayersTheSubtreeAndRefusesLayersOutsideTheRange) {
  auto* root = create("Crate");
  auto* child = create("Lid", root);
  auto* changer = root->addComponent<LayerChanger>();
  step();
  // Layer 8 comes from the component itself, which applies it without being called.
  EXPECT_EQ(root->layer(), 8);
  EXPECT_EQ(child->layer(), 8);
  // The first values past each end of the valid range 0..31. Neither may change a layer, and 31
  // itself is accepted below.
  for (int bad : {-1, 32}) {
    changer->SetLayerRecursively(bad);
    EXPECT_TRUE(log().contains(format("LayerChanger on 'Crate': layer {} is outside 0..31; layers unchanged", bad),
                               LogLevel::Error));
    EXPECT_EQ(child->layer(), 8);
  }
  changer->SetLayerRecursively(31);
  EXPECT_EQ(child->layer(), 31);
}

TEST_F(ObjectUtils, LookTargetNullStopsTheHeadFollowing) {
  auto* npc = create("NPC");
  auto* look = npc->addComponent<HeadLook>();
  look->SetTarget(create("Player"));
  auto* stopper = npc->addComponent<LookTargetNull>();
  stopper->myLookComponent = look;
  stopper->StopFollowing();
  EXPECT_FALSE(look->following());
}

// ---- camera shake ----------------------------------------------------------------

class Shake : public ::testing::Test, public test::SceneFixture {
 protected:
  Shake() : SceneFixture(7, 0.05) {
    cam = create("Camera", create("Rig"));
    // Members with initializers are set before the constructor body runs, so rest is usable here.
    // The camera is a child object, so the shake is measured in local coordinates.
    cam->setLocalPosition(rest);
    shake = cam->addComponent<CameraShake>();
  }
  const Vec3 rest{0, 1.6f, 0};
  SceneObject* cam;
  CameraShake* shake;
};

TEST_F(Shake, OffsetsStayInTheLocalPlaneAndTheObjectComesBack) {
  // The caller holds no link to the camera; it finds the shake through CameraShake::Instance.
  create("Caller")->addComponent<CallCameraShakeInstance>()->CallShake();
  bool moved = false;
  for (int i = 0; i < 15; ++i) {
    step();
    Vec3 d = cam->localPosition() - rest;
    // Gathers over all the steps whether the object has moved, as a single offset may happen to be
    // zero.
    moved = moved || d.sqrMagnitude() > 0;
    EXPECT_LE(std::abs(d.x), 0.5f);
    EXPECT_LE(std::abs(d.y), 0.5f);
    EXPECT_EQ(d.z, 0);
  }
  EXPECT_TRUE(moved);
  simulate(1);
  // Compared exactly: the object must return to the saved position, with no remainder of the
  // offsets.
  EXPECT_EQ(cam->localPosition(), rest);
  EXPECT_FALSE(shake->shaking());
}

TEST_F(Shake, OverlappingShakesEndOnTheRestPosition) {
  struct Case { const char* what; float firstLength, secondStartsAfter, secondLength; };
  // In seconds, the first case has shakes ending at 1 and 1.3, the second at 2 and 0.8, and the
  // third starts shakes of 1, 1 and 0.7 together. The later shake begins while the object may be
  // displaced; taking that place as the rest position would leave it off its mark.
  for (Case c : {Case{"the later ends last", 1, 0.3f, 1}, Case{"the later ends first", 2, 0.3f, 0.5f},
                 Case{"three at once", 1, 0, 1}}) {
    shake->StartShake(c.firstLength, 0.5f);
    simulate(c.secondStartsAfter);
    shake->StartShake(c.secondLength, 0.5f);
    if (c.secondStartsAfter == 0) shake->StartShake(0.7f, 0.2f);
    simulate(0.1);
    EXPECT_NE(cam->localPosition(), rest) << c.what;
    // Longer than the last end of any case, which is 2 s. The same object goes on to the next
    // case, so it has to be at rest by then.
    simulate(3);
    EXPECT_EQ(cam->localPosition(), rest) << c.what;
  }
}

TEST_F(Shake, DeactivatingMidShakePutsTheObjectBack) {
  shake->StartShake(5, 0.5f);
  step(3);
  // The position is checked right after this, with no step, so deactivating must itself put the
  // object back.
  cam->setActive(false);
  EXPECT_EQ(cam->localPosition(), rest);
  cam->setActive(true);
  shake->StartShake(0.2f, 0.5f);  // the rest position is taken afresh
  simulate(1);
  EXPECT_EQ(cam->localPosition(), rest);
}

// Instance takes no runtime, so it is shared between tests; this one relies on no shake from an
// earlier scene still counting as the instance.
TEST(CameraShakeInstance, CallShakeWithoutACameraShakeDoesNothing) {
  test::SceneFixture f;
  f.create("Caller")->addComponent<CallCameraShakeInstance>()->CallShake();
  f.step(3);
  EXPECT_EQ(f.log().lines().size(), 0u) << f.log().dump();
}

TEST(CameraShakeInstance, TheLastCreatedIsTheInstance) {
  test::SceneFixture f;
  auto* a = f.create("A")->addComponent<CameraShake>();
  auto* b = f.create("B")->addComponent<CameraShake>();
  EXPECT_EQ(CameraShake::Instance().get(), b);
  f.rt().destroy(&b->object());
  f.step();
  // The first shake is still alive, but the instance does not fall back to it.
  EXPECT_EQ(CameraShake::Instance().get(), nullptr) << "a destroyed instance counts as none";
  (void)a;
}

}  // namespace
