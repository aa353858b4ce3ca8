// The render model: renderers and their material copies, primitive and
// triangle meshes, lights from scene files, and the eyelid blink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SceneFixture.h"
#include "platform/device/QualitySettings.h"
#include "platform/render/EyelidBlink.h"
#include "platform/render/Light.h"
#include "platform/render/Renderer.h"
#include "platform/render/ShadowSettings.h"

using namespace eng;

namespace {
// gtest builds a new fixture object for each TEST_F, so objects, errors and log lines do not carry
// over from one test to the next.
struct Render : ::testing::Test, test::SceneFixture {};
}  // namespace

TEST_F(Render, ARendererCopiesItsSharedMaterialOnceWhenAskedForItsOwn) {
  auto shared = std::make_shared<Material>(Shader("Standard"));
  shared->setColor("_TintColor", Color4::red());
  Renderer* a = create("A")->addComponent<Renderer>();
  Renderer* b = create("B")->addComponent<Renderer>();
  a->setSharedMaterial(shared);
  b->setSharedMaterial(shared);
  // The first call makes the copy. The later call must return the same pointer and leave the count
  // at 1, or changes made through an earlier pointer would be lost from the drawn material.
  Material* own = a->material();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, shared.get());
  EXPECT_EQ(own->getColor("_TintColor"), Color4::red()) << "the copy starts equal";
  own->setColor(Color4::green());
  own->setFloat("_Blink", 1);
  // Only _TintColor was set on the shared material, so its main color is still the default white;
  // the two are separate entries.
  EXPECT_EQ(shared->color(), Color4::white()) << "the shared one and its other users are untouched";
  // drawnMaterial only looks and does not copy, so B goes on sharing.
  EXPECT_EQ(b->drawnMaterial(), shared.get());
  EXPECT_EQ(a->drawnMaterial(), own);
  EXPECT_EQ(a->material(), own);
  EXPECT_EQ(a->materialCopies(), 1);

  a->setSharedMaterial(std::make_shared<Material>(Shader("Unlit/Color")));
  // This has to be asked before material() is called again, because that call makes a new copy,
  // now of the Unlit/Color material.
  EXPECT_FALSE(a->hasOwnMaterial()) << "a new shared material drops the old copy";
  EXPECT_EQ(a->material()->shader.name, "Unlit/Color");
}

TEST_F(Render, MaterialsComeFromTheRenderersFieldsAndAnEmptyShaderMeansNone) {
  ASSERT_TRUE(loadJson(R"({"objects": [
    {"name": "Crate", "components": [{"type": "Renderer", "fields": {
       "mesh": "box", "shader": "Custom/Blink", "color": [0.5, 0.25, 1], "mainTextureScale": [2, 3, 0],
       "shadowCasting": "shadowsOnly", "visible": true}}]},
    {"name": "Ghost", "components": [{"type": "Renderer", "fields": {"shader": ""}}]}
  ]})"))
      << (errors.empty() ? "" : errors[0].text());
  Renderer* crate = rt().find("Crate")->getComponent<Renderer>();
  Material* m = crate->sharedMaterial();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->shader.name, "Custom/Blink");
  EXPECT_EQ(m->color(), Color4(0.5f, 0.25f, 1));
  EXPECT_FLOAT_EQ(m->mainTextureScale.y, 3);
  // The scene sets visible to true, but shadowsOnly outweighs it: the crate is not drawn and still
  // casts.
  EXPECT_FALSE(crate->isVisible()) << "shadows only";
  EXPECT_TRUE(crate->castsShadows());
  Renderer* ghost = rt().find("Ghost")->getComponent<Renderer>();
  EXPECT_FALSE(ghost->hasMaterial());
  // With no shared material there is nothing to copy, so material() returns null and a caller has
  // to check for it.
  EXPECT_EQ(ghost->material(), nullptr);
}

