// Scene files and scene loads: the format, refusal of bad files, and when a
// load takes effect.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "SceneFixture.h"
#include "TestComponents.h"

using namespace eng;
using namespace eng::test;

namespace {

// Loads scene and prefab text and checks the objects that come out, or the full list of errors
// when the text is refused. Good files are checked for fields, references, events and hook order;
// bad ones must leave the current scene as it was. Loading at run time is split in two: parsing
// gives a description, and a load requested during a frame replaces the scene only when that frame
// ends. The last tests cover the content folder's scene list and the random numbers, where equal
// seeds must give equal runs.
class Scenes : public ::testing::Test, public SceneFixture {
 protected:
  void SetUp() override { trace().clear(); }
};

// Object a refers to b, which stands later in the file, so references can be resolved only once
// all objects are known. The child has no id and no components, which are both optional.
constexpr const char* kGood = R"({
  "objects": [
    { "id": "a", "name": "A", "tag": "Usable", "layer": 13, "position": [1, 2, 3], "rotation": [0, 90, 0],
      "components": [ { "type": "Recorder", "fields": {
          "label": "a", "hits": 2, "buddy": { "ref": "b" }, "buddyRecorder": { "ref": "b" }, "numbers": [4, 5],
          "onPoke": [ { "target": "b", "component": "Recorder", "op": "Say", "arg": "poked" },
                      { "target": "b", "component": "SceneObject", "op": "SetActive", "arg": false } ] } } ],
      "children": [ { "name": "Child", "position": [0, 0, 1] } ] },
    { "id": "b", "name": "B", "active": true, "components": [ { "type": "Recorder", "fields": { "label": "b" } } ] }
  ]
})";

}  // namespace

TEST_F(Scenes, AGoodFileBuildsObjectsFieldsReferencesAndEvents) {
  // On failure this prints the first error; the test for an empty list keeps the message itself
  // from reading past the end.
  ASSERT_TRUE(loadJson(kGood)) << (errors.empty() ? "" : errors[0].text());
  SceneObject* a = rt().find("A");
  SceneObject* b = rt().find("B");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->tag(), "Usable");
  EXPECT_EQ(a->layer(), 13);
  EXPECT_EQ(a->position(), Vec3(1, 2, 3));
  // The parent's 90 degree turn maps the child's (0, 0, 1) to (1, 0, 0), which added to (1, 2, 3)
  // gives (2, 2, 3).
  EXPECT_EQ(a->find("Child")->position(), Vec3(2, 2, 3));
  auto* ra = a->getComponent<Recorder>();
  auto* rb = b->getComponent<Recorder>();
  EXPECT_EQ(ra->hits, 2);
  EXPECT_EQ(ra->buddy.get(), b);
  // The file names an object; a field that holds a component gets the matching component on that
  // object.
  EXPECT_EQ(ra->buddyRecorder.get(), rb);
  EXPECT_EQ(ra->numbers, (std::vector<int>{4, 5}));
  // Every awake before any onEnable, in file order.
  std::vector<std::string> expected = {"a.awake", "b.awake", "a.onEnable", "b.onEnable"};
  EXPECT_EQ(trace(), expected);
  // Runs both stored calls in file order: the text arrives first, then b is deactivated.
  ra->Poke();
  EXPECT_EQ(rb->lastText, "poked");
  EXPECT_FALSE(b->activeSelf());
}

