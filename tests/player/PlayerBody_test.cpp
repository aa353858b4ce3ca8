// The player's visible body: renderer modes by view and quality level,
// the first-person body copy, placement, prone transitions, turning in
// place, forward speed, reactions; the arms: states after a switch,
// reloads, the bow's arrow, third-person muzzle permission, weapon models
// hidden at death and back after a revive.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "platform/animation/SkinnedModel.h"
#include "platform/device/QualitySettings.h"
#include "platform/render/Renderer.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/SceneObject.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/Ironsights.h"
#include "player/PlayerCharacter.h"
#include "player/PlayerMotor.h"
#include "player/PlayerWeapons.h"
#include "player/SmoothMouseLook.h"
#include "player/ThirdPersonWeapons.h"
#include "weapons/WeaponBehavior.h"

namespace game::test {
namespace {

using namespace eng;

// The rig with a body beside it: hands (0), a rifle (1), a pistol (2) and
// a bow (3), each but the hands with a third-person model. The motor and
// the look are switched off so a test sets their state by hand.
class PlayerBody : public ::testing::Test, public eng::test::SceneFixture {
 protected:
  void SetUp() override { build(); }
  // A negative level leaves the quality setting alone; any other is set before the rig and the
  // body exist, so that they start under it. The order of the addWeapon calls gives the slots, and
  // the model lists in addBody have to follow the same numbering.
  void build(int qualityLevel = -1, bool withBody = true) {
    if (qualityLevel >= 0) QualitySettings::of(rt()).setPlayerQualityLevel(qualityLevel);
    rig = buildRig(rt());
    rifle = rig.addWeapon("Rifle", true);
    rifle->tpWeaponAnimType = 5;
    pistol = rig.addWeapon("Pistol", true);
    pistol->tpWeaponAnimType = 3;
    bow = rig.addWeapon("Bow", true);
    bow->tpWeaponAnimType = 6;
    // The rifle is in hand when a test begins; tests that never call select() rely on it.
    rig.inventory->firstWeapon = 1;
    if (withBody) addBody();
    step(2);
    rig.motor->setEnabled(false);
    rig.look->setEnabled(false);
    // With the motor disabled nothing here updates this flag, so it is set by hand after the two
    // steps.
    rig.motor->grounded = true;
    frames(30);  // past the first weapon's switch pose
  }
  // Builds the body from the inside out: animation and skin, then the weapon models and their
  // lists, and PlayerCharacter last, when everything it works with is in place. Calling it again
  // overwrites the fixture's pointers, so a test that wants a fresh body destroys the old one
  // first.
  void addBody(int extraEntries = 0) {
    bodyObj = create("Player Body");
    anim = bodyObj->addComponent<AnimParams>();
    skin = bodyObj->addComponent<SkinnedModel>();
    skin->model = "player_body";
    skin->awake();  // binds now that it knows its model
    SceneObject* list = create("Weapon Models", bodyObj);
    auto* tw = list->addComponent<ThirdPersonWeapons>();
    auto model = [&](const std::string& name) {
      SceneObject* o = create(name, list);
      o->addComponent<Renderer>();
      create("Muzzle", o);
      create("Smoke", o);
      return o;
    };
    rifleModel = model("Rifle Model");
    pistolModel = model("Pistol Model");
    pistolModel->addComponent<AnimParams>();
    arrowModel = model("Arrow Model");
    bowModel = model("Bow Model");
    // The index in these lists is the inventory slot, with null for the bare hands in slot 0. Slot
    // 3 uses two lists: the arrow goes with the right-hand models, the bow with those for the left
    // hand.
    tw->weaponObjects = {nullptr, rifleModel, pistolModel, arrowModel};
    tw->weaponObjects2 = {nullptr, nullptr, nullptr, bowModel};
    tw->muzzleSmokePositions = {nullptr, rifleModel->find("Smoke"), pistolModel->find("Smoke"), nullptr};
    // Spare entries lengthen this list alone, so they lie at index 4 and above, past the last
    // weapon in the inventory.
    for (int i = 0; i < extraEntries; ++i) tw->weaponObjects.emplace_back(model("Spare Model " + std::to_string(i)));
    tw->BuildModels();
    body = bodyObj->addComponent<PlayerCharacter>();
  }
  double now() { return rt().time().time(); }
  // Writes the fixture's zoomed flag into the player before every step. A test aims by setting
  // that flag; a value put straight into rig.fps->zoomed would be overwritten on the next frame.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      rig.fps->zoomed = zoomed;
      step();
    }
  }
  // Counts game time and stops on the first frame at or past the end, so it can overrun by up to
  // one frame. Checks close to a time limit need a margin for that.
  void seconds(double s) {
    double end = now() + s;
    while (now() < end) frames(1);
  }
  // The extra frame lets the body react to the new view before the caller reads anything.
  void thirdPerson(bool on) {
    rig.cam->thirdPersonActive = on;
    frames(1);
  }
  // A second is well past the switch pose, which gives way to other arm states about 0.3 s after
  // the switch.
  void select(int slot) {
    rig.inventory->StartSelect(slot);
    seconds(1.0);
  }
  PlayerRig rig;
  WeaponBehavior *rifle = nullptr, *pistol = nullptr, *bow = nullptr;
  SceneObject *bodyObj = nullptr, *rifleModel = nullptr, *pistolModel = nullptr, *arrowModel = nullptr,
              *bowModel = nullptr;
  AnimParams* anim = nullptr;
  SkinnedModel* skin = nullptr;
  PlayerCharacter* body = nullptr;
  bool zoomed = false;
};

