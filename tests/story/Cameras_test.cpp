// Camera switching, blends and the camera movers.
#include <gtest/gtest.h>

#include <cmath>

#include "SceneFixture.h"
#include "StoryTest.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/scene/Camera.h"
#include "platform/scene/SceneObject.h"
#include "story/CameraSteering.h"

using namespace eng;
using namespace game;

namespace {

class Cameras : public ::testing::Test, public test::SceneFixture {
 protected:
  Cameras() : SceneFixture(1, 0.02) {
    main = create("Main Camera");
    main->setTag("MainCamera");
    main->addComponent<Camera>();
    brain = main->addComponent<CameraBrain>();
    manager = create("Cameras")->addComponent<CameraManager>();
    for (int i = 0; i < 3; ++i) {
      auto* o = create("Cam" + std::to_string(i));
      // The cameras stand at x = 0, 10 and 20 with fields of view 40, 50 and 60, so the main
      // camera's x and lens tell which of them it shows, or how far a blend between two has come.
      o->setPosition({float(i) * 10, 0, 0});
      auto* v = o->addComponent<VirtualCamera>();
      v->fieldOfView = 40 + 10 * float(i);
      cams.push_back(v);
      manager->cameras.push_back(v);
    }
    blends = create("Blends")->addComponent<CameraBlendController>();
  }
  std::vector<int> priorities() const {
    // Listed in the fixture's own order, which stays as it is even when a test changes the
    // manager's list.
    std::vector<int> p;
    for (auto* c : cams) p.push_back(c->priority);
    return p;
  }
  SceneObject* main;
  CameraBrain* brain;
  CameraManager* manager;
  CameraBlendController* blends;
  std::vector<VirtualCamera*> cams;
};

TEST_F(Cameras, SwitchingByIndexAndName) {
  // Activating gives the chosen camera priority 1 and the others 0.
  manager->ActivateCameraByIndex(2);
  EXPECT_EQ(priorities(), (std::vector<int>{0, 0, 1}));
  // One past the end and one below the start, the two nearest invalid indices.
  manager->ActivateCameraByIndex(3);
  manager->ActivateCameraByIndex(-1);
  EXPECT_EQ(log().count("Índice de câmera inválido!"), 2);
  manager->ActivateCameraByName("Nowhere");
  EXPECT_TRUE(log().contains("Câmera não encontrada: Nowhere", LogLevel::Warning));
  EXPECT_EQ(priorities(), (std::vector<int>{0, 0, 1})) << "bad requests change nothing";

  cams[1]->object().setName("Cam0");  // two cameras of one name: the first in the list wins
  manager->ActivateCameraByName("Cam0");
  EXPECT_EQ(priorities(), (std::vector<int>{1, 0, 0}));
  manager->cameras.insert(manager->cameras.begin(), Ref<VirtualCamera>());  // unset entries are passed over
  // An unset entry is passed over but keeps its place in the count. With one put in front, index 2
  // is the second real camera, hence {0, 1, 0}.
  manager->ActivateCameraByIndex(2);
  EXPECT_EQ(priorities(), (std::vector<int>{0, 1, 0}));
}

TEST_F(Cameras, HighestPriorityIsLiveAndTiesGoToTheLatestRaised) {
  // With cuts, one step is enough for the main camera to arrive, so its position can be checked at
  // once.
  blends->SetCut();
  step();
  manager->ActivateCameraByIndex(1);
  step();
  EXPECT_EQ(brain->liveCamera(), cams[1]);
  EXPECT_NEAR(main->position().x, 10, 1e-4) << "a cut puts the main camera there at once";
  EXPECT_NEAR(main->getComponent<Camera>()->fieldOfView, 50, 1e-4);
  // Cameras 1 and 2 now both have priority 1, and the one raised last wins. Switching it off below
  // hands the view back to the other without a new activation.
  cams[2]->setPriority(1);
  step();
  EXPECT_EQ(brain->liveCamera(), cams[2]);
  cams[2]->object().setActive(false);
  step();
  EXPECT_EQ(brain->liveCamera(), cams[1]);
}

TEST_F(Cameras, EaseInOutBlendTakesItsDurationAndCanBeInterrupted) {
  main->setPosition({0, 0, -20});
  manager->ActivateCameraByIndex(0);
  step();  // scene start: a cut to the first live camera
  EXPECT_NEAR(main->position().x, 0, 1e-4);
  // The style is set before the switch, as the blend that starts in the next step has to use it.
  blends->SetEaseInOut(2);
  manager->ActivateCameraByIndex(1);
  step();
  EXPECT_NEAR(main->position().x, 0, 1e-3) << "the blend starts from the old view";
  simulate(1.0);
  // The easing curve is symmetrical, so half the time gives half the way from 0 to 10.
  EXPECT_NEAR(main->position().x, 5, 0.3) << "half-way at half the time";
  EXPECT_TRUE(brain->blending());
  // Interrupted mid-blend: the new blend starts from where the view is.
  Vec3 mid = main->position();
  blends->SetLinear(1);
  manager->ActivateCameraByIndex(2);
  step();
  // A blend that started from a camera's pose, not from the present view, would make the picture
  // jump here.
  EXPECT_LT(Vec3::distance(main->position(), mid), 0.05f);
  simulate(0.5);
  // Linear over 1 s, so after half of it the view is midway between where it was interrupted and x
  // = 20; from 5 that is 12.5.
  EXPECT_NEAR(main->position().x, (mid.x + 20) / 2, 0.3);
  simulate(0.6);
  EXPECT_FALSE(brain->blending());
  EXPECT_NEAR(main->position().x, 20, 1e-3);
}

TEST_F(Cameras, PairTableOverridesTheDefaultUntilSetCustomDropsIt) {
  CameraPairBlend pair;
  pair.from = "Cam0";
  pair.to = "Cam1";
  // The pair holds for one direction: going back from Cam1 to Cam0 is not in the table and takes
  // the default.
  pair.blend = {CameraBlendStyle::Cut, 0, {}};
  brain->customBlends.push_back(pair);
  blends->SetEaseInOut(3);
  EXPECT_EQ(brain->blendFor(cams[0], cams[1]).style, CameraBlendStyle::Cut) << "the table still rules its pair";
  EXPECT_EQ(brain->blendFor(cams[1], cams[0]).style, CameraBlendStyle::EaseInOut);
  EXPECT_FLOAT_EQ(brain->blendFor(cams[1], cams[0]).duration, 3);
  // A curve that stays low until late. At half the time its weight is below 0.1 where a linear
  // blend would have 0.5, so a custom style that ignored the curve would be caught.
  Curve late{{{0, 0}, {0.8f, 0.1f}, {1, 1}}};
  blends->SetCustom(late, 1);
  // Emptying the table matters because its entry for this pair would otherwise still win over the
  // new default.
  EXPECT_TRUE(brain->customBlends.empty());
  CameraBlend b = brain->blendFor(cams[0], cams[1]);
  EXPECT_EQ(b.style, CameraBlendStyle::Custom);
  EXPECT_NEAR(b.weight(0.5f), late.evaluate(0.5f), 1e-6);
  EXPECT_LT(b.weight(0.5f), 0.1f);
}

TEST_F(Cameras, LeavingTheVirtualCamerasBlendsBackToTheRigAndLetsGo) {
  main->setPosition({0, 2, -5});
  step();
  // Before any camera was live the rig's view is left alone (a brain must
  // not take a blend for under way before its first switch).
  main->setPosition({0, 2, -4});
  step();
  EXPECT_FALSE(brain->driving());
  EXPECT_LT(Vec3::distance(main->position(), {0, 2, -4}), 1e-4f);
  main->setPosition({0, 2, -5});
  // What rides on the main camera (a first-person weapon) is shown only
  // while the camera shows the rig's own view.
  SceneObject* gun = create("Gun");
  gun->setParent(main, false);
  Camera* cam = main->getComponent<Camera>();
  EXPECT_TRUE(cam->shows(*gun));
  blends->SetLinear(1);
  manager->ActivateCameraByIndex(1);
  step();
  EXPECT_FALSE(cam->shows(*gun)) << "from the blend's first frame";
  EXPECT_TRUE(cam->shows(cams[0]->object())) << "the rest of the world is";
  simulate(1.2);
  EXPECT_NEAR(main->position().x, 10, 1e-3);
  // With no virtual camera left, the brain blends to the rig's own pose: from x = 10 to 0 in 1 s,
  // so 5 after half of it.
  for (auto* c : cams) c->object().setActive(false);
  simulate(0.5);
  EXPECT_NEAR(main->position().x, 5, 0.3) << "half-way back to the camera's own pose";
  simulate(0.7);
  EXPECT_FALSE(brain->driving());
  EXPECT_LT(Vec3::distance(main->position(), {0, 2, -5}), 1e-3f);
  // Camera 1 had set the lens to 50, so the rig's own value must have been kept aside during the
  // drive.
  EXPECT_NEAR(main->getComponent<Camera>()->fieldOfView, 60, 1e-4) << "its own field of view is back";
  EXPECT_TRUE(cam->shows(*gun)) << "and what it carries";
}

TEST_F(Cameras, BlendControllerWithoutABrainLogsAndSkips) {
  // The controller looks for the brain by way of the main camera tag. The brain still exists, but
  // without the tag it is not found.
  main->setTag("Untagged");
  blends->SetEaseInOut(2);
  EXPECT_TRUE(test::logHas(log(), "no blend controller on the main camera"));
}

TEST_F(Cameras, CamSystemLoopsTenMetreLegsAtTwoMetresPerSecond) {
  auto* dolly = create("Dolly");
  auto* cs = dolly->addComponent<CamSystem>();
  auto* a = create("A");
  auto* b = create("B");
  b->setPosition({10, 0, 0});
  cs->waypoints = {a, b};
  double passedA = -1, reachedB = -1;
  // The time limit ends the loop if the dolly gets stuck; the time of arrival then stays -1 and
  // the check below fails.
  while (rt().time().now() < 8 && reachedB < 0) {
    step();
    // The index turning to 1 marks leaving A, and turning back to 0 marks reaching B. Timing
    // between the two leaves out the start-up frames: 10 m at 2 m/s is 5 s.
    if (passedA < 0 && cs->currentWaypointIndex() == 1) passedA = rt().time().now();
    if (passedA >= 0 && cs->currentWaypointIndex() == 0) reachedB = rt().time().now();
  }
  EXPECT_NEAR(reachedB - passedA, 5, 0.06);
  simulate(1);
  EXPECT_LT(dolly->position().x, 9) << "heads back to the first";
}

TEST_F(Cameras, CopyMovementCopiesTheDisplacementAndHoldsAtTimeScaleZero) {
  auto* car = create("Car");
  auto* cam = create("Follow Cam");
  cam->setPosition({0, 5, -10});
  auto* cm = cam->addComponent<CopyMovement>();
  cm->target = car;
  // A first step lets the component take the car's starting position before any movement is
  // measured.
  step();
  for (int i = 0; i < 5; ++i) {
    car->translate({1, 0, 0});
    step();
  }
  EXPECT_NEAR(cam->position().x, 5, 1e-4);
  // One metre per frame of 0.02 s is 50 m/s.
  EXPECT_NEAR(cm->velocity().x, 50, 1e-2);
  rt().time().setTimeScale(0);
  // A frame with no elapsed time would mean dividing the displacement by zero. The 3 m are also
  // not made up later: the camera stays at 5 and does not go to 8.
  car->translate({3, 0, 0});
  step();
  rt().time().setTimeScale(1);
  step();
  EXPECT_NEAR(cam->position().x, 5, 1e-4) << "the displacement of a frame without time is dropped";
  EXPECT_TRUE(std::isfinite(cm->velocity().x));
}

TEST_F(Cameras, CameraWaypointCollectsItsChildrenInOrder) {
  auto* loop = create("Loop");
  auto* cw = loop->addComponent<CameraWaypoint>();
  // An entry put in beforehand shows that collecting replaces the list: two children give two
  // entries, not three.
  cw->wayPoints.push_back(loop);
  auto* p1 = create("P1", loop);
  auto* p2 = create("P2", loop);
  step();
  ASSERT_EQ(cw->wayPoints.size(), 2u);
  EXPECT_EQ(cw->wayPoints[0].get(), p1);
  EXPECT_EQ(cw->wayPoints[1].get(), p2);
}

}  // namespace