TEST_F(Scenes, RecordsReadFromObjectsKeepDefaultsAndFollowCopies) {
  ASSERT_TRUE(loadJson(R"({"objects": [
    { "id": "a", "name": "A", "components": [ { "type": "Recorder", "fields": {
        "single": { "note": "solo" },
        "timeline": [ { "time": 0.5, "where": { "ref": "a" },
                        "event": [ { "target": "a", "component": "Recorder", "op": "Hit" } ] },
                      { "note": "second" } ] } } ] }
  ]})")) << (errors.empty() ? "" : errors[0].text());
  SceneObject* a = rt().find("A");
  auto* r = a->getComponent<Recorder>();
  // The file gives only the note, so the time keeps the value the record was built with.
  EXPECT_FLOAT_EQ(r->single.time, 1.0f);  // default kept
  EXPECT_EQ(r->single.note, "solo");
  ASSERT_EQ(r->timeline.size(), 2u);
  EXPECT_FLOAT_EQ(r->timeline[0].time, 0.5f);
  EXPECT_EQ(r->timeline[0].note, "none");
  EXPECT_EQ(r->timeline[0].where.get(), a);
  EXPECT_EQ(r->timeline[1].note, "second");
  // Events inside records resolve their targets just like events held directly by a component.
  r->timeline[0].event.invoke();
  EXPECT_EQ(r->hits, 1);
  // A copy's records point at the copy.
  SceneObject* copy = rt().instantiate(a);
  auto* rc = copy->getComponent<Recorder>();
  ASSERT_EQ(rc->timeline.size(), 2u);
  // The record pointed at its own object, so in the copy it has to point at the copy.
  EXPECT_EQ(rc->timeline[0].where.get(), copy);
  rc->timeline[0].event.invoke();
  EXPECT_EQ(rc->hits, 2);  // it copied hits = 1, then its own event hit it
  EXPECT_EQ(r->hits, 1);
  // Unknown keys and wrong kinds inside a record are errors with their path.
  EXPECT_FALSE(loadJson(R"({"objects": [{"components": [{"type": "Recorder", "fields": {
    "timeline": [{"time": "late"}, {"tmie": 1}]}}]}]})", "rec.json"));
  // Both mistakes are collected: reading goes on after the first error.
  std::vector<std::string> got;
  for (auto& e : errors) got.push_back(e.text());
  EXPECT_EQ(got, (std::vector<std::string>{
                     "rec.json: /objects/0/components/0/fields/timeline/0/time: expected a number, got \"late\"",
                     "rec.json: /objects/0/components/0/fields/timeline/1/tmie: unknown field \"tmie\""}));
}

// One file that must be refused. An empty message list means the text is not valid JSON; then only
// the file name and the words "broken JSON" are checked, not the parser's exact wording.
struct BrokenCase {
  const char* what;
  std::string json;
  std::vector<std::string> messages;  // each a full "FILE: PATH: message" line
};