// ---- the two models ---------------------------------------------------------------------

TEST_F(PlayerBody, TheFirstPersonBodyIsACopyWithoutThePlayerBodyItself) {
  ASSERT_TRUE(body->fpBodyObj);
  SceneObject* fp = body->fpBodyObj.get();
  // Several frames pass so that the animation has had the chance to write the bones again before
  // their scale is checked.
  frames(5);
  EXPECT_EQ(fp->getComponent<PlayerCharacter>(), nullptr) << "the copy lost its PlayerCharacter";
  int bodies = 0;
  // The copy's name also begins with "Player Body" and it has no parent either, so the prefix test
  // on root objects counts both. A copy that still carried a PlayerCharacter could make a further
  // copy, and the count would exceed 2.
  for (auto* o : rt().allObjects())
    if (o->name().find("Player Body") == 0 && !o->parent()) ++bodies;
  EXPECT_EQ(bodies, 2) << "one model and one copy, never a copy of the copy";
  EXPECT_EQ(fp->find("Weapon Models"), nullptr) << "the copy holds no weapon models";
  auto* fpSkin = fp->getComponent<SkinnedModel>();
  ASSERT_TRUE(fpSkin && fpSkin->bone("Head"));
  // The tolerance is a hundredth of the shrunken scale, so a bone that the animation had set back
  // to 1 fails clearly.
  for (const char* b : {"Head", "UpperArm_L", "UpperArm_R"})
    EXPECT_NEAR(fpSkin->bone(b)->localScale().x, 0.0001f, 1e-6f) << b << " stays shrunk after the animation";
  EXPECT_EQ(fpSkin->shadowCasting, ShadowCasting::Off);
  EXPECT_EQ(skin->bone("Head")->localScale().x, 1) << "the model keeps its head";
  EXPECT_TRUE(body->headBone && body->chestBone && body->spineBone);
}

TEST_F(PlayerBody, AMissingAlternateBodyFallsBackToTheCopy) {
  // The copy is a root object of its own and not a child of the body, so each has to be destroyed
  // separately before a new body is built.
  rt().destroy(body->fpBodyObj.get());
  rt().destroy(bodyObj);
  step();
  addBody();
  // Set before the new body runs its first frame. AlternateFpBody itself stays empty, which is
  // what leads to the warning and the fallback.
  body->UseAlternateFpBody = true;
  frames(2);
  EXPECT_TRUE(logHas(log(), "AlternateFpBody is missing", LogLevel::Warning));
  ASSERT_TRUE(body->fpBodyObj);
  EXPECT_NE(body->fpBodyObj.get(), bodyObj);
}

// One row: the quality level and view to set up, then what the renderers must report. Visibility
// and shadow are separate, since a model may cast a shadow without being drawn.
struct ModeCase {
  int quality;
  bool thirdPerson;
  bool modelVisible, modelShadow, fpVisible;
};

// Replaces SetUp rather than changing the level afterwards, so the body is built under the level
// of its row.
class PlayerBodyModes : public PlayerBody, public ::testing::WithParamInterface<ModeCase> {
 protected:
  void SetUp() override { build(GetParam().quality); }
};

