// The UI model drawn with ImGui (a CPU-only ImGui frame: no window needed):
// where canvas elements land in the window, which button a press reaches,
// and where shaped texts land in their boxes.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>

#include "SceneFixture.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Subtitle.h"
#include "platform/ui/Text.h"
#include "platform/ui/imgui/FontSet.h"
#include "platform/ui/imgui/TextPainter.h"
#include "platform/ui/imgui/UiDraw.h"

using namespace eng;

namespace {

class ImGuiFrame : public ::testing::Test, public test::SceneFixture {
 protected:
  imgui::FontSet fonts;
  imgui::TextPainter painter;
  imgui::UiDraw ui;
  SceneObject* canvas = nullptr;

  void SetUp() override {
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    fonts.build(imgui::FontFiles::system());
    canvas = create("Canvas");
    canvas->addComponent<Canvas>();  // 1920 x 1080
  }
  void TearDown() override { ImGui::DestroyContext(); }

  // A button at `pos` (canvas units from the centre) of `size`.
  Button* button(const char* name, Vec3 pos, Vec3 size, int* clicks) {
    SceneObject* o = create(name, canvas);
    auto* rt = o->addComponent<RectTransform>();
    rt->anchoredPosition = pos;
    rt->size = size;
    o->addComponent<Image>();
    auto* b = o->addComponent<Button>();
    b->onClick.addListener([clicks] { ++*clicks; });
    return b;
  }

  void frame(int w, int h) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(w), float(h));
    io.DeltaTime = 1.0f / 60;
    painter.beginFrame();
    ImGui::NewFrame();
    ui.draw(rt(), painter, w, h);
    ImGui::EndFrame();
  }
};

}  // namespace

TEST_F(ImGuiFrame, APressReachesTheButtonDrawnThereWithCanvasYUp) {
  int top = 0, bottom = 0;
  button("Top", {0, 200, 0}, {400, 100, 0}, &top);      // canvas y up: above the centre
  button("Bottom", {0, -200, 0}, {400, 100, 0}, &bottom);
  frame(960, 540);  // half the canvas size
  // The top button's centre: x 480, y 270 - 200 * 0.5.
  EXPECT_TRUE(ui.pointerPress(rt(), 480, 170));
  EXPECT_EQ(top, 1);
  EXPECT_EQ(bottom, 0);
  EXPECT_EQ(EventSystem::of(rt()).currentSelectedGameObject()->name(), "Top");
  EXPECT_TRUE(ui.pointerPress(rt(), 480, 370));
  EXPECT_EQ(bottom, 1);
  // Empty space clears the selection and clicks nothing.
  EXPECT_FALSE(ui.pointerPress(rt(), 20, 20));
  EXPECT_EQ(EventSystem::of(rt()).currentSelectedGameObject(), nullptr);
  EXPECT_EQ(top + bottom, 2);
}

TEST_F(ImGuiFrame, AWiderWindowCentresTheCanvasAndTheTopmostButtonWins) {
  int under = 0, over = 0, disabled = 0;
  button("Under", {0, 0, 0}, {400, 200, 0}, &under);
  button("Over", {0, 0, 0}, {100, 100, 0}, &over);
  frame(1600, 540);  // scale 0.5, centred: the canvas starts at x 320
  EXPECT_TRUE(ui.pointerPress(rt(), 800, 270));
  EXPECT_EQ(over, 1);
  EXPECT_EQ(under, 0);
  EXPECT_TRUE(ui.pointerPress(rt(), 800 - 80, 270));
  EXPECT_EQ(under, 1);
  // A button that is not interactable takes no click, and covers what is under it.
  Button* off = button("Off", {0, 0, 0}, {100, 100, 0}, &disabled);
  off->interactable = false;
  frame(1600, 540);
  EXPECT_FALSE(ui.pointerPress(rt(), 800, 270));
  EXPECT_EQ(disabled + over, 1);
}

TEST_F(ImGuiFrame, InactiveElementsAreNeitherDrawnNorPressed) {
  int clicks = 0;
  Button* b = button("Hidden", {0, 0, 0}, {400, 200, 0}, &clicks);
  SceneObject* label = create("Label", canvas);
  label->addComponent<Text>()->text = "Score";
  b->object().setActive(false);
  frame(960, 540);
  EXPECT_FALSE(ui.pointerPress(rt(), 480, 270));
  EXPECT_EQ(clicks, 0);
  imgui::UiDrawStats s = ui.draw(rt(), painter, 960, 540);
  EXPECT_EQ(s.buttons, 0);
  EXPECT_EQ(s.texts, 1);
}