TEST_F(Scenes, BrokenFilesAreRefusedWholeWithEveryError) {
  std::vector<ContentError> prefabErrors;
  // Fits its own limits: the steps 1 and 3 are within the count of 5. The last case overrides the
  // count with 2, so step 3 is then too large, which shows that the check runs again after
  // overrides.
  ASSERT_TRUE(content().addPrefab("limited", R"({"name": "L", "components": [{"type": "Limited", "fields": {
      "count": 5, "steps": [1, 3]}}]})", prefabErrors));
  // Some limits show only after combining values. A child at 200 under a scale of 1000 lies at
  // 200000 m, beyond the 100000 m world; scales of 1000 and 1000 multiply to 1000000, above 10000.
  // The layer 4294967296 is 2^32 and would become 0 if cut to 32 bits. 1e308 fits a double but not
  // a float, while 1e309 fits neither and counts as broken JSON. Field errors of "declared limits"
  // come sorted by field name, not in file order, and the expected lists depend on that.
  std::vector<BrokenCase> cases = {
      {"broken JSON", R"({"objects": [ {"name": "A" )", {}},
      {"unknown component", R"({"objects": [{"components": [{"type": "Nope"}]}]})",
       {"bad.json: /objects/0/components/0/type: unknown component \"Nope\""}},
      {"unknown field", R"({"objects": [{"components": [{"type": "Recorder", "fields": {"lable": "x"}}]}]})",
       {"bad.json: /objects/0/components/0/fields/lable: unknown field \"lable\" of Recorder"}},
      {"wrong type", R"({"objects": [{"components": [{"type": "Recorder", "fields": {"hits": "many"}}]}]})",
       {"bad.json: /objects/0/components/0/fields/hits: expected an integer, got \"many\""}},
      {"dangling reference",
       R"({"objects": [{"components": [{"type": "Recorder", "fields": {"buddy": {"ref": "ghost"}}}]}]})",
       {"bad.json: /objects/0/components/0/fields/buddy/ref: dangling reference to \"ghost\""}},
      {"unknown operation",
       R"({"objects": [{"id": "a", "components": [{"type": "Recorder", "fields": {"onPoke": [{"target": "a", "component": "Recorder", "op": "Explode"}]}}]}]})",
       {"bad.json: /objects/0/components/0/fields/onPoke/0/op: unknown operation \"Explode\" of Recorder taking no argument"}},
      {"several at once",
       R"({"objects": [{"layer": 40, "components": [{"type": "Nope"}, {"type": "Recorder", "fields": {"label": 3}}]}]})",
       {"bad.json: /objects/0/layer: expected a layer 0..31, got 40",
        "bad.json: /objects/0/components/0/type: unknown component \"Nope\"",
        "bad.json: /objects/0/components/1/fields/label: expected a string, got 3"}},
      {"unknown prefab", R"({"objects": [{"prefab": "../../etc/passwd"}]})",
       {"bad.json: /objects/0/prefab: unknown prefab \"../../etc/passwd\""}},
      {"a number beyond a double", R"({"objects": [{"name": "A", "position": [1e309, 0, 0]}]})", {}},
      {"a number beyond a float", R"({"objects": [{"name": "A", "position": [1e308, 0, 0]}]})",
       {"bad.json: /objects/0/position/0: the number 1e+308 is too large"}},
      {"a layer that wraps", R"({"objects": [{"layer": 4294967296}]})",
       {"bad.json: /objects/0/layer: expected a layer 0..31, got 4294967296"}},
      {"a quaternion of length 0", R"({"objects": [{"rotation": [0, 0, 0, 0]}]})",
       {"bad.json: /objects/0/rotation: a quaternion of length 0 is no rotation"}},
      {"beyond the world", R"({"objects": [{"position": [100001, 0, 0]}]})",
       {"bad.json: /objects/0/position/0: expected a number -100000..100000, got 100001"}},
      {"beyond the world through the parents",
       R"({"objects": [{"scale": [1000, 1000, 1000], "children": [{"position": [0, 200, 0]}]}]})",
       {"bad.json: /objects/0/children/0/position: the object may lie 200000 m from the origin; the world ends at 100000 m"}},
      {"scaled beyond the world",
       R"({"objects": [{"scale": [1000, 1, 1], "children": [{"scale": [1, 1000, 1]}]}]})",
       {"bad.json: /objects/0/children/0/scale: the object is scaled 1000000 times in the world; at most 10000"}},
      {"declared limits", R"({"objects": [{"components": [{"type": "Limited", "fields": {
          "radius": 0, "count": 101, "small": 256, "layers": -1, "extent": [1, 2000, 1], "mode": "fly",
          "steps": [1, 2, 3, 4, 5], "span": {"seconds": 61}}}]}]})",
       {"bad.json: /objects/0/components/0/fields/count: expected an integer 0..100, got 101",
        "bad.json: /objects/0/components/0/fields/extent/1: expected a number 0..1000, got 2000",
        "bad.json: /objects/0/components/0/fields/layers: expected an integer 0..4294967295, got -1",
        "bad.json: /objects/0/components/0/fields/mode: expected one of walk, run, got \"fly\"",
        "bad.json: /objects/0/components/0/fields/radius: expected a number 0.01..10, got 0",
        "bad.json: /objects/0/components/0/fields/small: expected an integer 0..255, got 256",
        "bad.json: /objects/0/components/0/fields/span/seconds: expected a number 0..60, got 61",
        "bad.json: /objects/0/components/0/fields/steps: expected at most 4 elements, got 5"}},
      {"an integer beyond 64 bits",
       R"({"objects": [{"components": [{"type": "Limited", "fields": {"count": 18446744073709551615}}]}]})",
       {"bad.json: /objects/0/components/0/fields/count: expected an integer 0..100, got 18446744073709551615"}},
      {"nested too deep", std::string(300, '[') + std::string(300, ']'),
       {"bad.json: /: nested deeper than 256 levels"}},
      // A component's own check of its fields together, also after a
      // prefab override.
      {"fields that do not fit together",
       R"({"objects": [{"components": [{"type": "Limited", "fields": {"count": 2, "steps": [1, 3, 4]}}]}]})",
       {"bad.json: /objects/0/components/0/fields/steps/1: step 3 exceeds count 2",
        "bad.json: /objects/0/components/0/fields/steps/2: step 4 exceeds count 2"}},
      {"an override that breaks them",
       R"({"objects": [{"prefab": "limited", "overrides": [{"component": "Limited", "fields": {"count": 2}}]}]})",
       {"bad.json: /objects/0/components/0/fields/steps/1: step 3 exceeds count 2"}},
  };
  for (auto& c : cases) {
    // Stands for the current scene, which a refused file must not touch.
    SceneObject* keep = create("keep");
    EXPECT_FALSE(loadJson(c.json, "bad.json")) << c.what;
    ASSERT_FALSE(errors.empty()) << c.what;
    if (c.messages.empty()) {
      EXPECT_EQ(errors[0].file, "bad.json") << c.what;
      EXPECT_NE(errors[0].message.find("broken JSON"), std::string::npos) << c.what;
    } else {
      std::vector<std::string> got;
      for (auto& e : errors) got.push_back(e.text());
      // Compares whole lists, so a missing, extra or reordered message fails the case.
      EXPECT_EQ(got, c.messages) << c.what;
    }
    // Nothing of the bad scene exists; the current scene stays.
    EXPECT_EQ(rt().find("keep"), keep) << c.what;
    // Exactly one object: a half-built scene would raise the count even if "keep" was still there.
    EXPECT_EQ(rt().allObjects().size(), 1u) << c.what;
    rt().destroy(keep);
    // The destroy completes at the end of a frame; without this step the next case would count two
    // objects.
    step();
  }
}