TEST_F(Render, NamedFieldValuesAreCheckedAndBadTrianglesAreRefused) {
  EXPECT_FALSE(loadJson(R"({"objects": [{"name": "X", "components": [{"type": "Light", "fields": {"type": "laser"}}]}]})"))
      << "an unknown name refuses the file";
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text(),
            "test.scene.json: /objects/0/components/0/fields/type: expected one of directional, point, spot, got \"laser\"");
  EXPECT_EQ(rt().find("X"), nullptr) << "and nothing of it was built";
  // A triangle list beyond its vertices is refused with the index at fault.
  EXPECT_FALSE(loadJson(R"({"objects": [{"name": "Ramp", "components": [{"type": "Renderer", "fields": {
       "mesh": "triangles", "vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, 1, 3]}}]}]})"));
  // Still one error after two refused loads: each load reports only its own.
  ASSERT_EQ(errors.size(), 1u);
  // The path names the position in the list and the text names the value: entry 2 of [0, 1, 3] is
  // 3, while three vertices allow only 0 to 2.
  EXPECT_EQ(errors[0].text(),
            "test.scene.json: /objects/0/components/0/fields/triangles/2: vertex 3 of a mesh with 3 vertices");
  EXPECT_EQ(rt().find("Ramp"), nullptr);
  ASSERT_TRUE(loadJson(R"({"objects": [
    {"name": "Lamp", "components": [{"type": "Light", "fields": {
       "type": "spot", "color": [1, 0.5, 0], "intensity": 2, "range": 12, "spotAngle": 45,
       "renderMode": "forcePixel", "shadows": "soft"}}]}
  ]})"));
  Light* l = rt().find("Lamp")->getComponent<Light>();
  EXPECT_EQ(l->type, LightType::Spot);
  EXPECT_EQ(l->renderMode, LightRenderMode::ForcePixel);
  EXPECT_EQ(l->shadows, LightShadows::Soft);
  EXPECT_FLOAT_EQ(l->spotAngle, 45);
  EXPECT_TRUE(l->isLit());
  // Being lit depends on the component being enabled as well as on its own settings, which stay as
  // loaded.
  l->setEnabled(false);
  EXPECT_FALSE(l->isLit());
  // Set from code, the same mesh is not drawn.
  Renderer* ramp = create("Ramp")->addComponent<Renderer>();
  ramp->mesh = MeshKind::Triangles;
  ramp->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  ramp->triangles = {0, 1, 3};
  // Assigning the fields directly bypasses the loader's check, so the renderer has to judge the
  // mesh itself. The index list is the same one that was refused above.
  EXPECT_FALSE(ramp->meshValid());
}

// ---- eyelid blink ---------------------------------------------------------------

TEST_F(Render, ABlinkShutsThenOpensAndCallsBackAtEachMoment) {
  auto* b = create("camera")->addComponent<EyelidBlink>();
  std::vector<std::string> events;
  // Each callback records how far the lids are closed at the moment it runs, so the text proves
  // both the order and the position. std::to_string writes six decimals, hence 1.000000.
  b->Blink([&] { events.push_back("shut@" + std::to_string(b->closedAmount())); },
           [&] { events.push_back("open@" + std::to_string(b->closedAmount())); });
  EXPECT_TRUE(b->blinking());
  // The simulated times add up to 0.05, 0.12 and 0.52. The lids must be on their way at the first,
  // have shut by the second and be open again by the third.
  simulate(0.05);
  EXPECT_GT(b->closedAmount(), 0);
  EXPECT_LT(b->closedAmount(), 1);
  EXPECT_TRUE(events.empty());
  simulate(0.07);
  EXPECT_EQ(events, std::vector<std::string>{"shut@1.000000"});
  simulate(0.4);
  EXPECT_EQ(events, (std::vector<std::string>{"shut@1.000000", "open@0.000000"}));
  EXPECT_FALSE(b->blinking());
  EXPECT_EQ(b->blinksPlayed(), 1);
}

TEST_F(Render, ABlinkAskedForDuringOneJoinsItAndNoCallbackIsLost) {
  auto* b = create("camera")->addComponent<EyelidBlink>();
  // The counters add up over the whole test, so each expected number includes the calls before it.
  int shut = 0, open = 0;
  b->Blink([&] { ++shut; }, [&] { ++open; });
  simulate(0.05);
  b->Blink([&] { ++shut; }, [&] { ++open; });  // before shut: joins it
  simulate(0.1);
  EXPECT_EQ(shut, 2);
  b->Blink([&] { ++shut; }, [&] { ++open; });  // past shut: its shut callback at once
  EXPECT_EQ(shut, 3);
  simulate(0.5);
  // The third call came after the shut moment, yet its open callback waits for the same opening as
  // the other two. All three requests count as one blink.
  EXPECT_EQ(open, 3);
  EXPECT_EQ(b->blinksPlayed(), 1);

  // Cut short: the pending callbacks still run and the lids open.
  b->Blink([&] { ++shut; }, [&] { ++open; });
  // One frame lets the new blink get under way, so the deactivation below interrupts it.
  step();
  b->object().setActive(false);
  // No frame is run after setActive, so both callbacks must have come from inside that call. Code
  // that waits for a blink is therefore not left hanging when its object is switched off.
  EXPECT_EQ(shut, 4);
  EXPECT_EQ(open, 4);
  EXPECT_EQ(b->closedAmount(), 0);
  // Asked for while inactive: logged, callbacks run at once.
  b->Blink([&] { ++shut; }, [&] { ++open; });
  EXPECT_EQ(open, 5);
  EXPECT_TRUE(log().contains("EyelidBlink on \"camera\" is not active: no blink", LogLevel::Warning));
}

