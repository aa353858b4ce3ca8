// The device-tier components: which memory and shader levels pick which
// quality level, DPI factor or scene event, with their exact reports and
// timings.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "device/GlobalFrameRate.h"
#include "device/QualityComponents.h"
#include "device/RamComponents.h"
#include "platform/device/DeviceInfo.h"
#include "platform/device/QualitySettings.h"
#include "platform/ui/Text.h"

using namespace eng;
using namespace game;

namespace {

// Runs each device-tier component against a made-up device and checks what it leaves behind. A
// test calls device(), sets any starting quality level, then calls place<T>(), which enables the
// component last, so everything the component reads on enabling must be in place by then.
// Simulated time then passes and the test compares the canvas, the report text, the recorded
// events and QualitySettings. canvas, text and fired belong to the fixture, and the table tests
// swap runtime_ per row, so each row must call place() again before using canvas or text.
struct Tiers : ::testing::Test, test::SceneFixture {
  SceneObject* canvas = nullptr;
  Text* text = nullptr;
  std::vector<std::string> fired;

  // The service goes into the current runtime, so call this after runtime_ is replaced and before
  // place(). The default shader level of 45 satisfies QualityTarget's HIGH rule at 4000 MB, which
  // leaves memory as the deciding value.
  void device(int mb, int shaderLevel = 45) {
    auto d = std::make_shared<DeviceInfo>();
    d->systemMemoryMB = mb;
    d->graphicsShaderLevel = shaderLevel;
    rt().setService(d);
  }
  // Looked up on each call so that it follows a replaced runtime_; a reference kept from one table
  // row would not.
  QualitySettings& quality() { return QualitySettings::of(rt()); }

  // The component on an object of its own, wired to a report canvas and
  // with every event recorded, enabled only once wired (as from a scene).
  template <class T>
  T* place() {
    canvas = create("Report Canvas");
    text = canvas->addComponent<Text>();
    // A marker no component writes: if the text still reads "old" afterwards, no rule produced a
    // report.
    text->text = "old";
    SceneObject* o = create("Device Tier");
    o->setActive(false);
    T* c = o->addComponent<T>();
    c->CanvasObject = canvas;
    c->restext = text;
    // The listener keeps the name pointer, not a copy of the text, so pass string literals, which
    // outlive every listener.
    auto record = [this](eng::SceneEvent& e, const char* name) {
      e.addListener([this, name] { fired.push_back(name); });
    };
    // The components have different sets of events, and a branch whose member does not exist in T
    // is dropped at compile time. An event with a name not listed here compiles too but is not
    // recorded, so a new one needs its own line.
    if constexpr (requires { c->OnSD; }) record(c->OnSD, "OnSD");
    if constexpr (requires { c->OnHIGH; }) record(c->OnHIGH, "OnHIGH");
    if constexpr (requires { c->OnRAM1; }) record(c->OnRAM1, "OnRAM1");
    if constexpr (requires { c->OnRAM2; }) record(c->OnRAM2, "OnRAM2");
    if constexpr (requires { c->OnFourGBRam; }) record(c->OnFourGBRam, "OnFourGBRam");
    o->setActive(true);
    return c;
  }
};

// Keeps firing order and repeats, so one string comparison checks which events fired, how often
// and in what order: two OnSD calls give "OnSD,OnSD", and no events give an empty string.
std::string joined(const std::vector<std::string>& v) {
  std::string r;
  for (auto& s : v) r += (r.empty() ? "" : ",") + s;
  return r;
}

struct TierCase {
  const char* component;
  int mb;
  int shaderLevel;
  std::string report;  // "old": no rule matched
  int level;           // the level afterwards (the run starts at 3)
  const char* events;
  float dpi;  // the fixed-DPI factor afterwards (starts at 1)
};

}  // namespace

