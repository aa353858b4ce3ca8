// Flickering and pulsing lights, the light manager, per-pixel light lists,
// shader swaps and the camera blink relay.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "device/CallBlinkEye.h"
#include "device/ChangeShader.h"
#include "device/FlickerLights.h"
#include "device/LightManager.h"
#include "device/PointLightChanges.h"
#include "platform/core/Random.h"
#include "platform/render/EyelidBlink.h"
#include "platform/render/Light.h"
#include "platform/render/Renderer.h"

using namespace eng;
using namespace game;

namespace {

// Steps a seeded runtime frame by frame and compares light colours, materials and log lines with
// values worked out by hand. The flicker tests put a component on a light from lamp(), let
// toggles() record when its colour changes, and check those times against the allowed waits; the
// pulse tests count frames instead. Time is reckoned in frames of 1/61 second, so most timing
// checks allow for about one frame. Components with a missing light, renderer or camera are
// checked through the log.
constexpr Color4 kBase{0.2f, 0.3f, 0.4f, 1};
constexpr Color4 kRed{1, 0, 0, 1};

struct Lights : ::testing::Test, test::SceneFixture {
  // The first flicker test replays the draws from a source seeded with the same 7, so change both
  // together.
  Lights() : SceneFixture(7) {}

  Light* lamp(const char* name = "Lamp", Color4 c = kBase) {
    Light* l = create(name)->addComponent<Light>();
    l->color = c;
    return l;
  }
  // Times (game seconds) at which the light's colour changed, over `seconds`.
  std::vector<double> toggles(Light* l, double seconds, std::vector<Color4>* colours = nullptr) {
    std::vector<double> at;
    // The colour at the time of the call is the starting point, so attach and set up the component
    // first, before its first frame.
    Color4 last = l->color;
    double end = rt().time().now() + seconds;
    while (rt().time().now() < end) {
      // The colour is read once after each frame, so the recorded times are frame times, and a
      // change undone within the same frame goes unseen.
      step();
      // An exact comparison, fit for flickers that jump between two colours; a pulsing light would
      // add an entry for nearly every frame.
      if (l->color != last) {
        at.push_back(rt().time().now());
        if (colours) colours->push_back(l->color);
        last = l->color;
      }
    }
    return at;
  }
};

// Counts lines, not occurrences: a line holding the part twice still adds one.
int mentions(const LogCapture& log, const std::string& part) {
  int n = 0;
  for (auto& l : log.lines()) n += l.text.find(part) != std::string::npos;
  return n;
}

// All four channels, alpha included, must each differ by less than eps.
bool near(Color4 a, Color4 b, float eps = 0.02f) {
  return std::fabs(a.r - b.r) < eps && std::fabs(a.g - b.g) < eps && std::fabs(a.b - b.b) < eps &&
         std::fabs(a.a - b.a) < eps;
}

}  // namespace

TEST_F(Lights, FlickerWaitsAreDrawnFromTheSeededSourceAndAlternateColours) {
  Light* l = lamp();
  auto* f = l->object().addComponent<distortedLightOptimized>();
  f->distortColor = kRed;
  f->blinkFrequency = 0.5f;

  // The same draws from a source with the runtime's seed: each toggle lands
  // on the first frame at or after the previous one plus the drawn wait.
  Random expected(7);
  std::vector<Color4> colours;
  std::vector<double> at = toggles(l, 5, &colours);
  // Certain to be reached: a wait is at most 0.5 seconds plus one frame of rounding, about 0.516,
  // so nine toggles fit into the 5 seconds.
  ASSERT_GE(at.size(), 8u);
  double t = 1.0 / 61;  // the routine starts on the first frame
  for (size_t i = 0; i < 8; ++i) {
    // One draw per toggle, in the same order as the component makes them. Anything else drawing
    // from the runtime's source in this test would shift the sequence.
    float wait = expected.range(0.0f, 0.5f);
    // Even a wait of zero takes one frame, so two toggles cannot share a frame.
    t = wait <= 0 ? t + 1.0 / 61 : t + wait;
    EXPECT_NEAR(at[i], t, 1.0 / 61 + 1e-6) << "toggle " << i;
    // Continues from the observed frame, not the ideal time, so rounding does not add up. A drawn
    // wait of 0.1 seconds is 6.1 frames and lands on the seventh, about 0.015 seconds late, and
    // the next wait counts from there.
    t = at[i];
    EXPECT_EQ(colours[i], i % 2 == 0 ? kRed : kBase) << "toggle " << i;
  }
  EXPECT_EQ(f->baseColor, kBase) << "captured from the light";
}

