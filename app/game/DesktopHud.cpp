#include "DesktopHud.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "platform/localization/LocalizationService.h"
#include "platform/render/EyelidBlink.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/imgui/FontSet.h"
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

void shadowedText(ImDrawList& dl, ImFont* font, float px, ImVec2 pos, ImU32 color, const std::string& text) {
  dl.AddText(font, px, ImVec2(pos.x + 2, pos.y + 2), IM_COL32(0, 0, 0, 150), text.c_str());
  dl.AddText(font, px, pos, color, text.c_str());
}
}  // namespace

void DesktopHud::draw(eng::Runtime& rt, eng::imgui::FontSet& fonts, int width, int height, bool windowPaused) {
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
      ImFont* f = fonts.font(px);
      std::string label = "+ " + hud->healthText;
      fonts.noteText(label);
      shadowedText(dl, f, px, ImVec2(28 * unit, h - 28 * unit - px), rgba(hud->healthColor), label);
    }
    if (!hud->helpText.empty()) {
      float px = 22 * unit;
      ImFont* f = fonts.font(px);
      fonts.noteText(hud->helpText);
      ImVec2 size = f->CalcTextSizeA(px, FLT_MAX, w * 0.8f, hud->helpText.c_str());
      ImVec2 pos(centre.x - size.x * 0.5f, h * 0.78f);
      dl.AddRectFilled(ImVec2(pos.x - 12 * unit, pos.y - 6 * unit),
                       ImVec2(pos.x + size.x + 12 * unit, pos.y + size.y + 6 * unit), IM_COL32(0, 0, 0, 120),
                       6 * unit);
      dl.AddText(f, px, pos, IM_COL32(240, 240, 240, 255), hud->helpText.c_str(), nullptr, w * 0.8f);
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

  pauseMenu(rt, fonts, width, height);

  if (windowPaused) {
    dl.AddRectFilled(ImVec2(0, 0), ImVec2(w, h), IM_COL32(0, 0, 0, 110));
    float px = 52 * unit;
    ImFont* f = fonts.font(px);
    std::string title = tr(rt, "UI", "pause.title");
    fonts.noteText(title);
    ImVec2 s = f->CalcTextSizeA(px, FLT_MAX, 0, title.c_str());
    shadowedText(dl, f, px, ImVec2(centre.x - s.x * 0.5f, centre.y - s.y), IM_COL32(255, 255, 255, 255), title);
    float px2 = 22 * unit;
    ImFont* f2 = fonts.font(px2);
    std::string hint = tr(rt, "UI", "window.background");
    fonts.noteText(hint);
    ImVec2 s2 = f2->CalcTextSizeA(px2, FLT_MAX, 0, hint.c_str());
    shadowedText(dl, f2, px2, ImVec2(centre.x - s2.x * 0.5f, centre.y + 8 * unit), IM_COL32(220, 220, 220, 255), hint);
  }
}

void DesktopHud::pauseMenu(eng::Runtime& rt, eng::imgui::FontSet& fonts, int width, int height) {
  game::MainMenu* menu = nullptr;
  for (auto* m : rt.findObjectsOfType<game::MainMenu>())
    if (m->isActiveAndEnabled() && !m->useCustomMainMenu) menu = m;
  if (!menu) return;
  float unit = float(height) / 720.0f;
  float bw = 300 * unit, bh = 46 * unit, gap = 10 * unit;
  ImGui::SetNextWindowPos(ImVec2(float(width) * 0.5f, float(height) * 0.42f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowBgAlpha(0.8f);
  ImGui::PushFont(fonts.font(26 * unit));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(gap * 2, gap * 2));
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(gap, gap));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
  if (ImGui::Begin("Paused##menu", nullptr, flags)) {
    ImGui::SetWindowFontScale(std::max(0.5f, 26 * unit / ImGui::GetFont()->FontSize));
    std::string title = tr(rt, "UI", "pause.title");
    // ImGui ids stay fixed ("##") while the labels follow the language.
    std::string resume = tr(rt, "UI", "pause.resume") + "##resume";
    std::string restart = tr(rt, "UI", "pause.restart") + "##restart";
    std::string toMenu = tr(rt, "UI", "pause.menu") + "##menu";
    std::string exit = tr(rt, "UI", "pause.exit") + "##exit";
    for (auto* t : {&title, &resume, &restart, &toMenu, &exit}) fonts.noteText(*t);
    float tw = ImGui::CalcTextSize(title.c_str()).x;
    ImGui::SetCursorPosX((bw + gap * 4 - tw) * 0.5f);
    ImGui::TextUnformatted(title.c_str());
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();  // pads and arrows start on Resume
    if (ImGui::Button(resume.c_str(), ImVec2(bw, bh))) menu->ResumeCustomMenu();
    if (ImGui::Button(restart.c_str(), ImVec2(bw, bh))) {
      menu->RestartCustomMenu();
      menu->setEnabled(false);
    }
    if (ImGui::Button(toMenu.c_str(), ImVec2(bw, bh))) menu->GoToMenu();
    if (ImGui::Button(exit.c_str(), ImVec2(bw, bh))) exit_ = true;
  }
  ImGui::End();
  ImGui::PopStyleVar(2);
  ImGui::PopFont();
}

}  // namespace app