TEST_P(PlayerBodyModes, RendererModesByQualityLevelAndView) {
  const ModeCase& c = GetParam();
  // Goes to the opposite view first, so each row tests a real change of view and not just the
  // state the body started in.
  thirdPerson(!c.thirdPerson);
  thirdPerson(c.thirdPerson);
  frames(2);
  EXPECT_EQ(body->DisableTpBodyInFPS, c.quality == 6);
  EXPECT_EQ(skin->isVisible(), c.modelVisible);
  EXPECT_EQ(skin->castsShadows(), c.modelShadow);
  auto* fpSkin = body->fpBodyObj->getComponent<SkinnedModel>();
  EXPECT_EQ(fpSkin->isVisible(), c.fpVisible);
  EXPECT_FALSE(fpSkin->castsShadows());
  if (!c.thirdPerson) {
    EXPECT_FALSE(rifleModel->getComponent<Renderer>()->isVisible()) << "nor its weapon";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerBodyModes,
                         ::testing::Values(ModeCase{2, false, false, true, true},  // shadow-only model, copy drawn
                                           ModeCase{2, true, true, true, false},   // model drawn, copy hidden
                                           ModeCase{6, false, false, false, true}, // level 6: no player shadow
                                           ModeCase{6, true, true, true, false}),
                         [](const auto& info) {
                           // GoogleTest needs unique names made of letters and digits; the first
                           // row becomes "quality2First".
                           return "quality" + std::to_string(info.param.quality) +
                                  (info.param.thirdPerson ? "Third" : "First");
                         });

TEST_F(PlayerBody, StandsOnTheFeetAndFollowsThePlayer) {
  // A smoothing time of 0 (the default) must not blow the spring up.
  body->modelPosSmoothSpeed = 0;
  // With both offsets at zero the body should stand right on the feet, so its position can be
  // compared with feetPosition() directly.
  body->modelUpFP = 0;
  body->modelForward = 0;
  frames(3);
  Vec3 p = bodyObj->position();
  ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  EXPECT_NEAR(p.y, rig.motor->feetPosition().y, 0.05f);
  // The player jumps 3 m at once, and the body, which follows smoothly, gets a second to catch up.
  // The copy must match the model exactly, not just nearly.
  rig.player->setPosition(rig.player->position() + Vec3{3, 0, 0});
  seconds(1);
  EXPECT_NEAR(bodyObj->position().x, rig.motor->feetPosition().x, 0.05f);
  EXPECT_EQ(body->fpBodyObj->position(), bodyObj->position());
}

// ---- locomotion ---------------------------------------------------------------------------------

TEST_F(PlayerBody, GoingProneAndGettingUpTakeATimedTransitionAndHoldFire) {
  rig.motor->prone = true;
  frames(1);
  double start = now();
  // Transition 1 is going down, 2 getting up to stand, 3 getting up into a crouch, and 0 means
  // none is running.
  EXPECT_EQ(anim->GetInteger("ProneTransition"), 1);
  EXPECT_TRUE(rifle->disableFiring);
  // The two waits bracket the duration: still running after 0.6 s, finished after about 0.75 s,
  // and the weapon may fire again from then on.
  seconds(0.6);
  EXPECT_EQ(anim->GetInteger("ProneTransition"), 1);
  seconds(0.15);
  EXPECT_EQ(anim->GetInteger("ProneTransition"), 0) << now() - start;
  EXPECT_FALSE(rifle->disableFiring);
  EXPECT_EQ(anim->GetInteger("MoveState"), 6);
  rig.motor->prone = false;
  frames(1);
  EXPECT_EQ(anim->GetInteger("ProneTransition"), 2);
  EXPECT_TRUE(rifle->disableFiring);
  seconds(0.75);
  EXPECT_EQ(anim->GetInteger("ProneTransition"), 0);
  EXPECT_EQ(anim->GetInteger("MoveState"), 0);
  // Getting up into a crouch.
  rig.motor->prone = true;
  // Long enough for the way down to finish, so the next transition starts from lying still.
  seconds(1);
  rig.motor->prone = false;
  // Has to change before the same frame as prone; the body picks 3 over 2 by seeing the crouch at
  // the moment it gets up.
  rig.motor->crouched = true;
  frames(1);
  EXPECT_EQ(anim->GetInteger("ProneTransition"), 3);
  EXPECT_EQ(body->fpBodyAnim->GetInteger("ProneTransition"), 3) << "both models";
}

TEST_F(PlayerBody, TurningTheViewInPlaceStepsTheFeet) {
  struct Case {
    bool third;
    float turn;  // first person: the look's horizontal delta; third: the body's lag [deg]
    int dir;
  };
  // Right turns expect 3 and left turns 2. The values 0.2 in first person and 10 degrees in third
  // person are too small to move the feet, so they expect 0.
  for (Case c : {Case{false, 2, 3}, Case{false, -2, 2}, Case{false, 0.2f, 0}, Case{true, 30, 3}, Case{true, 10, 0}}) {
    SCOPED_TRACE(::testing::Message() << (c.third ? "third " : "first ") << c.turn);
    thirdPerson(c.third);
    rig.motor->moving = false;
    // Standing still for 0.5 s outlasts the 0.35 s after a move in which the feet stay put;
    // otherwise that pause would hide the step.
    seconds(0.5);
    rig.look->horizontalDelta = c.turn;
    if (c.third) {
      rig.cam->tpPressTime = -16;
      body->slerpSpeed = body->slerpSpeedAmt = 0;  // the body lags behind the view it should face
      rig.look->horizontalDelta = 0;
      // Turns the player while the body is held back, so the lag equals the row's angle.
      rig.player->setEulerAngles(rig.player->eulerAngles() + Vec3{0, c.turn, 0});
    }
    seconds(0.6);
    EXPECT_EQ(anim->GetInteger("MoveDir"), c.dir);
    if (c.dir != 0) {
      EXPECT_GT(anim->GetFloat("StrafeAmt"), 0.3f);
    }
    rig.look->horizontalDelta = 0;
    // Lets the body catch up before the next row. If the 30 degrees remained, the following row
    // would see 40 instead of 10 and step the feet.
    body->slerpSpeed = 14;
    seconds(1);
  }
  // Just after moving the feet stay put for 0.35 s.
  thirdPerson(false);
  rig.motor->moving = true;
  frames(1);
  rig.motor->moving = false;
  rig.look->horizontalDelta = 3;
  // 0.2 s is inside the 0.35 s pause, so even a delta of 3, which would otherwise step the feet,
  // must give 0.
  seconds(0.2);
  EXPECT_EQ(anim->GetInteger("MoveDir"), 0);
}

TEST_F(PlayerBody, ForwardSpeedTable) {
  select(0);  // bare hands
  struct Case {
    float x, y;
    bool zoom;
    float speed;
  };
  // A slow step back (-0.4) still gives a positive speed of 0.4, while a faster one (-0.6) turns
  // negative. Aiming scales 1 down to 0.85, and pure sideways movement counts with its own size,
  // 0.8.
  for (Case c : {Case{0, 1, false, 1}, Case{0, -0.4f, false, 0.4f}, Case{0, -0.6f, false, -0.6f},
                 Case{0, 1, true, 0.85f}, Case{0.8f, 0, false, 0.8f}}) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << (c.zoom ? " zoomed" : ""));
    rig.motor->inputX = c.x;
    rig.motor->inputY = c.y;
    rig.motor->moving = true;
    zoomed = c.zoom;
    // The parameter approaches its target gradually, so it gets 3 s to come within 0.02.
    seconds(3);
    EXPECT_NEAR(anim->GetFloat("ForwardSpeed"), c.speed, 0.02f);
  }
}