TEST_F(Lights, FlickerEdgeCases) {
  // A flicker colour equal to the light's own keeps it steady.
  Light* steady = lamp("Steady");
  steady->object().addComponent<HE_H_distortedLightOptimized>()->distortColor = kBase;
  // No wait at all: a toggle every frame.
  Light* fast = lamp("Fast");
  auto* f = fast->object().addComponent<distortedLightOptimized>();
  f->distortColor = kRed;
  // With an upper limit of 0 every drawn wait is 0.
  f->blinkFrequency = 0;
  step();  // first frame: the routines start
  // The frame above only started the routines, so the first change to red comes at i = 0 and the
  // sixth toggle ends on the base colour.
  for (int i = 0; i < 6; ++i) {
    step();
    EXPECT_EQ(fast->color, i % 2 == 0 ? kRed : kBase) << "frame " << i;
    EXPECT_EQ(steady->color, kBase);
  }
  // A colour set from outside flips to the flicker colour on the next toggle.
  fast->color = Color4::green();
  step();
  EXPECT_EQ(fast->color, kRed);
}

TEST_F(Lights, PulseReachesTheTopAfterOneOverFrequencySecondsThenTurnsBack) {
  for (float frequency : {1.0f, 0.5f}) {
    SCOPED_TRACE(frequency);
    Light* l = lamp("Pulse");
    auto* p = l->object().addComponent<lerpedLightOptimized>();
    p->distortColor = kRed;
    p->blinkFrequency = frequency;
    int frames = 0;
    // The limit makes a pulse that never turns fail the checks below instead of hanging the run;
    // the slower one needs about 122 frames.
    while (p->direction == 1 && frames < 400) {
      step();
      ++frames;
      // Halfway up: frame 30 of 61 at frequency 1, and frame 61 of 122 at 0.5. At the faster rate
      // one frame moves a channel by at most 0.8 / 61, about 0.013, which is inside near()'s 0.02.
      if (frames == int(30.5 / frequency)) {
        EXPECT_TRUE(near(l->color, kBase + (kRed - kBase) * 0.5f)) << l->color;
      }
    }
    EXPECT_NEAR(frames / 61.0, 1 / frequency, 1.5 / 61) << "seconds to the top";
    // Exactly the flicker colour, so the pulse stops at the top and does not overshoot by part of
    // a frame.
    EXPECT_EQ(l->color, kRed);
    step();
    EXPECT_LT(p->lerper, 1) << "and back down";
    rt().destroy(&l->object());
    step();
  }
}

TEST_F(Lights, PulseWithoutALightWarnsAndSwitchesItselfOff) {
  auto* p = create("No Lamp")->addComponent<lerpedLightOptimized>();
  step();
  EXPECT_TRUE(log().contains("Nenhum componente Light encontrado no objeto!", LogLevel::Warning));
  EXPECT_FALSE(p->enabled());
}

TEST_F(Lights, FlickerWithoutALightIsLoggedAndSkipped) {
  create("No Lamp")->addComponent<distortedLightOptimized>();
  step(3);
  // Three frames have run, so the problem is reported once and not on every frame.
  EXPECT_EQ(mentions(log(), "distortedLightOptimized on \"No Lamp\": no Light on the object"), 1);
}