// A subtitle sits at the bottom centre of the window whatever its own
// rectangle says, on a band darker than the line; the player's setting
// hides it from view only.
TEST_F(ImGuiFrame, SubtitlesSitBottomCentreOnADarkBandUnlessSwitchedOff) {
  SceneObject* line = create("Line", canvas);
  auto* rect = line->addComponent<RectTransform>();
  rect->anchoredPosition = {-700, 400, 0};  // top left: ignored
  line->addComponent<Text>()->text = "The gate opens at dusk.";
  line->addComponent<Subtitle>();
  frame(960, 540);
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  ASSERT_GT(dl->VtxBuffer.Size, 0);
  float lo = 1e9f, hi = -1e9f, top = 1e9f;
  bool dark = false;
  for (auto& v : dl->VtxBuffer) {
    lo = std::min(lo, v.pos.x);
    hi = std::max(hi, v.pos.x);
    top = std::min(top, v.pos.y);
    if ((v.col & 0xffffff) == 0 && (v.col >> 24) > 100) dark = true;
  }
  EXPECT_NEAR((lo + hi) / 2, 480, 3) << "centred";
  EXPECT_GT(top, 540 * 0.7f) << "in the bottom of the window";
  EXPECT_TRUE(dark) << "on a dark band";

  ui.setSubtitlesShown(false);
  frame(960, 540);
  EXPECT_EQ(ImGui::GetBackgroundDrawList()->VtxBuffer.Size, 0);
  EXPECT_TRUE(line->activeSelf());
}

// Glyph quads of the last text drawn into the background list: their
// horizontal extent in window pixels.
std::pair<float, float> inkSpan(ImDrawList& dl, int fromVertex) {
  float lo = 1e9f, hi = -1e9f;
  for (int i = fromVertex; i < dl.VtxBuffer.Size; ++i) {
    lo = std::min(lo, dl.VtxBuffer[i].pos.x);
    hi = std::max(hi, dl.VtxBuffer[i].pos.x);
  }
  return {lo, hi};
}

TEST_F(ImGuiFrame, ShapedTextsHangFromTheEdgeTheirDirectionStartsAtAndAreWholeOnTheFirstFrame) {
  if (!painter.catalog().knows("Noto Sans Arabic") || !painter.catalog().knows("Noto Sans JP"))
    GTEST_SKIP() << "Noto fonts not installed (fonts-noto-core, fonts-noto-cjk)";
  struct Case {
    const char* language;
    const char* text;
    bool rightToLeft;
    bool hangsRight;  // with the alignment UpperLeft
  };
  // In a right-to-left locale a line that starts with a Latin word still
  // reads right to left; elsewhere a paragraph takes its first letter's
  // direction unless the text asks for right to left.
  for (Case c : {Case{"ar", "WASD للحركة", false, true}, Case{"pt", "Play", true, true},
                 Case{"pt", "مرة Play", false, true},
                 Case{"ja", "設定を開く", false, false}, Case{"pt", "Configurações", false, false},
                 Case{"he", "שלום", false, true}}) {
    painter.setLanguage(c.language, std::string(c.language) == "ar" || std::string(c.language) == "he");
    painter.beginFrame();
    ImGui::GetIO().DisplaySize = ImVec2(960, 540);
    ImGui::NewFrame();
    ImDrawList& dl = *ImGui::GetBackgroundDrawList();
    int from = dl.VtxBuffer.Size;
    imgui::TextPaint paint;
    paint.pixelSize = 32;
    paint.rightToLeft = c.rightToLeft;
    painter.draw(dl, c.text, ImVec2(100, 100), ImVec2(700, 200), paint);
    auto [lo, hi] = inkSpan(dl, from);
    EXPECT_GT(dl.VtxBuffer.Size, from) << c.text;
    if (c.hangsRight) {
      EXPECT_NEAR(hi, 700, 6) << c.text << ": ends at the right edge";
      EXPECT_GT(lo, 300) << c.text;
    } else {
      EXPECT_NEAR(lo, 100, 6) << c.text << ": starts at the left edge";
      EXPECT_LT(hi, 500) << c.text;
    }
    const imgui::TextPainterStats& st = painter.stats();
    EXPECT_EQ(st.missingGlyphs, 0) << c.text;
    EXPECT_EQ(st.refusedGlyphs, 0) << c.text << ": every glyph baked in the frame that shows it";
    ImGui::EndFrame();
  }
}

TEST_F(ImGuiFrame, AFontsChangeNoticeAndANewLanguageLayTheTextOutAgain) {
  if (!painter.catalog().knows("Noto Sans JP")) GTEST_SKIP() << "Noto CJK not installed (fonts-noto-cjk)";
  FontRef title = fonts::get("Noto Sans");
  imgui::TextPaint paint;
  paint.font = title.get();
  auto faceOf = [&](const text::TextLayout& l) { return l.faces[l.glyphs.at(0).face]->name(); };
  painter.setLanguage("zh-Hans");
  EXPECT_EQ(faceOf(painter.layout("直", paint, 0)), "Noto Sans SC");
  painter.setLanguage("ja");
  EXPECT_EQ(faceOf(painter.layout("直", paint, 0)), "Noto Sans JP");
  painter.setLanguage("zh-Hans");
  title->appendFallback(fonts::get("Noto Sans TC"));
  title->notifyPropertiesChanged();
  EXPECT_EQ(faceOf(painter.layout("直", paint, 0)), "Noto Sans TC") << "the font's own fallback comes first";
  fonts::resetAll();
}