TEST_F(Tiers, MemoryAndShaderThresholdsOfEveryComponent) {
  // Rows sit on both sides of the limits. QualityTarget reports SD at 2999 but nothing at 3000,
  // and its HIGH rule needs shader level 45 as well, so 4000 MB with 44 matches nothing.
  // RamSetQualitySettings goes HIGH at 5501 even with shader level 20. RamDPIQualitySettings has
  // gaps at exactly 1500 and 2048, where the factor stays 1.
  const TierCase cases[] = {
      {"QualityTarget", 2999, 45, "2999mb, graphic SD", 6, "OnSD", 1},
      {"QualityTarget", 3000, 45, "old", 3, "", 1},
      {"QualityTarget", 3500, 45, "old", 3, "", 1},
      {"QualityTarget", 3700, 45, "old", 3, "", 1},
      {"QualityTarget", 4000, 44, "old", 3, "", 1},
      {"QualityTarget", 4000, 45, "4000mb, graphic HIGH", 7, "OnHIGH", 1},
      {"RamSetQualitySettings", 2999, 45, "2999mb, graphic SD", 6, "OnSD", 1},
      {"RamSetQualitySettings", 4000, 50, "old", 3, "", 1},
      {"RamSetQualitySettings", 5500, 50, "old", 3, "", 1},
      {"RamSetQualitySettings", 5501, 20, "5501mb, graphic HIGH", 7, "OnHIGH", 1},
      {"RamDPIQualitySettings", 1499, 45, "1499mb, graphic level 2", 3, "", 0.22f},
      {"RamDPIQualitySettings", 1500, 45, "old", 3, "", 1},
      {"RamDPIQualitySettings", 1501, 45, "1501mb, graphic level 1", 3, "", 0.24f},
      {"RamDPIQualitySettings", 2047, 45, "2047mb, graphic level 1", 3, "", 0.24f},
      {"RamDPIQualitySettings", 2048, 45, "old", 3, "", 1},
      {"RamEvents", 6000, 45, "6000mb, graphic level 1", 3, "OnRAM2", 1},
      {"RamEvents", 2000, 45, "2000mb, graphic level 1", 3, "OnRAM1", 1},
      {"RamEvents", 3500, 45, "old", 3, "", 1},
      {"RamEvents", 4000, 45, "old", 3, "", 1},
      {"RamFourGBSceneEvent", 4001, 45, "4001mb, graphic level 1", 3, "OnFourGBRam", 1},
      {"RamFourGBSceneEvent", 4000, 45, "old", 3, "", 1},
      {"RamTwoGBSceneEvent", 2999, 45, "2999mb, graphic level 1", 3, "OnFourGBRam", 1},
      {"RamTwoGBSceneEvent", 3000, 45, "old", 3, "", 1},
  };
  for (const TierCase& c : cases) {
    SCOPED_TRACE(std::string(c.component) + " at " + std::to_string(c.mb) + " MB, shader level " +
                 std::to_string(c.shaderLevel));
    // A new runtime per row gives the next component fresh quality settings and objects; fired
    // lives in the fixture and has to be emptied by hand.
    runtime_ = std::make_unique<Runtime>(1);
    fired.clear();
    device(c.mb, c.shaderLevel);
    // The matching rules in the table end on 6 or 7 or leave the level alone, so a result of 3
    // shows that nothing changed it.
    quality().setQualityLevel(3);
    std::string name = c.component;
    // The last else takes whatever name is left, so a new component needs a branch of its own
    // above it.
    if (name == "QualityTarget")
      place<QualityTarget>();
    else if (name == "RamSetQualitySettings")
      place<RamSetQualitySettings>();
    else if (name == "RamDPIQualitySettings")
      place<RamDPIQualitySettings>();
    else if (name == "RamEvents")
      place<RamEvents>();
    else if (name == "RamFourGBSceneEvent")
      place<RamFourGBSceneEvent>();
    else
      place<RamTwoGBSceneEvent>();
    // Longer than the tenth of a second QualityTarget waits and the half second RamEvents waits,
    // yet shorter than QualityTarget's waitime of 4, so the report is still up when it is checked.
    simulate(1.0);
    EXPECT_TRUE(canvas->activeSelf()) << "the canvas shows, matched or not";
    EXPECT_EQ(text->text, c.report);
    EXPECT_EQ(quality().qualityLevel(), c.level);
    EXPECT_EQ(joined(fired), c.events);
    EXPECT_FLOAT_EQ(quality().resolutionScalingFixedDpiFactor(), c.dpi);
  }
}