TEST_F(Scenes, AFieldDeclaredClampedIsClampedWithAWarning) {
  ASSERT_TRUE(loadJson(R"({"objects": [{"name": "A", "components": [{"type": "Limited", "fields": {"volume": 3}}]}]})",
                       "loud.json"))
      << (errors.empty() ? "" : errors[0].text());
  // Unlike the limits above, a value outside a clamped range does not refuse the file: 3 becomes 1
  // and loading succeeds.
  EXPECT_EQ(rt().find("A")->getComponent<test::Limited>()->volume, 1.0f);
  EXPECT_TRUE(log().contains("loud.json: /objects/0/components/0/fields/volume: 3 is outside 0..1; clamped to 1",
                             LogLevel::Warning))
      << log().dump();
}

TEST_F(Scenes, ObjectsNestedTooDeepAreRefused) {
  std::string json = R"({"objects": [)";
  // Each round opens one object and one array, about 143 levels of JSON in all. That stays below
  // the general limit of 256, so it is the limit on nested objects that stops the file.
  for (int i = 0; i < 70; ++i) json += R"({"children": [)";
  json += "{}";
  for (int i = 0; i < 70; ++i) json += "]}";
  json += "]}";
  EXPECT_FALSE(loadJson(json, "deep.json"));
  // One error for the whole chain, not one for each level past the limit.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, "objects nested more than 64 deep");
}

