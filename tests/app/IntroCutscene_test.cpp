// The arena's intro cutscene as shipped: the terminal starts it, the Warden
// walks to his mark and speaks two subtitled lines while the cameras cut and
// blend, his aide walks in on the walk cycle's own travel, the player is
// switched off and back on; skipping ends it from any stage.
#include <gtest/gtest.h>

#include <algorithm>

#include "SceneFixture.h"
#include "interaction/UseEvent.h"
#include "locale/LocaleOptions.h"
#include "platform/animation/Animator.h"
#include "platform/animation/SkinnedModel.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/scene/Content.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "player/FPSPlayer.h"
#include "player/PlayerCharacter.h"
#include "player/PlayerHud.h"
#include "story/CutsceneController.h"
#include "platform/navigation/NavAgent.h"
#include "platform/scene/AnimParams.h"
#include "story/NPCCutsceneActorPro.h"
#include "story/SkipEvents.h"

using namespace eng;
using namespace game;

namespace {

// Each test gets a freshly loaded Arena with its objects looked up once. The raw pointers belong
// to the loaded scene, so loading it again means fetching them again, which is why lookup and
// loading share loadArena().
class IntroCutscene : public ::testing::Test, public test::SceneFixture {
 protected:
  void SetUp() override {
    content_ = Content::open(contentDir(), errors);
    // The message after << is built only when the assertion fails, so errors[0] is read only when
    // opening the content has failed.
    ASSERT_TRUE(content_) << errors[0].text();
    rt().setContent(content_);
    installLocalization(rt(), contentDir(), {});
    loadArena();
  }
  // Returns void because ASSERT macros need it. A failed one leaves just this function; when that
  // happens during SetUp, gtest does not run the test body.
  void loadArena() {
    auto scene = content_->scene("Arena", errors);
    ASSERT_TRUE(scene) << errors[0].text();
    rt().loadSceneNow(scene);
    step();
    brain = CameraBrain::ofMainCamera(rt());
    ASSERT_TRUE(brain) << "the player's camera blends the cutscene cameras";
    player = rt().findWithTag("Player")->getComponent<FPSPlayer>();
    skip = obj("Skip Button");
    ASSERT_TRUE(player && skip);
    EXPECT_FALSE(skip->activeInHierarchy()) << "no skip button while the player plays";
  }
  void useTerminal() {
    obj("Terminal")->getComponent<UseEvent>()->PickUpItem(&player->object());
    // Zero point for since(). The times in the tests, such as 4.55 or 12.5, count runtime seconds
    // from the use of the terminal, not from the scene load.
    begin = rt().time().now();
  }
  // Inactive ones too: subtitles and the skip button are hidden most of the time.
  SceneObject* obj(std::string_view name) {
    for (auto* o : rt().allObjects())
      if (o->name() == name) return o;
    // ADD_FAILURE records the failure and carries on; FAIL or ASSERT would not compile here, since
    // they return void from a function that returns a pointer.
    ADD_FAILURE() << "no object \"" << name << "\"";
    return nullptr;
  }
  double since() { return rt().time().now() - begin; }
  // Reads the object's own active flag, while the skip button checks use activeInHierarchy().
  bool shown(const char* name) { return obj(name)->activeSelf(); }
  // A brain without a live virtual camera means the player's own view, reported as "player" so
  // that tests can compare plain names.
  std::string live() { return brain->liveCamera() ? brain->liveCamera()->object().name() : "player"; }
  SkipEvents* skips() { return obj("Intro Cutscene")->getComponent<SkipEvents>(); }
  // Index of the first log line at or after `from` holding `text`, or -1.
  int lineOf(const std::string& text, int from = 0) {
    auto& lines = log().lines();
    for (int i = from; i < int(lines.size()); ++i)
      if (lines[size_t(i)].text.find(text) != std::string::npos) return i;
    return -1;
  }
  std::shared_ptr<Content> content_;
  CameraBrain* brain = nullptr;
  FPSPlayer* player = nullptr;
  SceneObject* skip = nullptr;
  double begin = 0;
};

TEST_F(IntroCutscene, PlaysThroughWithTheLinesTheCamerasAndThePlayerInTurn) {
  useTerminal();
  step(3);
  EXPECT_FALSE(player->enabled());
  EXPECT_TRUE(skip->activeInHierarchy());
  EXPECT_TRUE(skip->getComponent<Button>()->interactable);
  EXPECT_EQ(live(), "Wide Cam");
  EXPECT_FALSE(brain->blending()) << "the first view cuts";
  SceneObject* aide = obj("Aide");
  ASSERT_TRUE(aide->activeInHierarchy()) << "the aide comes in with the cutscene";
  // A copy taken before the simulated second, so the distance below is measured from where he
  // stood then.
  const Vec3 aideFrom = aide->position();
  simulate(1);
  EXPECT_EQ(aide->getComponent<Animator>()->stateName(), "Walk");
  EXPECT_GT(Vec3::distance(aide->position(), aideFrom), 1.2f) << "root motion carries him; his agent only plans";

  while (since() < 4.55) step();
  EXPECT_TRUE(shown("Warden Line 1"));
  EXPECT_EQ(live(), "Close Cam");
  // The blend to Close Cam lasts 1.5 s, so still blending at about 4.55 s means the camera went
  // live after roughly 3.05 s.
  EXPECT_TRUE(brain->blending());
  Vec3 mark = obj("Warden Mark")->position(), warden = obj("Warden")->position();
  // Distance on the ground plane only; height is left out of the comparison.
  EXPECT_LT(std::hypot(mark.x - warden.x, mark.z - warden.z), 0.3f);

  while (since() < 8.3) step();
  Vec3 aideMark = obj("Aide Mark")->position(), aideAt = aide->position();
  EXPECT_LT(std::hypot(aideMark.x - aideAt.x, aideMark.z - aideAt.z), 0.35f) << "the aide walked his route to its end";
  EXPECT_FALSE(aide->getComponent<NPCCutsceneActorPro>()->FollowWaypoint);
  EXPECT_EQ(aide->getComponent<Animator>()->stateName(), "Idle") << "and stands there";
  EXPECT_FALSE(shown("Warden Line 1"));
  EXPECT_TRUE(shown("Warden Line 2"));
  while (since() < 12.5) step();
  EXPECT_FALSE(shown("Warden Line 2")) << "hidden when its 4.2 s clip ends";
  EXPECT_FALSE(player->enabled()) << "until the last entry";
  while (since() < 13) step();
  EXPECT_TRUE(player->enabled());
  EXPECT_FALSE(skip->activeInHierarchy());
  EXPECT_EQ(live(), "player");

  // Each search resumes at the line last found, not after it, so the entries must come in this
  // order, with other log lines allowed in between.
  int at = 0;
  for (const char* line : {"Cutscene: the player is switched off", "Cutscene: the Warden walks to his mark",
                           "Camera: 'Wide Cam' is live (cut)", "Cutscene: the Warden reached his mark", "funcionou",
                           "Cutscene: the Warden speaks", "Camera: 'Close Cam' is live (ease-in-out over 1.5 s)",
                           "Cutscene: the player is back in control", "Cutscene: over", "Cutscene finalizada!",
                           "Camera: back to the main camera's own view (ease-in-out over 1 s)"}) {
    int found = lineOf(line, at);
    ASSERT_GE(found, 0) << "\"" << line << "\" in order\n" << log().dump();
    at = found;
  }

  // Over, the cutscene has nothing left to skip: a skip now (stage 2) leaves
  // the player, his view and the level as they are.
  ASSERT_EQ(skips()->Skip, 2);
  // Lets the 1 s blend back to the player's view run out first, so that its end cannot be mistaken
  // for an effect of the late skip.
  simulate(1);
  size_t before = log().lines().size();
  skips()->Enable();
  simulate(1);
  // Any new log line at all fails this, not just one about the cutscene.
  EXPECT_EQ(log().lines().size(), before) << log().dump();
  EXPECT_TRUE(player->enabled());
  EXPECT_FALSE(skip->activeInHierarchy());
  EXPECT_EQ(live(), "player");
  EXPECT_FALSE(brain->blending());
}

// The placed shots see the player from outside: his whole body, not the
// headless first-person copy, and none of his HUD over the shot; the
// cutscene's own canvas (subtitles, skip button) stays. Both come back with
// his own view.
TEST_F(IntroCutscene, ThePlacedShotsShowThePlayersWholeBodyAndNoneOfHisHud) {
  auto* body = rt().findObjectOfType<PlayerCharacter>();
  auto* hud = rt().findObjectOfType<PlayerHud>();
  ASSERT_TRUE(body && body->fpBodyObj && hud);
  auto* model = body->object().getComponentInChildren<SkinnedModel>();
  auto* copy = body->fpBodyObj->getComponentInChildren<SkinnedModel>();
  auto* hudCanvas = hud->object().getComponent<Canvas>();
  auto* cutsceneCanvas = obj("Cutscene Canvas")->getComponent<Canvas>();
  ASSERT_TRUE(model && copy && hudCanvas && cutsceneCanvas);
  // Run before the cutscene and again after the skip, so the same conditions prove that everything
  // is restored; the trace tells which run failed.
  auto playersOwnView = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_TRUE(copy->isVisible());
    EXPECT_FALSE(model->isVisible()) << "the model casts the shadow at most";
    EXPECT_FALSE(hud->hidden);
    EXPECT_TRUE(hudCanvas->enabled());
    EXPECT_TRUE(hud->crosshairVisible);
  };
  step(2);
  playersOwnView("before the cutscene");