TEST_F(Tiers, QualityEventsReportTheLevelInForceWithoutChangingIt) {
  // The level in force decides, not the memory: all rows have 2000 MB, yet 7 and 8 report HIGH.
  // Levels 6 and 7 pin the border between the two events.
  const struct {
    int level;
    const char* report;
    const char* events;
  } cases[] = {{0, "2000mb, graphic SD", "OnSD"},
               {6, "2000mb, graphic SD", "OnSD"},
               {7, "2000mb, graphic HIGH", "OnHIGH"},
               {8, "2000mb, graphic HIGH", "OnHIGH"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.level);
    runtime_ = std::make_unique<Runtime>(1);
    fired.clear();
    device(2000);
    quality().setQualityLevel(c.level);
    auto* q = place<QualityEvents>();
    simulate(0.5);
    EXPECT_EQ(q->currentLevel, c.level);
    EXPECT_EQ(text->text, c.report);
    EXPECT_EQ(joined(fired), c.events);
    EXPECT_EQ(quality().qualityLevel(), c.level);
    // A component that changed the level and put it back would pass the check above, so the number
    // of changes is checked too.
    EXPECT_EQ(quality().levelChanges(), 1) << "only the test's own change";
  }
}

TEST_F(Tiers, QualityTargetHidesTheCanvasThenReportsAfterATenthAndHidesTheTextAfterWaitime) {
  device(2999);
  place<QualityTarget>();  // waitime 4
  // No frame has run yet, so the hiding happens inside the enabling itself.
  EXPECT_FALSE(canvas->activeSelf()) << "hidden when enabled";
  // The requested times add up to 0.09, 0.12, 3.97 and 4.07 seconds, one pair on either side of
  // the 0.1 second report and one around the 4 second waitime. Changing one step shifts all later
  // ones.
  simulate(0.09);
  EXPECT_FALSE(canvas->activeSelf());
  EXPECT_EQ(text->text, "old");
  simulate(0.03);
  EXPECT_TRUE(canvas->activeSelf());
  EXPECT_EQ(text->text, "2999mb, graphic SD");
  EXPECT_TRUE(text->enabled());
  simulate(3.85);
  EXPECT_TRUE(text->enabled()) << "still showing before waitime";
  simulate(0.1);
  EXPECT_FALSE(text->enabled()) << "the report text is switched off after waitime";
}

TEST_F(Tiers, MemoryEventComponentsWaitHalfASecondFromTheirFirstFrame) {
  device(6000);
  place<RamEvents>();
  EXPECT_TRUE(canvas->activeSelf()) << "hidden only on the first frame";
  step();
  EXPECT_FALSE(canvas->activeSelf());
  // Counted from the frame that hid the canvas, this stops at 0.47 seconds and the next call at
  // 0.52, either side of the half-second wait.
  simulate(0.47);
  EXPECT_TRUE(fired.empty());
  simulate(0.05);
  EXPECT_EQ(joined(fired), "OnRAM2");
  EXPECT_TRUE(canvas->activeSelf());
}

TEST_F(Tiers, RamSetQualitySettingsAimsAtSixtyFramesEachTimeItIsEnabled) {
  // 4000 MB matches no rule of this component, so the frame rate target does not depend on a
  // match.
  device(4000);
  auto* r = place<RamSetQualitySettings>();
  EXPECT_EQ(quality().targetFrameRate(), 60);
  // Moves the target away from 60, so that the second check can pass only if enabling sets it
  // again. No frame runs in between, so it must happen at once.
  quality().setTargetFrameRate(30);
  r->setEnabled(false);
  r->setEnabled(true);
  EXPECT_EQ(quality().targetFrameRate(), 60);
}

TEST_F(Tiers, MissingCanvasOrTextOnlySkipsTheDisplay) {
  device(2999);
  // Built by hand because place() would wire up a canvas and a text.
  SceneObject* o = create("Bare");
  o->setActive(false);
  auto* q = o->addComponent<QualityTarget>();
  q->OnSD.addListener([this] { fired.push_back("OnSD"); });
  o->setActive(true);
  // Runs past both the report at a tenth of a second and the text being hidden after 4 seconds, so
  // each of those moments is reached with nothing to show.
  simulate(5);
  EXPECT_EQ(quality().qualityLevel(), 6);
  EXPECT_EQ(joined(fired), "OnSD");
}

