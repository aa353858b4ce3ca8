// Cutscene sequencing, staged skips and the skip button.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "story/CutsceneController.h"
#include "story/SkipEvents.h"

using namespace eng;
using namespace game;

namespace {

class Cutscene : public ::testing::Test, public test::SceneFixture {
 protected:
  Cutscene() : SceneFixture(1, 0.05) {}
  // A controller on an inactive object with entries of these delays; each
  // entry records the time it fired.
  CutsceneController* make(std::vector<float> delays) {
    auto* obj = create("Cutscene");
    // Inactive until the test switches it on, so the run cannot start before its entries are in
    // place.
    obj->setActive(false);
    auto* c = obj->addComponent<CutsceneController>();
    for (size_t i = 0; i < delays.size(); ++i) {
      CutsceneEvent e;
      e.delay = delays[i];
      // The index is captured by value, as the loop variable changes. The record goes into the
      // fixture, so it outlives the entry, which is moved into the controller below.
      e.onTrigger.addListener([this, i] { fired.push_back({int(i), rt().time().now(), rt().frame()}); });
      c->events.push_back(std::move(e));
    }
    return c;
  }
  struct Fire {
    int entry;
    double at;
    int frame;
  };
  std::vector<Fire> fired;
};

TEST_F(Cutscene, EntriesFireAfterTheirDelaysInScaledTime) {
  auto* c = make({2, 3, 0});
  c->object().setActive(true);
  step();  // first frame: the run starts
  double start = rt().time().now();
  simulate(1);
  // The game clock stands still as well, which is why the first entry is still expected 2 s after
  // the start despite the long hold.
  rt().time().setTimeScale(0);  // held: nothing advances
  simulate(10);
  EXPECT_TRUE(fired.empty());
  rt().time().setTimeScale(1);
  simulate(6);
  ASSERT_EQ(fired.size(), 3u);
  EXPECT_NEAR(fired[0].at - start, 2, 0.051);
  // A delay counts from the entry before it, not from the start of the run: 2 + 3 = 5.
  EXPECT_NEAR(fired[1].at - start, 5, 0.051);
  EXPECT_EQ(fired[2].frame, fired[1].frame + 1) << "a delay of 0 fires on the next frame";
  EXPECT_EQ(log().count("Cutscene finalizada!"), 1);
}

TEST_F(Cutscene, EmptyListEndsInTheFrameItStarts) {
  auto* c = make({});
  c->object().setActive(true);
  step();
  EXPECT_TRUE(log().contains("Cutscene finalizada!", LogLevel::Info));
  // An empty list is not an error: it starts, logs its end and is no longer running, all in one
  // step.
  EXPECT_FALSE(c->running());
}

TEST_F(Cutscene, ReplayRestartsAndStopEndsWithoutTheEndLine) {
  auto* c = make({1, 1, 1});
  c->object().setActive(true);
  step();
  simulate(1.5);  // entry 0 fired
  // Entry 1 of the first run was due at 2 s, half a second from here. The replay has to drop it,
  // or it would fire among the new run's entries at 1, 2 and 3 s after the restart.
  c->PlayCutscene();
  simulate(3.2);
  std::vector<int> order;
  for (auto& f : fired) order.push_back(f.entry);
  EXPECT_EQ(order, (std::vector<int>{0, 0, 1, 2}));
  EXPECT_EQ(log().count("Cutscene finalizada!"), 1) << "only the new run ends";

  c->PlayCutscene();
  // Long enough for entry 0 and not for entry 1, which makes five fires in total; after the stop
  // no further one may come.
  simulate(1.5);
  c->StopCutscene();
  simulate(5);
  EXPECT_EQ(fired.size(), 5u);
  EXPECT_EQ(log().count("Cutscene finalizada!"), 1);
  // Re-activating the object does not play it again.
  c->object().setActive(false);
  c->object().setActive(true);
  // A run that started again would have fired its first entries within this time.
  simulate(3);
  EXPECT_EQ(fired.size(), 5u);
}

TEST_F(Cutscene, AnEntryMayStopOrRestartItsOwnController) {
  for (bool restart : {false, true}) {
    test::SceneFixture f(1, 0.05);
    auto* obj = f.create("Cutscene");
    auto* c = obj->addComponent<CutsceneController>();
    // Stopping: the first entry fires at 1 s, the second ends the run at 2 s, so one fire and no
    // end line. Restarting: fires at 1 and 2 s, again at 3 and 4 s, and the second time the run is
    // let go to its end, so two first fires and one end line.
    int first = 0, runs = 0;
    CutsceneEvent a, b;
    a.delay = 1;
    a.onTrigger.addListener([&] { ++first; });
    b.delay = 1;
    b.onTrigger.addListener([&, restart] {
      if (restart && ++runs == 1) c->PlayCutscene();
      else if (!restart) c->StopCutscene();
    });
    // The entries are copied here, so their listeners have to be added before this line.
    c->events = {a, b};
    f.simulate(5);
    EXPECT_EQ(first, restart ? 2 : 1) << (restart ? "restart" : "stop");
    EXPECT_EQ(f.log().count("Cutscene finalizada!"), restart ? 1 : 0) << (restart ? "restart" : "stop");
  }
}

TEST_F(Cutscene, StagedSkipsCascadeForwardOnly) {
  struct Case {
    int stage;
    std::vector<int> fired;
  };
  // Stage 0 gives 0 and 1 because its listener raises the value to 1 before stage 1 is looked at.
  // Stage 3 sets the value back to 0, but stage 0 has already been passed. Values outside 0 to 3
  // fire nothing.
  for (Case k : {Case{0, {0, 1}}, Case{3, {3}}, Case{4, {}}, Case{-1, {}}, Case{2, {2}}}) {
    auto* s = create("Skip")->addComponent<SkipEvents>();
    std::vector<int> got;
    SceneEvent* stages[] = {&s->Skip0, &s->Skip1, &s->Skip2, &s->Skip3};
    for (int i = 0; i < 4; ++i) stages[i]->addListener([&got, i] { got.push_back(i); });
    s->Skip0.addListener([s] { s->ChangeSkipValue(1); });  // stage 0 ends what stage 1 ends too
    s->Skip3.addListener([s] { s->ChangeSkipValue(0); });  // no wrap-around
    s->Skip = k.stage;
    // The stages are run within this call, so the result can be read without a step.
    s->Enable();
    EXPECT_EQ(got, k.fired) << "stage " << k.stage;
  }
}

// A player rig as the prefab has it: the main camera's rig names the player.
struct Rig {
  FPSPlayer* player;
  SceneObject* buttonObj;
  Button* button;
  SkipButtonInstance* skip;
};
Rig makeRig(test::SceneFixture& f, bool playerOn) {
  auto* player = f.create("FPS Player");
  player->setTag("Player");
  auto* fps = player->addComponent<FPSPlayer>();
  // Set before the first step, as that is when the button first decides whether to show.
  fps->setEnabled(playerOn);
  auto* cam = f.create("Main Camera");
  cam->setTag("MainCamera");
  cam->addComponent<Camera>();
  cam->addComponent<CameraControl>()->playerObj = player;
  auto* b = f.create("Skip Button");
  auto* button = b->addComponent<Button>();
  auto* skip = b->addComponent<SkipButtonInstance>();
  return {fps, b, button, skip};
}

TEST_F(Cutscene, SkipButtonShowsOnlyWhileThePlayerIsOff) {
  for (bool playerOn : {true, false}) {
    test::SceneFixture f;
    Rig r = makeRig(f, playerOn);
    EXPECT_FALSE(r.button->interactable) << "not clickable from creation";
    f.step();
    // The button was given no player by the test; it finds the one that the main camera's rig
    // names.
    EXPECT_EQ(r.skip->FPSPlayerComponent.get(), r.player);
    EXPECT_EQ(r.buttonObj->activeSelf(), !playerOn) << "player on: " << playerOn;
    EXPECT_EQ(r.button->interactable, !playerOn);
    // It follows the player only when asked.
    r.player->setEnabled(!playerOn);
    // The player has been flipped, yet a step changes nothing: the button looks again when check
    // is called, not every frame.
    f.step();
    EXPECT_EQ(r.buttonObj->activeSelf(), !playerOn);
    r.skip->check();
    // The player is now the opposite of its starting state. If it began on, the button was hidden
    // and is shown after the check; if it began off, the reverse.
    EXPECT_EQ(r.buttonObj->activeSelf(), playerOn);
    EXPECT_EQ(r.button->interactable, playerOn);
    // Shown, it is the selection: Enter or the pad's confirm clicks it.
    auto& es = EventSystem::of(f.rt());
    // A hidden button must not stay selected, or a confirm press would click something the player
    // cannot see. With no selection, submit reports false and the click count stays 0.
    EXPECT_EQ(es.currentSelectedGameObject(), playerOn ? r.buttonObj : nullptr);
    int clicks = 0;
    r.button->onClick.addListener([&] { ++clicks; });
    EXPECT_EQ(es.submit(), playerOn);
    EXPECT_EQ(clicks, playerOn ? 1 : 0);
  }
}

TEST_F(Cutscene, SkipButtonWithoutARigKeepsItsState) {
  auto* b = create("Skip Button");
  auto* button = b->addComponent<Button>();
  auto* skip = b->addComponent<SkipButtonInstance>();
  step();
  // Neither the first frame nor an explicit check finds a player to go by, so the object stays
  // active and the button keeps the unclickable state it had from creation.
  skip->check();
  EXPECT_TRUE(b->activeSelf());
  EXPECT_FALSE(button->interactable);
}

}  // namespace
