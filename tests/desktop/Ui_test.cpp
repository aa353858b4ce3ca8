// The UI model drawn with ImGui (a CPU-only ImGui frame: no window needed):
// where canvas elements land in the window, which button a press reaches,
// and the font atlas growing for new scripts.
#include <gtest/gtest.h>

#include <imgui.h>

#include "SceneFixture.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/imgui/FontSet.h"
#include "platform/ui/imgui/UiDraw.h"

using namespace eng;

namespace {

class ImGuiFrame : public ::testing::Test, public test::SceneFixture {
 protected:
  imgui::FontSet fonts;
  imgui::UiDraw ui;
  SceneObject* canvas = nullptr;

  void SetUp() override {
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    fonts.build(imgui::FontFiles::system(), "");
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
    fonts.rebuildIfNeeded();
    ImGui::NewFrame();
    ui.draw(rt(), fonts, w, h);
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
  imgui::UiDrawStats s = ui.draw(rt(), fonts, 960, 540);
  EXPECT_EQ(s.buttons, 0);
  EXPECT_EQ(s.texts, 1);
}

TEST(UiFonts, CodePointsDecodeUtf8AndSkipBrokenBytes) {
  EXPECT_EQ(imgui::codePoints("Aé竞"), (std::vector<uint16_t>{'A', 0xE9, 0x7ADE}));
  EXPECT_EQ(imgui::codePoints("a\xff" "b\xe7\xab"), (std::vector<uint16_t>{'a', 'b'}));
  EXPECT_TRUE(imgui::codePoints("\xf0\x9f\x98\x80").empty()) << "outside the plane ImGui draws";
}

TEST(UiFonts, NewChineseAndArabicCharactersJoinTheAtlas) {
  ImGui::CreateContext();
  imgui::FontSet fonts;
  imgui::FontFiles files = imgui::FontFiles::system();
  if (files.cjk.empty() || files.arabic.empty()) {
    ImGui::DestroyContext();
    GTEST_SKIP() << "Noto fonts not installed";
  }
  fonts.build(files, "竞");
  EXPECT_EQ(fonts.extraGlyphCount(), 1u);
  EXPECT_NE(fonts.font(16)->FindGlyphNoFallback(0x7ADE), nullptr);
  fonts.noteText("Hello 技场 مرحبا");
  EXPECT_TRUE(fonts.rebuildIfNeeded());
  EXPECT_NE(fonts.font(16)->FindGlyphNoFallback(0x6280), nullptr);   // 技
  EXPECT_NE(fonts.font(34)->FindGlyphNoFallback(0x0645), nullptr);   // م
  fonts.noteText("技场");
  EXPECT_FALSE(fonts.rebuildIfNeeded()) << "nothing new to bake";
  ImGui::DestroyContext();
}