TEST_F(PlayerBody, ASecondHitDoesNotLengthenTheFirstReaction) {
  body->UseHitOrPickUpAnim = true;
  body->CallHitReaction();
  EXPECT_TRUE(body->IsOnHitOrPickUp && body->BlockTorsoWeightToZero);
  EXPECT_EQ(anim->triggerCount("Hit"), 1);
  seconds(0.5);
  // The second hit comes at 0.5 s. Had it restarted the reaction, that would last until 1.5 s, but
  // the check at about 1.02 s must find it over.
  body->CallHitReaction();
  seconds(0.52);
  EXPECT_FALSE(body->IsOnHitOrPickUp) << "cleared by the first routine at 1.0 s";
  body->CallPickUp();
  EXPECT_EQ(anim->triggerCount("PickUp"), 1);
  body->UseHitOrPickUpAnim = false;
  body->CallHitReaction();
  // The 2 are the first hit and the overlapping one, which fires its trigger although it does not
  // extend the reaction. The call with the option off adds nothing.
  EXPECT_EQ(anim->triggerCount("Hit"), 2) << "no reaction without UseHitOrPickUpAnim";
}

// ---- arms and weapon models ----------------------------------------------------------------------

TEST_F(PlayerBody, TheHandsHoldTheCurrentWeaponsModelWithItsMuzzle) {
  EXPECT_TRUE(rifleModel->activeSelf());
  EXPECT_FALSE(pistolModel->activeSelf());
  // The smoke origin, where the weapon's presentation takes it.
  [&](auto& w) {
    if constexpr (requires { w.thirdPersonSmokePos; }) {
      EXPECT_EQ(w.thirdPersonSmokePos.get(), rifleModel->find("Smoke"));
    }
  }(*rifle);
  EXPECT_EQ(pistol->tpPistolAnim.get(), pistolModel->getComponent<AnimParams>());
  EXPECT_EQ(rifle->PlayerModelAnim.get(), anim);
  // The steps up are model, list, hand. The bow model is taken out of the list and hangs directly
  // on the left hand.
  EXPECT_EQ(rifleModel->parent()->parent(), skin->bone("Hand_R")) << "the list sits in the right hand";
  EXPECT_EQ(bowModel->parent(), skin->bone("Hand_L"));
  EXPECT_EQ(anim->GetInteger("WeaponType"), 5);
  select(2);
  EXPECT_FALSE(rifleModel->activeSelf());
  EXPECT_TRUE(pistolModel->activeSelf());
  EXPECT_EQ(anim->GetInteger("WeaponType"), 3);
  EXPECT_EQ(body->fpBodyAnim->GetInteger("WeaponType"), 3);
}

