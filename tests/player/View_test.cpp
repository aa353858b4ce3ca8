// The view: look and its pitch limits, recoil recovery, zoom, the
// third-person camera kept out of walls; pause, restart and teleports.
#include <gtest/gtest.h>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "platform/scene/Camera.h"
#include "platform/scene/SceneObject.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/InputControl.h"
#include "player/Ironsights.h"
#include "player/LevelLoadFade.h"
#include "player/MainMenu.h"
#include "player/MovePlayerAndCamera.h"
#include "player/PlayerCharacter.h"
#include "player/PlayerMotor.h"
#include "player/PlayerWeapons.h"
#include "player/SmoothMouseLook.h"
#include "weapons/WeaponBehavior.h"

namespace game::test {
namespace {

using namespace eng;

// The rig is built with the fade, which the restart test needs. The remaining tests leave it
// alone.
class View : public ::testing::Test, public eng::test::SceneFixture {
 protected:
  void SetUp() override {
    rig = buildRig(rt(), {.fade = true});
    step(3);
  }
  double now() { return rt().time().unscaledTime(); }
  Camera* camera() { return rig.camera->getComponent<Camera>(); }
  PlayerRig rig;
};

TEST_F(View, LookingUpAndDownStopsAtThePitchLimits) {
  rig.script->setAxis(InputAxis::LookY, now(), 0, 30);
  step(2);
  EXPECT_NEAR(rig.look->inputY, 30, 1e-3);
  EXPECT_GT(rig.camera->forward().y, 0.45f) << "positive pitch looks up";
  // Far beyond the limit on purpose: from 30 the pitch would reach -470, so it has to stop exactly
  // at minimumY.
  rig.script->setAxis(InputAxis::LookY, now(), 0, -500);
  step(2);
  EXPECT_FLOAT_EQ(rig.look->inputY, rig.look->minimumY);
  rig.script->setAxis(InputAxis::LookX, now(), 0, 90);
  step(2);
  // The body starts out facing along z, so after a quarter turn to the right its forward vector is
  // x.
  EXPECT_NEAR(rig.player->forward().x, 1, 1e-3) << "a positive yaw turns the body right";
}

TEST_F(View, RecoilKicksTheViewAndRecovers) {
  rig.look->recoilY = 6;
  step();
  // A forward y of 0.05 is a little under 3 degrees of upward pitch, so the kick has to show in
  // the camera after a single step.
  EXPECT_GT(rig.camera->forward().y, 0.05f);
  simulate(1.5);
  EXPECT_NEAR(rig.look->recoilY, 0, 0.01f);
}

TEST_F(View, ZoomNarrowsTheFieldOfViewToTheWeapons) {
  WeaponBehavior* rifle = rig.addWeapon("Rifle", true);
  rifle->zoomFOV = 40;
  // Index 1 is the rifle, since the rig has already put the hands at 0.
  rig.inventory->StartSelect(1);
  rig.script->hold(InputButton::Zoom, now(), 1.0);
  // At 0.8 s the button is still down. The next check comes at 1.8 s, 0.8 s after its release,
  // which leaves the view time to widen again.
  simulate(0.8);
  EXPECT_TRUE(rig.fps->zoomed);
  EXPECT_NEAR(camera()->fieldOfView, 40, 0.5f);
  simulate(1.0);
  EXPECT_FALSE(rig.fps->zoomed);
  EXPECT_NEAR(camera()->fieldOfView, rig.iron->defaultFov, 0.5f);
}

TEST_F(View, ThirdPersonCameraStaysOutOfWalls) {
  auto* body = rig.player->addComponent<PlayerCharacter>();
  step();
  rig.script->tap(InputButton::ViewToggle, now() + 0.01);
  simulate(0.5);
  ASSERT_TRUE(rig.cam->thirdPersonActive);
  EXPECT_GT(body->tpswitchTime, 0);
  Vec3 eye = rig.motor->eyePosition();
  // The distance with nothing behind the player, measured first to show that the camera does move
  // back when it has room.
  float free = Vec3::distance(rig.camera->position(), eye);
  EXPECT_GT(free, rig.cam->zoomDistance * 0.8f);
  // Centred at z -1.2 and 0.2 thick, the wall has its near face at z -1.1. The camera has to end
  // up between that face and the eye.
  addBox(rt(), "Wall behind", {0, 1.5f, -1.2f}, {4, 3, 0.2f});
  simulate(0.2);
  EXPECT_LT(rig.camera->position().z, eye.z);
  EXPECT_GT(rig.camera->position().z, -1.1f) << "in front of the wall";
  rig.script->tap(InputButton::ViewToggle, now() + 0.01);
  simulate(0.2);
  EXPECT_FALSE(rig.cam->thirdPersonActive);
  EXPECT_NEAR(Vec3::distance(rig.camera->position(), rig.motor->eyePosition()), 0, 0.05f);
}

TEST_F(View, PauseFreezesTimeAndResumeRestoresTheScaleItHad) {
  auto* menu = create("Menu")->addComponent<MainMenu>();
  // The menu turns itself off during these steps, before it is handed to the player.
  step(2);
  rig.fps->MainMenuComponent = menu;
  EXPECT_FALSE(menu->enabled());
  // A scale other than 1 tells restoring the old scale apart from simply setting it back to
  // normal.
  rt().time().setTimeScale(0.5f);
  rig.fps->allowBulletTime = false;  // keep the scale where the test put it
  // Input is scheduled on the unscaled clock, which does not depend on the time scale that the
  // pause sets to 0.
  rig.script->tap(InputButton::Pause, now() + 0.01);
  simulate(0.1);
  EXPECT_TRUE(rig.fps->paused);
  EXPECT_TRUE(menu->enabled());
  EXPECT_EQ(rt().time().timeScale(), 0.0f);
  menu->ResumeCustomMenu();
  step(2);
  EXPECT_FALSE(rig.fps->paused);
  EXPECT_FALSE(menu->enabled());
  EXPECT_EQ(rt().time().timeScale(), 0.5f);
}

TEST_F(View, RestartFadesToBlackAndStopsThePlayer) {
  rig.fade->ReloadScene = false;  // no scene to reload in a test
  rt().time().setTimeScale(0.4f);
  // Set by hand, like the slow time scale, so that the checks can see both being cleared. No step
  // comes between, so RestartMap has to do this within the call.
  rig.motor->inputY = 1;
  rig.fps->RestartMap();
  EXPECT_EQ(rt().time().timeScale(), 1.0f);
  EXPECT_TRUE(rig.fps->restarting);
  EXPECT_TRUE(rig.motor->cancelSprint);
  EXPECT_EQ(rig.motor->inputY, 0);
  simulate(1.3);
  EXPECT_TRUE(rig.fade->fadeOutFinished);
  EXPECT_EQ(rig.fade->color, Color4(0, 0, 0, 1));
}

TEST_F(View, TeleportsCancelTheWeaponsWork) {
  WeaponBehavior* bow = rig.addWeapon("Bow", true);
  rig.inventory->StartSelect(1);
  step();
  auto* body = rig.player->addComponent<PlayerCharacter>();
  step();
  // Puts the bow halfway through a shot by setting its state directly, so every field checked
  // below starts from a value the teleport must clear.
  bow->fireOnReleaseState = bow->pullAnimState = bow->doReleaseFire = true;
  bow->fireHoldMult = 0.7f;
  bow->gunAnglesTarget = {10, 0, 0};
  rt().time().setTimeScale(0.3f);
  SceneObject* spot = create("Spot");
  spot->setPosition({5, 0, 5});
  // A yaw of 90 degrees faces along x, which is what the player's forward vector is checked
  // against. The same object also serves as the cinematic camera.
  spot->setEulerAngles({0, 90, 0});
  auto* mover = create("Mover")->addComponent<MovePlayerAndCamera>();
  mover->playerDestination = spot;
  mover->cinematicCamera = spot;
  // The checks that follow run without a step, so the move and the weapon reset must be complete
  // when this returns.
  mover->MovePlayer();
  EXPECT_NEAR(rig.motor->feetPosition().x, 5, 1e-3);
  EXPECT_NEAR(rig.player->forward().x, 1, 1e-3);
  EXPECT_FALSE(bow->fireOnReleaseState || bow->pullAnimState || bow->doReleaseFire);
  EXPECT_EQ(bow->fireHoldMult, 0);
  EXPECT_EQ(bow->gunAnglesTarget, Vec3::zero());
  EXPECT_EQ(body->lastWeapon, 1) << "re-selected after the reset to -1";
  mover->StartCinematicView();
  EXPECT_EQ(rt().time().timeScale(), 1.0f);
  EXPECT_FALSE(rig.input->inputEnabled);
  // Time scale and input change at once, but the camera is checked only after a frame has run.
  step();
  EXPECT_EQ(rig.camera->position(), spot->position());
  mover->EndCinematicView();
  EXPECT_TRUE(rig.input->inputEnabled);
}

}  // namespace
}  // namespace game::test