  useTerminal();
  step(3);
  ASSERT_EQ(live(), "Wide Cam");
  EXPECT_FALSE(copy->isVisible()) << "no headless torso in the shot";
  EXPECT_TRUE(model->isVisible());
  Vec3 feet = player->object().position(), at = body->object().position();
  EXPECT_LT(std::hypot(feet.x - at.x, feet.z - at.z), 0.3f) << "the model stands where the player stands";
  EXPECT_TRUE(hud->hidden) << "no crosshair, hit marker or weapon readout";
  EXPECT_FALSE(hudCanvas->enabled()) << "no health or ammunition texts";
  // Fetched while Wide Cam is live, so the list reflects the HUD canvas being disabled.
  auto canvases = Canvas::all(rt());
  EXPECT_EQ(std::count(canvases.begin(), canvases.end(), hudCanvas), 0);
  EXPECT_EQ(std::count(canvases.begin(), canvases.end(), cutsceneCanvas), 1) << "subtitles and the skip button stay";
  EXPECT_TRUE(skip->activeInHierarchy());

  ASSERT_TRUE(skip->getComponent<Button>()->click());
  // Both conditions are needed: live() can already say "player" while the brain is still blending
  // towards that view. The 20 s limit turns a view that never returns into a failure instead of an
  // endless loop.
  while (live() != "player" || brain->blending()) {
    ASSERT_LT(since(), 20) << "the view never came back";
    step();
  }
  step(2);
  playersOwnView("after the skip");
}