TEST_F(Tiers, AQualityLevelOutsideTheTableIsLoggedAndTheEventStillFires) {
  device(2999);
  quality().setQualityLevel(2);
  SceneObject* o = create("Bad Tier");
  o->setActive(false);
  auto* q = o->addComponent<QualityTarget>();
  // 2999 MB still matches the SD rule, but its target level now lies outside 0..8. Only the level
  // change is refused; the event comes through.
  q->SD = 12;
  q->OnSD.addListener([this] { fired.push_back("OnSD"); });
  o->setActive(true);
  simulate(0.5);
  EXPECT_EQ(quality().qualityLevel(), 2);
  EXPECT_TRUE(log().contains("QualityTarget on \"Bad Tier\": SD = 12 is not a quality level (0..8); the level stays 2",
                             LogLevel::Error))
      << log().dump();
  EXPECT_EQ(joined(fired), "OnSD");
}

TEST_F(Tiers, ACanvasThatHoldsTheComponentIsNotHiddenSoTheRulesStillRun) {
  device(2999);
  SceneObject* o = create("Report Canvas");
  o->setActive(false);
  auto* q = o->addComponent<QualityTarget>();
  // Hiding this canvas would deactivate the component's own object before its delayed check had
  // run, so the component warns and leaves it active.
  q->CanvasObject = o;
  o->setActive(true);
  EXPECT_TRUE(o->activeSelf());
  simulate(0.5);
  EXPECT_EQ(quality().qualityLevel(), 6);
  EXPECT_TRUE(log().contains(
      "QualityTarget on \"Report Canvas\": CanvasObject \"Report Canvas\" holds this component; it is not hidden",
      LogLevel::Warning));
}

TEST_F(Tiers, GlobalFrameRateSetsSixtyOneOnceAndSurvivesLoads) {
  const char* scene = R"({"objects": [{"name": "Frame Rate", "components": [{"type": "GlobalFrameRate"}]}]})";
  ASSERT_TRUE(loadJson(scene));
  EXPECT_TRUE(GlobalFrameRate::initialized());
  EXPECT_EQ(quality().targetFrameRate(), 61);
  SceneObject* first = rt().find("Frame Rate");
  EXPECT_TRUE(rt().keptAcrossLoads(first));

  // With 30 in force, a second initialisation would show up as 61.
  quality().setTargetFrameRate(30);
  ASSERT_TRUE(loadJson(scene));  // the first scene again
  EXPECT_EQ(quality().targetFrameRate(), 30) << "a later copy does nothing";
  auto all = rt().findObjectsOfType<GlobalFrameRate>();
  // One is the object kept from the first load, the other came with the second load. Index 1
  // relies on the kept one being listed first.
  ASSERT_EQ(all.size(), 2u);
  SceneObject* second = &all[1]->object();
  EXPECT_FALSE(rt().keptAcrossLoads(second)) << "and stays in its scene";

  // A Ref tests false once its object is destroyed, which a plain pointer could not tell.
  Ref<SceneObject> secondRef = second;
  ASSERT_TRUE(loadJson(R"({"objects": []})"));
  step();
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(rt().findObjectsOfType<GlobalFrameRate>().size(), 1u);
}

TEST_F(Tiers, GlobalFrameRateStartsAgainInANewRun) {
  {
    // Scoped so that this runtime ends before the checks below it.
    Runtime other(1);
    other.createObject("Frame Rate")->addComponent<GlobalFrameRate>();
    EXPECT_TRUE(GlobalFrameRate::initialized());
  }
  // initialized() is asked without naming a runtime, so its state must be reset when a run ends.
  // Were it still true, the next component would act as a later copy and leave the target alone.
  EXPECT_FALSE(GlobalFrameRate::initialized());
  create("Frame Rate")->addComponent<GlobalFrameRate>();
  EXPECT_EQ(quality().targetFrameRate(), 61);
}