TEST_F(Lights, ManagerFlickersWithinHalfToOneAndAHalfTimesTheFrequencyAndReturnsToBase) {
  Light* a = lamp("A");
  Light* b = lamp("B", Color4::blue());
  auto* m = create("Lights")->addComponent<LightManager>();
  // The white is only a placeholder for baseColor: the manager replaces it with the light's own
  // colour, as checked further down. With a frequency of 1 the waits run from 0.5 to 1.5 seconds.
  m->distortedLights.push_back({a, kRed, Color4::white(), 1.0f});
  m->distortedLights.push_back({nullptr, kRed, Color4::white(), 1.0f});  // an empty record is skipped
  m->lerpedLights.push_back({b, kRed, Color4::white(), 2.0f});

  std::vector<Color4> colours;
  std::vector<double> at = toggles(a, 12, &colours);
  ASSERT_GE(at.size(), 6u);
  // The wait for the first toggle counts from the first frame, when the routine starts.
  double previous = 1.0 / 61;
  for (size_t i = 0; i < at.size(); ++i) {
    double wait = at[i] - previous;
    EXPECT_GE(wait, 0.5 - 1e-6) << i;
    // Only the upper limit gets an extra frame, because waiting for the next frame can lengthen a
    // wait but not shorten it.
    EXPECT_LE(wait, 1.5 + 1.0 / 61 + 1e-6) << i;
    EXPECT_EQ(colours[i], i % 2 == 0 ? kRed : kBase);
    previous = at[i];
  }
  EXPECT_EQ(m->distortedLights[0].baseColor, kBase);
  EXPECT_EQ(m->lerpedLights[0].baseColor, Color4::blue());

  // Changed from outside: the manager's next toggle brings back the base.
  a->color = Color4::green();
  // 100 frames are about 1.64 seconds, more than the longest wait of 1.5 seconds plus a frame.
  for (int i = 0; i < 100 && a->color == Color4::green(); ++i) step();
  // Unlike distortedLightOptimized, which turns a foreign colour into the flicker colour, the
  // manager goes to the base.
  EXPECT_EQ(a->color, kBase);
}

TEST_F(Lights, ManagerPulseRisesAndFallsAtItsSpeed) {
  Light* b = lamp("B", Color4::black());
  auto* m = create("Lights")->addComponent<LightManager>();
  m->lerpedLights.push_back({b, Color4::white(), Color4::white(), 2.0f});
  int frames = 0;
  while (b->color != Color4::white() && frames < 200) {
    step();
    ++frames;
  }
  EXPECT_NEAR(frames / 61.0, 0.5, 1.5 / 61) << "a speed of 2 reaches the top in half a second";
  // At speed 2, 15 frames take off 15 * 2 / 61, about 0.49, which leaves roughly half of the
  // white.
  step(15);
  EXPECT_TRUE(near(b->color, {0.5f, 0.5f, 0.5f, 1}, 0.04f)) << b->color;
  // A destroyed light is left alone.
  rt().destroy(&b->object());
  // The record is still in lerpedLights, so the manager meets the destroyed light on each of these
  // frames.
  step(3);
  EXPECT_EQ(log().countLevel(LogLevel::Error), 0);
}

TEST_F(Lights, PointLightChangesForcesPerPixelAndSkipsMissingLights) {
  Light* a = lamp("A");
  Light* gone = lamp("Gone");
  // Taken while the light still exists, so entry 2 is a reference that went dead, unlike the plain
  // null in entry 1. Both are reported by their index counted from 0.
  Ref<Light> goneRef = gone;
  rt().destroy(&gone->object());
  step();
  auto* p = create("Per Pixel")->addComponent<PointLightChanges>();
  p->LightList = {a, nullptr, goneRef};
  step();
  EXPECT_EQ(a->renderMode, LightRenderMode::ForcePixel);
  EXPECT_EQ(mentions(log(), "LightList entry 1 has no light; skipped"), 1);
  EXPECT_EQ(mentions(log(), "LightList entry 2 has no light; skipped"), 1);
}

// ---- shader swaps ------------------------------------------------------------

TEST_F(Lights, ChangeShadersSwapsEachActiveRendererOnItsOwnCopy) {
  // One material for the three props, so a swap made directly on it would show on all of them and
  // fail the checks on shared below.
  auto shared = std::make_shared<Material>(Shader("Standard"));
  SceneObject* root = create("Props");
  std::vector<Renderer*> rs;
  for (const char* n : {"Crate", "Barrel", "Lamp Post"}) {
    Renderer* r = create(n, root)->addComponent<Renderer>();
    r->setSharedMaterial(shared);
    rs.push_back(r);
  }
  // Deactivated before the first frame, when the swap runs, which is why three changes are logged
  // for four renderers.
  Renderer* hidden = create("Stored", root)->addComponent<Renderer>();
  hidden->object().setActive(false);
  auto* c = root->addComponent<ChangeShaderAllRuntime>();
  c->newShader = Shader("Custom/Blink");
  step();
  EXPECT_EQ(log().count("Shader changed to: Custom/Blink"), 3);
  for (Renderer* r : rs) {
    ASSERT_TRUE(r->hasOwnMaterial());
    EXPECT_EQ(r->material()->shader.name, "Custom/Blink");
    EXPECT_EQ(r->material()->getFloat("_Blink"), 1);
  }
  EXPECT_EQ(shared->shader.name, "Standard") << "the shared material is untouched";
  EXPECT_FALSE(shared->hasFloat("_Blink"));
  EXPECT_FALSE(hidden->hasOwnMaterial()) << "inactive renderers are left alone";

  // A second swap reuses each renderer's copy.
  c->floatPropertyName = "_Glow";
  c->ChangeShaderParameter(Shader("Unlit/Color"));
  for (Renderer* r : rs) {
    // Still one copy after two swaps, so repeated swaps do not pile up materials.
    EXPECT_EQ(r->materialCopies(), 1);
    EXPECT_EQ(r->material()->shader.name, "Unlit/Color");
    EXPECT_EQ(r->material()->getFloat("_Glow"), 1);
  }
}