TEST_F(IntroCutscene, ASkipEndsItFromTheWalkOrFromTheLines) {
  // Stage 1 comes first and uses the scene from SetUp; stage 0 then needs a fresh one, because the
  // first round has left Skip at 2.
  for (int stage : {1, 0}) {
    SCOPED_TRACE("skipped at stage " + std::to_string(stage));
    if (stage == 0) {
      loadArena();
      // Without this, the first round's lines would still count: "Cutscene: skipped" would be
      // found twice, and the Warden's speech from stage 1 would break the stage 0 check.
      log().clear();
    }
    useTerminal();
    while (since() < (stage == 1 ? 6 : 1)) step();
    // At 6 s the first line has begun, as it shows by 4.55 s, and Skip is 1; at 1 s the Warden is
    // still walking and Skip is 0.
    ASSERT_EQ(skips()->Skip, stage);
    ASSERT_TRUE(skip->getComponent<Button>()->click());
    step();
    EXPECT_TRUE(player->enabled());
    EXPECT_FALSE(skip->activeInHierarchy());
    EXPECT_FALSE(shown("Warden Line 1") || shown("Warden Line 2"));
    EXPECT_EQ(skips()->Skip, 2);
    Vec3 mark = obj("Warden Mark")->position(), warden = obj("Warden")->position();
    // Holds for stage 0 too, where the skip interrupts the walk after about 1 s: he has to be at
    // his mark one step later.
    EXPECT_LT(std::hypot(mark.x - warden.x, mark.z - warden.z), 0.3f) << "the walk's end is made";
    // Runs past 13 s, when an unskipped cutscene is over (1 + 12 and 6 + 12), so anything the skip
    // failed to stop would have shown up in the log.
    simulate(12);
    EXPECT_EQ(live(), "player");
    EXPECT_EQ(log().count("Cutscene: skipped"), 1);
    EXPECT_EQ(lineOf("Cutscene finalizada!"), -1) << "a stopped cutscene does not finish";
    if (stage == 0) {
      EXPECT_EQ(lineOf("Cutscene: the Warden speaks"), -1) << "no line was spoken";
    }
  }
}

}  // namespace