TEST_F(PlayerBody, ArmsStatesAfterASwitch) {
  zoomed = true;  // wants the aiming pose all along
  rig.inventory->StartSelect(2);
  frames(1);
  // Read after the switch has begun, so the times collected below count from this switch and not
  // from the first one.
  float switchTime = rig.inventory->switchTime;
  std::vector<std::pair<double, int>> seen;
  while (now() < switchTime + 0.6) {
    frames(1);
    seen.emplace_back(now() - switchTime, anim->GetInteger("ArmsState"));
  }
  // With a switch of 0.3 s, 1.1 times that is 0.33 s. The arms hold state 4 up to 0.3 s, relax
  // until 0.33 s and then aim. The gaps between the windows keep frames that fall right on a
  // boundary out of the check.
  for (auto [t, state] : seen) {
    SCOPED_TRACE(t);
    if (t < 0.29) {
      EXPECT_EQ(state, 4);
    } else if (t > 0.31 && t < 0.32) {
      EXPECT_EQ(state, 0) << "relaxed until 1.1 x the switch";
    } else if (t > 0.34) {
      EXPECT_EQ(state, 1);
    }
  }
}

TEST_F(PlayerBody, APistolNeverAimsTheSolverAndReloadsItsModel) {
  select(2);
  zoomed = true;
  seconds(0.5);
  // Aiming does not set IsFiring for a pistol, unlike the rifle in the next test.
  EXPECT_FALSE(body->IsFiring);
  auto* pa = pistolModel->getComponent<AnimParams>();
  rig.iron->reloading = true;
  frames(1);
  EXPECT_EQ(pa->triggerCount("Reload"), 1);
  zoomed = false;
  seconds(0.5);
  EXPECT_EQ(anim->GetInteger("ArmsState"), 3) << "the reload pose lasts reloadDurationPistol";
  // The pose has ended although reloading is still true: its length comes from the duration for
  // pistols, not from the flag. The flag matters again below, where clearing it sends the model
  // back to "Idle".
  seconds(0.6);
  EXPECT_NE(anim->GetInteger("ArmsState"), 3);
  rig.iron->reloading = false;
  frames(1);
  EXPECT_EQ(pa->triggerCount("Idle"), 1);
}

TEST_F(PlayerBody, ARifleAimsAndHoldsItsReloadPose) {
  zoomed = true;
  seconds(0.5);
  EXPECT_TRUE(body->IsFiring);
  EXPECT_EQ(anim->GetInteger("ArmsState"), 1);
  zoomed = false;
  seconds(0.3);
  rig.iron->reloading = true;
  frames(1);
  double start = now();
  seconds(2.1);
  EXPECT_EQ(anim->GetInteger("ArmsState"), 3);
  EXPECT_FLOAT_EQ(body->reloadDurationAmt, 2.25f);
  // Waits for the rest of 2.3 s counted from start, so the overrun of the earlier wait does not
  // add up. The pose holds at 2.1 s and is gone at 2.3 s, on either side of the 2.25 s duration.
  seconds(2.3 - (now() - start));
  EXPECT_EQ(anim->GetInteger("ArmsState"), 0);
  EXPECT_NEAR(anim->GetLayerWeight(1), body->torsoLayerWeight, 1e-6f);
}