TEST_F(Lights, ShaderSwapFailures) {
  SceneObject* root = create("Props");
  Renderer* r = root->addComponent<Renderer>();
  auto* all = root->addComponent<ChangeShaderAllRuntime>();
  // Keeps the first frame from swapping, so the direct calls below account for all the changes
  // made by this component.
  all->ActiveOnStart = false;
  step();
  all->ChangeShaderParameter(Shader());
  EXPECT_EQ(log().count("Renderer or Shader is null!"), 1);
  EXPECT_FALSE(r->hasOwnMaterial()) << "nothing changed";

  // A renderer without a material is logged and skipped; the others swap.
  Renderer* bare = create("Bare", root)->addComponent<Renderer>();
  // An empty shader is what leaves this renderer without a material; the other one keeps the
  // material it was created with.
  bare->shader = Shader();
  all->ChangeShaderParameter(Shader("Custom/Blink"));
  EXPECT_EQ(mentions(log(), "the renderer on \"Bare\" has no material; shader not changed"), 1);
  EXPECT_EQ(r->material()->shader.name, "Custom/Blink");

  // The single swap without a renderer, and without a shader.
  create("Empty")->addComponent<ChangeShaderRuntime>()->newShader = Shader("Custom/Blink");
  create("Crate")->addComponent<Renderer>()->object().addComponent<ChangeShaderRuntime>();
  step();
  // The count covers the whole test: one from the empty shader passed above, one from "Empty"
  // without a renderer and one from "Crate" without a new shader.
  EXPECT_EQ(log().count("Renderer or Shader is null!"), 3);
}

TEST_F(Lights, ChangeShaderRuntimeSwapsItsRendererOnTheFirstFrame) {
  SceneObject* o = create("Door");
  Renderer* r = o->addComponent<Renderer>();
  auto* c = o->addComponent<ChangeShaderRuntime>();
  c->newShader = Shader("Custom/Blink");
  EXPECT_FALSE(r->hasOwnMaterial());
  step();
  EXPECT_EQ(r->material()->shader.name, "Custom/Blink");
  EXPECT_EQ(r->material()->getFloat("_Blink"), 1);
  // Reading the shared material afterwards shows that the swap went to the renderer's own copy.
  EXPECT_EQ(r->sharedMaterial()->shader.name, "Standard");
  EXPECT_TRUE(log().contains("Shader changed to: Custom/Blink", LogLevel::Info));
}

// ---- blink relay ---------------------------------------------------------------

TEST_F(Lights, CallBlinkEyeBlinksTheCameraAndLogsACameraWithoutTheEffect) {
  auto* relay = create("Wake Up")->addComponent<CallBlinkEye>();
  relay->Blink();  // no camera: nothing
  // Having no camera at all is silent, while a camera without the effect is logged below.
  EXPECT_EQ(log().lines().size(), 0u);

  // Only the name marks this object as the camera, so renaming it would break the test.
  SceneObject* camera = create("camera");
  relay->Blink();
  EXPECT_EQ(log().count("CallBlinkEye on \"Wake Up\": the camera has no EyelidBlink; no blink"), 1);

  auto* blink = camera->addComponent<EyelidBlink>();
  relay->Blink();
  EXPECT_TRUE(blink->blinking());
  simulate(1);
  // Exactly one: the two earlier calls left no blink waiting to be played.
  EXPECT_EQ(blink->blinksPlayed(), 1);
}