TEST_F(Scenes, PrefabInstancesTakeOverridesAndKeepInternalReferences) {
  std::vector<ContentError> errs;
  // The ids "root" and "kid" belong to the prefab, so two instances in one scene do not clash.
  ASSERT_TRUE(content().addPrefab("npc/pair", R"({
    "name": "Pair", "id": "root",
    "components": [ { "type": "Recorder", "fields": { "label": "root", "buddy": { "ref": "kid" } } } ],
    "children": [ { "id": "kid", "name": "Kid", "components": [ { "type": "Recorder", "fields": { "label": "kid" } } ] } ]
  })", errs));
  // The override picks its object by name within the instance. The id "p1" is given by the scene
  // and lets objects outside the instance refer to its root.
  ASSERT_TRUE(loadJson(R"({"objects": [
    { "id": "p1", "prefab": "npc/pair", "name": "First", "position": [5, 0, 0],
      "overrides": [ { "object": "Kid", "component": "Recorder", "fields": { "label": "first kid" } } ] },
    { "prefab": "npc/pair", "name": "Second" },
    { "name": "Watcher", "components": [ { "type": "Recorder", "fields": { "buddy": { "ref": "p1" } } } ] }
  ]})")) << (errors.empty() ? "" : errors[0].text());
  SceneObject* first = rt().find("First");
  SceneObject* second = rt().find("Second");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->position(), Vec3(5, 0, 0));
  EXPECT_EQ(first->find("Kid")->getComponent<Recorder>()->label, "first kid");
  // The override changed only the first instance, not the prefab behind both.
  EXPECT_EQ(second->find("Kid")->getComponent<Recorder>()->label, "kid");
  EXPECT_EQ(first->getComponent<Recorder>()->buddy.get(), first->find("Kid"));
  EXPECT_EQ(second->getComponent<Recorder>()->buddy.get(), second->find("Kid"));
  EXPECT_EQ(rt().find("Watcher")->getComponent<Recorder>()->buddy.get(), first);
}

namespace {
// Requests loads from inside update, to show when they take effect.
class Loader : public SceneComponent {
 public:
  // Filled by the test between frames; the next update passes them on in order and clears the
  // list, so they are requested once.
  std::vector<std::shared_ptr<const SceneDesc>> requests;
  bool after = false;
  void update() override {
    if (requests.empty()) return;
    for (auto& r : requests) runtime().loadScene(r);
    requests.clear();
    after = true;  // statements after the request still run
    trace().push_back("after-request");
  }
};
}  // namespace

TEST_F(Scenes, ALoadRequestedMidFrameTakesEffectAtTheEndAndTheLastOneWins) {
  // Parsing only gives a description; objects are built when the load takes effect.
  auto parse = [&](const char* json) { return content().parseScene(json, "s.json", errors); };
  auto one = parse(R"({"name": "One", "objects": [{"name": "FromOne"}]})");
  auto two = parse(R"({"name": "Two", "objects": [{"name": "FromTwo", "components": [{"type": "Recorder", "fields": {"label": "two"}}]}]})");
  ASSERT_TRUE(one && two);
  SceneObject* old = create("Old");
  old->addComponent<Recorder>()->label = "old";
  SceneObject* keeper = create("Keeper");
  // Keeps the loader alive through the load, so the test can still read it afterwards.
  rt().keepAcrossLoads(keeper);
  auto* loader = keeper->addComponent<Loader>();
  // Lets the old scene's start hooks pass, so the trace below covers just the frame with the
  // request.
  step();
  trace().clear();
  // Two requests in one frame: the second replaces the first, so nothing of "One" may be found
  // later.
  loader->requests = {one, two};
  step();
  EXPECT_TRUE(loader->after);
  // The old scene ran its whole frame, then went; the new one is built.
  auto pos = [&](const std::string& s) { return std::find(trace().begin(), trace().end(), s) - trace().begin(); };
  EXPECT_LT(pos("after-request"), pos("old.lateUpdate"));
  EXPECT_LT(pos("old.lateUpdate"), pos("old.onDestroy"));
  // The old objects are destroyed before the new ones wake, so the two scenes' hooks do not mix.
  EXPECT_LT(pos("old.onDestroy"), pos("two.awake"));
  EXPECT_EQ(rt().find("Old"), nullptr);
  EXPECT_EQ(rt().find("FromOne"), nullptr);
  ASSERT_NE(rt().find("FromTwo"), nullptr);
  EXPECT_EQ(rt().find("Keeper"), keeper);  // survivors are kept
  EXPECT_EQ(rt().activeSceneName(), "Two");
  EXPECT_EQ(std::count(trace().begin(), trace().end(), "two.start"), 0);  // start waits for the next frame
  step();
  EXPECT_EQ(std::count(trace().begin(), trace().end(), "two.start"), 1);
  // Time since the load counts from the new scene, and one frame of 1/61 s has passed.
  EXPECT_NEAR(rt().time().timeSinceLevelLoad(), 1.0 / 61, 1e-9);
}