TEST_F(PlayerBody, TheArrowShowsAMomentIntoThePull) {
  select(3);
  // The checks lie around each delay: standing, the arrow is hidden at 0.35 s and visible at about
  // 0.43 s; prone, hidden at 0.07 s and visible at about 0.15 s.
  for (auto [prone, delay] : {std::pair{false, 0.4}, std::pair{true, 0.12}}) {
    SCOPED_TRACE(prone ? "prone" : "standing");
    rig.motor->prone = prone;
    // Outlasts the prone transition, so the pull begins in a settled pose.
    seconds(1);
    bow->fireOnReleaseState = true;
    // The pull is measured from this time stamp, so it has to be the current game time.
    bow->pullTimer = float(now());
    seconds(delay - 0.05);
    EXPECT_FALSE(arrowModel->activeSelf());
    seconds(0.08);
    EXPECT_TRUE(arrowModel->activeSelf());
    bow->fireOnReleaseState = false;
    frames(1);
    EXPECT_FALSE(arrowModel->activeSelf());
  }
  EXPECT_TRUE(bowModel->activeSelf()) << "the bow itself stays in the left hand";
}

TEST_F(PlayerBody, ThirdPersonMuzzleEffectsOnlyWhereTheBodyPoints) {
  thirdPerson(true);
  zoomed = true;
  seconds(1);
  // Confirms that steady aim allows the muzzle effects; without that the rows below would prove
  // nothing.
  ASSERT_TRUE(rifle->muzzActive);
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  // Each row creates one reason to hold the effects back. The first three stamp the current time,
  // as if the event had just happened; the last freezes the body and turns the camera away from
  // it.
  const Case cases[] = {
      {"arms just lowered", [&] { body->weapDownTime = float(now()); }},
      {"just sprinted", [&] { body->sprintTime = float(now()); }},
      {"just crawled", [&] { body->proneMoveTime = float(now()); }},
      {"view turned 40 deg from the body", [&] {
         body->slerpSpeed = 0;
         rig.camera->setEulerAngles(rig.camera->eulerAngles() + Vec3{0, 40, 0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    frames(1);
    EXPECT_FALSE(rifle->muzzActive);
    body->slerpSpeed = 14;
    // Gives the stamp time to age and the body time to line up with the camera again before the
    // next row.
    seconds(1.5);
  }
}

TEST_F(PlayerBody, DeathHidesTheWeaponModelsAndARevivesBringsThemBack) {
  rig.fps->hitPoints = 0.5f;  // dead below 1, as the player framework counts it
  frames(2);
  EXPECT_EQ(anim->GetInteger("MoveState"), 7);
  EXPECT_FALSE(rifleModel->activeSelf());
  EXPECT_TRUE(body->deadState);
  // The model must stay hidden over many frames, not just on the one in which the player died.
  seconds(0.5);
  EXPECT_FALSE(rifleModel->activeSelf()) << "they stay hidden";
  rig.fps->hitPoints = 100;
  seconds(0.5);
  EXPECT_FALSE(body->deadState);
  EXPECT_TRUE(rifleModel->activeSelf());
  // Slot 1 is the rifle again, without any new call to StartSelect.
  EXPECT_EQ(body->lastWeapon, 1);
}

TEST_F(PlayerBody, AModelListLongerThanTheInventory) {
  rt().destroy(body->fpBodyObj.get());
  rt().destroy(bodyObj);
  step();
  // Three spares make seven entries in the list against four slots in the inventory, so the body
  // must not use every list index as a slot.
  addBody(3);
  frames(30);
  EXPECT_TRUE(rifleModel->activeSelf());
  // Slots without a model have an empty weaponObject and are skipped; the rest, spares included,
  // must be hidden except the rifle in hand.
  for (auto& e : bodyObj->getComponentInChildren<ThirdPersonWeapons>(true)->thirdPersonWeaponModels)
    if (e.weaponObject && e.weaponObject.get() != rifleModel) {
      EXPECT_FALSE(e.weaponObject->activeSelf());
    }
}

}  // namespace
}  // namespace game::test