TEST_F(Render, TheBlinkIsCallableFromSceneEvents) {
  SceneObject* cam = create("camera");
  auto* b = cam->addComponent<EyelidBlink>();
  // The message is sent by name and brings no callbacks, so Blink has to work with none to call.
  // The 1 is the result for the single component here that takes it.
  EXPECT_EQ(cam->sendMessage("Blink"), 1);
  EXPECT_TRUE(b->blinking());
}

TEST(ShadowChoice, EachQualityLevelChoosesItsShadowMapsAndReach) {
  Runtime rt;
  QualitySettings q(rt);
  // level is an index into q.levels(); index 4 has no row. In the rows with shadows, the spot map
  // is half the size of the sun map. A disabled level expects 0 for every number, even where it
  // sets a distance.
  struct Case {
    int level;
    bool enabled;
    int sun, spot, spots;
    float distance;
    bool soft;
  } cases[] = {
      {0, false, 0, 0, 0, 0, false},       // Very Low
      {1, false, 0, 0, 0, 0, false},       // Low: distance set, shadows disabled
      {2, true, 512, 256, 1, 20, false},   // Medium
      {3, true, 1024, 512, 1, 30, false},  // High
      {5, true, 4096, 2048, 2, 60, true},  // Ultra
      {6, true, 1024, 512, 1, 25, false},  // SD, the standard tier
      {7, true, 2048, 1024, 2, 40, true},  // HIGH
  };
  for (const Case& c : cases) {
    // Names the level in any failure message, since all rows share the same checks.
    SCOPED_TRACE(q.levels()[size_t(c.level)].name);
    ShadowSettings s = shadowSettingsFor(q.levels()[size_t(c.level)]);
    EXPECT_EQ(s.enabled, c.enabled);
    EXPECT_EQ(s.sunResolution, c.sun);
    EXPECT_EQ(s.spotResolution, c.spot);
    EXPECT_EQ(s.maxSpotShadows, c.spots);
    EXPECT_FLOAT_EQ(s.distance, c.distance);
    EXPECT_EQ(s.allowSoft, c.soft);
  }
}

TEST(ShadowChoice, LightsCastAsTheirModeAndTheLevelAllow) {
  QualityLevel hardOnly{"H", 1, ShadowQuality::HardOnly, 30}, all{"A", 1, ShadowQuality::All, 30},
      none{"N", 1, ShadowQuality::Disable, 30}, odd{"Odd", 1, ShadowQuality::All, 30};
  odd.shadowResolution = 3000;  // not a power of two: the next one up
  // 3000 lies between 2048 and 4096, so the sun map gets 4096.
  EXPECT_EQ(shadowSettingsFor(odd).sunResolution, 4096);
  // A shadow needs the consent of both sides. A soft light on the hardOnly level still casts, but
  // with a hard edge; on the none level nothing casts, whatever the light asks for.
  struct Case {
    const QualityLevel* level;
    LightShadows mode;
    bool casts, soft;
  } cases[] = {
      {&all, LightShadows::None, false, false},  {&all, LightShadows::Hard, true, false},
      {&all, LightShadows::Soft, true, true},    {&hardOnly, LightShadows::Soft, true, false},
      {&none, LightShadows::Hard, false, false}, {&none, LightShadows::Soft, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level->name + " " + std::to_string(int(c.mode)));
    ShadowSettings s = shadowSettingsFor(*c.level);
    EXPECT_EQ(castsShadow(s, c.mode), c.casts);
    EXPECT_EQ(softShadow(s, c.mode), c.soft);
  }
}
