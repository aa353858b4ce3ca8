#include "DesktopHud.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "platform/localization/LocalizationService.h"
#include "platform/render/EyelidBlink.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/imgui/TextPainter.h"
#include "player/LevelLoadFade.h"
#include "player/MainMenu.h"
#include "player/PlayerHud.h"

namespace app {

namespace {
ImU32 rgba(eng::Color4 c) {
  auto b = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

// A text of the string tables in the selected language (English, then the
// key, when it has none).
std::string tr(eng::Runtime& rt, const char* table, const char* entry) {
  auto* s = rt.service<eng::LocalizationService>();
  return s ? s->translate(table, entry) : std::string(entry);
}

eng::imgui::TextPaint paint(float px, ImU32 color, eng::TextAlignment align, bool shadow = true) {
  eng::imgui::TextPaint p;
  p.pixelSize = px;
  p.color = color;
  p.alignment = align;
  if (shadow) {
    p.shadow = IM_COL32(0, 0, 0, 150);
    p.shadowOffset = 2;
  }
  return p;
}
}  // namespace

void DesktopHud::draw(eng::Runtime& rt, eng::imgui::TextPainter& text, int width, int height, bool windowPaused) {
  ImDrawList& dl = *ImGui::GetBackgroundDrawList();
  float w = float(width), h = float(height);
  float unit = h / 720.0f;  // HUD sizes are given for a 720-pixel-high window
  ImVec2 centre(w * 0.5f, h * 0.5f);

  if (auto* hud = rt.findObjectOfType<game::PlayerHud>()) {
    if (hud->painFlash.a > 0) dl.AddRectFilled(ImVec2(0, 0), ImVec2(w, h), rgba(hud->painFlash));
    if (hud->crosshairVisible) {
      float gap = 4 * unit, len = 9 * unit, t = std::max(1.5f, 2 * unit);
      ImU32 dark = IM_COL32(0, 0, 0, 140), light = IM_COL32(235, 235, 235, 220);
      for (ImU32 c : {dark, light}) {
        float o = c == dark ? 1 : 0;
        dl.AddLine(ImVec2(centre.x - gap - len + o, centre.y + o), ImVec2(centre.x - gap + o, centre.y + o), c, t);
        dl.AddLine(ImVec2(centre.x + gap + o, centre.y + o), ImVec2(centre.x + gap + len + o, centre.y + o), c, t);
        dl.AddLine(ImVec2(centre.x + o, centre.y - gap - len + o), ImVec2(centre.x + o, centre.y - gap + o), c, t);
        dl.AddLine(ImVec2(centre.x + o, centre.y + gap + o), ImVec2(centre.x + o, centre.y + gap + len + o), c, t);
      }
    }
    if (hud->hitMarkerVisible) {
      float a = 6 * unit, b = 13 * unit, t = std::max(1.5f, 2.5f * unit);
      ImU32 c = IM_COL32(255, 255, 255, 230);
      for (int sx : {-1, 1})
        for (int sy : {-1, 1})
          dl.AddLine(ImVec2(centre.x + sx * a, centre.y + sy * a), ImVec2(centre.x + sx * b, centre.y + sy * b), c, t);
    }
    // The canvas may carry its own health texts; then the UI model shows it.
    if (!hud->healthText.empty() && !hud->healthUiText.get()) {
      float px = 34 * unit;
      std::string label = "+ " + hud->healthText;
      text.draw(dl, label, ImVec2(28 * unit, h * 0.5f), ImVec2(w * 0.5f, h - 28 * unit),
                paint(px, rgba(hud->healthColor), eng::TextAlignment::LowerLeft));
    }
    if (!hud->helpText.empty()) {
      auto p = paint(22 * unit, IM_COL32(240, 240, 240, 255), eng::TextAlignment::UpperCenter, false);
      ImVec2 size = text.measure(hud->helpText, p, w * 0.8f);
      ImVec2 pos(centre.x - size.x * 0.5f, h * 0.78f);
      dl.AddRectFilled(ImVec2(pos.x - 12 * unit, pos.y - 6 * unit),
                       ImVec2(pos.x + size.x + 12 * unit, pos.y + size.y + 6 * unit), IM_COL32(0, 0, 0, 120),
                       6 * unit);
      text.draw(dl, hud->helpText, ImVec2(centre.x - w * 0.4f, pos.y), ImVec2(centre.x + w * 0.4f, h), p);
    }
  }

  // The eyelid blink of the main camera: lids from the top and the bottom.
  if (auto* cam = eng::Camera::main(rt))
    if (auto* lids = cam->object().getComponent<eng::EyelidBlink>(); lids && lids->closedAmount() > 0) {
      float half = h * 0.5f * std::clamp(lids->closedAmount(), 0.0f, 1.0f);
      dl.AddRectFilled(ImVec2(0, 0), ImVec2(w, half + 1), IM_COL32(0, 0, 0, 255));
      dl.AddRectFilled(ImVec2(0, h - half - 1), ImVec2(w, h), IM_COL32(0, 0, 0, 255));
    }

  for (auto* fade : rt.findObjectsOfType<game::LevelLoadFade>())
    if (fade->color.a > 0) dl.AddRectFilled(ImVec2(0, 0), ImVec2(w, h), rgba(fade->color));

  pauseMenu(rt, text, width, height);

  if (windowPaused) {
    dl.AddRectFilled(ImVec2(0, 0), ImVec2(w, h), IM_COL32(0, 0, 0, 110));
    text.draw(dl, tr(rt, "UI", "pause.title"), ImVec2(0, 0), ImVec2(w, centre.y),
              paint(52 * unit, IM_COL32(255, 255, 255, 255), eng::TextAlignment::LowerCenter));
    text.draw(dl, tr(rt, "UI", "window.background"), ImVec2(0, centre.y + 8 * unit), ImVec2(w, h),
              paint(22 * unit, IM_COL32(220, 220, 220, 255), eng::TextAlignment::UpperCenter));
  }
}

void DesktopHud::pauseMenu(eng::Runtime& rt, eng::imgui::TextPainter& text, int width, int height) {
  game::MainMenu* menu = nullptr;
  for (auto* m : rt.findObjectsOfType<game::MainMenu>())
    if (m->isActiveAndEnabled() && !m->useCustomMainMenu) menu = m;
  if (!menu) return;
  float unit = float(height) / 720.0f;
  float px = 26 * unit, gap = 10 * unit, bh = 46 * unit;
  std::string title = tr(rt, "UI", "pause.title");
  struct Item {
    const char* id;
    std::string label;
  };
  Item items[] = {{"##resume", tr(rt, "UI", "pause.resume")},
                  {"##restart", tr(rt, "UI", "pause.restart")},
                  {"##menu", tr(rt, "UI", "pause.menu")},
                  {"##exit", tr(rt, "UI", "pause.exit")}};
  // Buttons as wide as the longest label in the language shown, never
  // narrower than the English layout.
  auto label = paint(px, IM_COL32(240, 240, 240, 255), eng::TextAlignment::MiddleCenter, false);
  auto heading = paint(px * 1.25f, IM_COL32(255, 255, 255, 255), eng::TextAlignment::MiddleCenter, false);
  float bw = 300 * unit;
  for (const Item& i : items) bw = std::max(bw, text.measure(i.label, label).x + 4 * gap);
  ImVec2 titleSize = text.measure(title, heading);
  bw = std::max(bw, titleSize.x);

  ImGui::SetNextWindowPos(ImVec2(float(width) * 0.5f, float(height) * 0.42f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowBgAlpha(0.8f);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(gap * 2, gap * 2));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(gap, gap));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
  if (ImGui::Begin("Paused##menu", nullptr, flags)) {
    ImDrawList& dl = *ImGui::GetWindowDrawList();
    // ImGui keeps the ids, focus and navigation; the labels are shaped and
    // drawn by the text painter over the widgets ImGui lays out.
    ImGui::Dummy(ImVec2(bw, std::max(titleSize.y, bh)));
    text.draw(dl, title, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), heading);
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();  // pads and arrows start on Resume
    for (size_t i = 0; i < 4; ++i) {
      bool pressed = ImGui::Button(items[i].id, ImVec2(bw, bh));
      text.draw(dl, items[i].label, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), label);
      if (!pressed) continue;
      if (i == 0) menu->ResumeCustomMenu();
      if (i == 1) {
        menu->RestartCustomMenu();
        menu->setEnabled(false);
      }
      if (i == 2) menu->GoToMenu();
      if (i == 3) exit_ = true;
    }
  }
  ImGui::End();
  ImGui::PopStyleVar(2);
}

}  // namespace app