TEST_F(Scenes, UnknownScenesAreRefusedAndTheCurrentOneStays) {
  create("Here");
  EXPECT_FALSE(rt().loadScene("Nowhere"));
  // Scenes can also be asked for by index; one that is not in the list is refused in the same way.
  EXPECT_FALSE(rt().loadScene(7));
  // A load would show only at the end of a frame, so the check has to come after one.
  step();
  EXPECT_NE(rt().find("Here"), nullptr);
  EXPECT_TRUE(log().contains("Scene \"Nowhere\" is not in the scene list", LogLevel::Error));
}

TEST(ContentIndex, AScenePathOutsideTheContentFolderIsRefused) {
  // The process id keeps test processes running side by side out of each other's folder.
  auto dir = std::filesystem::temp_directory_path() / ("content-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before open reads it.
  std::ofstream(dir / "scenes.json") << R"({"scenes": [{"name": "Evil", "file": "../../etc/passwd"}]})";
  std::vector<ContentError> errors;
  // The path climbs out of the folder, so opening fails on the list itself, and the error points
  // at the entry's "file" key.
  EXPECT_EQ(Content::open(dir.string(), errors), nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].path, "/scenes/0/file");
  std::filesystem::remove_all(dir);
}

namespace {
class Dice : public SceneComponent {
 public:
  std::vector<float> rolls;
  // Draws a fraction and an integer from 0 to 5 in each frame, so both kinds of draw feed the
  // comparison of seeds.
  void update() override { rolls.push_back(random().range(0.0f, 1.0f) + float(random().range(0, 6))); }
};
}  // namespace

TEST(Seeds, RunsWithTheSameSeedAreIdentical) {
  // Builds a separate runtime for each seed and returns a copy of the rolls, because the component
  // goes away with the fixture.
  auto run = [](uint64_t seed) {
    SceneFixture f(seed);
    auto* d = f.create("dice")->addComponent<Dice>();
    f.step(100);
    return d->rolls;
  };
  EXPECT_EQ(run(7), run(7));
  EXPECT_NE(run(7), run(8));
}

TEST(RandomRanges, EndsAreAsDocumented) {
  // A fixed seed makes the 10000 draws the same in every run.
  Random r(3);
  bool sawMin = false;
  for (int i = 0; i < 10000; ++i) {
    float v = r.value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    // Integers exclude the upper end, giving 2, 3 or 4, while the float ranges may return either
    // end.
    int k = r.range(2, 5);
    ASSERT_GE(k, 2);
    ASSERT_LT(k, 5);
    sawMin |= k == 2;
    float f = r.range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
    Vec2 c = r.insideUnitCircle();
    ASSERT_LE(c.x * c.x + c.y * c.y, 1.0f);
  }
  EXPECT_TRUE(sawMin);
  // An empty or reversed integer range is not an error: it gives the first argument.
  EXPECT_EQ(r.range(5, 5), 5);
  EXPECT_EQ(r.range(5, 2), 5);
}
