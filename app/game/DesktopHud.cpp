#include "DesktopHud.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "DesktopSettings.h"
#include "platform/localization/LocalizationService.h"
#include "platform/render/EyelidBlink.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Gui.h"
#include "platform/ui/imgui/GuiPainterImGui.h"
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

DesktopHud::DesktopHud() = default;
DesktopHud::~DesktopHud() = default;

void DesktopHud::drawPlayer(eng::Runtime& rt, eng::imgui::TextPainter& text, int width, int height) {
  ImDrawList& dl = *ImGui::GetBackgroundDrawList();
  float w = float(width), h = float(height);
  float unit = h / 720.0f;  // HUD sizes are given for a 720-pixel-high window
  ImVec2 centre(w * 0.5f, h * 0.5f);

  if (auto* hud = rt.findObjectOfType<game::PlayerHud>(); hud && !hud->hidden) {
    if (hud->painFlash.a > 0) dl.AddRectFilled(ImVec2(0, 0), ImVec2(w, h), rgba(hud->painFlash));
    if (hud->crosshairVisible) {
      // The lines stand where the spread's edge meets the screen, so the
      // crosshair opens as the weapon's shots scatter wider.
      float spreadPx = 0;
      if (auto* cam = eng::Camera::main(rt); cam && hud->crosshairSpread > 0) {
        float halfTan = std::tan(cam->fieldOfView * 0.5f * 3.14159265f / 180.0f);
        if (halfTan > 1e-4f) spreadPx = std::min(h * 0.25f, hud->crosshairSpread / halfTan * h * 0.5f);
      }
      float gap = 4 * unit + spreadPx, len = 9 * unit, t = std::max(1.5f, 2 * unit);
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
    // The weapon in hand and its fire mode, above the ammunition readout
    // the canvas draws at the lower right. Both stand clear of the health
    // readout, which right-to-left languages move to the lower right.
    if (!hud->weaponName.empty()) {
      std::string label = tr(rt, "Game", hud->weaponName.c_str());
      if (!hud->fireMode.empty()) label += "  [" + tr(rt, "Game", hud->fireMode.c_str()) + "]";
      text.draw(dl, label, ImVec2(centre.x, 0), ImVec2(w - 28 * unit, h - 108 * unit),
                paint(24 * unit, IM_COL32(235, 235, 235, 235), eng::TextAlignment::LowerRight));
    }
    if (hud->reloading) {
      float bw = 140 * unit, bh = 6 * unit, y = centre.y + 60 * unit;
      text.draw(dl, tr(rt, "Game", "hud.reloading"), ImVec2(0, centre.y), ImVec2(w, y - 6 * unit),
                paint(20 * unit, IM_COL32(240, 240, 240, 240), eng::TextAlignment::LowerCenter));
      dl.AddRectFilled(ImVec2(centre.x - bw * 0.5f, y), ImVec2(centre.x + bw * 0.5f, y + bh), IM_COL32(0, 0, 0, 140));
      dl.AddRectFilled(ImVec2(centre.x - bw * 0.5f, y),
                       ImVec2(centre.x - bw * 0.5f + bw * std::clamp(hud->reloadProgress, 0.0f, 1.0f), y + bh),
                       IM_COL32(240, 240, 240, 230));
    }
    // Health: a bar with the number; the canvas may carry its own texts,
    // then the UI model shows the number and the bar sits above it.
    if (!hud->healthText.empty()) {
      float px = 34 * unit;
      float barW = 220 * unit, barH = 12 * unit;
      ImVec2 bar(28 * unit, h - 28 * unit - px - barH - 10 * unit);
      dl.AddRectFilled(bar, ImVec2(bar.x + barW, bar.y + barH), IM_COL32(0, 0, 0, 140), 3 * unit);
      float f = std::clamp(hud->healthFraction, 0.0f, 1.0f);
      if (f > 0)
        dl.AddRectFilled(ImVec2(bar.x + 2 * unit, bar.y + 2 * unit),
                         ImVec2(bar.x + 2 * unit + (barW - 4 * unit) * f, bar.y + barH - 2 * unit),
                         rgba(hud->healthColor), 2 * unit);
      if (!hud->healthUiText.get()) {
        std::string label = "+ " + hud->healthText;
        text.draw(dl, label, ImVec2(28 * unit, h * 0.5f), ImVec2(w * 0.5f, h - 28 * unit),
                  paint(px, rgba(hud->healthColor), eng::TextAlignment::LowerLeft));
      }
      // Stance, sprint and breath, read at a glance above the bar.
      float px2 = 18 * unit;
      float y = bar.y - px2 - 6 * unit;
      std::string state;
      if (hud->stance == game::PlayerHud::Stance::Crouched) state = tr(rt, "Game", "hud.crouched");
      if (hud->stance == game::PlayerHud::Stance::Prone) state = tr(rt, "Game", "hud.prone");
      if (hud->sprinting) state = tr(rt, "Game", "hud.sprint");
      if (!state.empty()) {
        text.draw(dl, state, ImVec2(bar.x, y), ImVec2(bar.x + barW, y + px2 * 1.4f),
                  paint(px2, IM_COL32(235, 235, 235, 230), eng::TextAlignment::UpperLeft));
        y -= px2 + 6 * unit;
      }
      if (hud->holdingBreath || hud->breath < 0.999f) {
        float bx = bar.x + 80 * unit, bw = barW - 80 * unit;
        text.draw(dl, tr(rt, "Game", "hud.breath"), ImVec2(bar.x, y), ImVec2(bx - 4 * unit, y + px2 * 1.4f),
                  paint(px2, IM_COL32(170, 210, 255, 230), eng::TextAlignment::UpperLeft));
        dl.AddRectFilled(ImVec2(bx, y + 4 * unit), ImVec2(bx + bw, y + px2 - 2 * unit), IM_COL32(0, 0, 0, 140));
        dl.AddRectFilled(ImVec2(bx, y + 4 * unit),
                         ImVec2(bx + bw * std::clamp(hud->breath, 0.0f, 1.0f), y + px2 - 2 * unit),
                         IM_COL32(120, 180, 255, 220));
      }
    }
    // The wave mode: the wave at the top, with the NPCs left or the warm-up.
    if (hud->waveVisible && hud->waveNumber > 0) {
      auto fill = [](std::string t, const std::string& v) {
        if (size_t at = t.find("{0}"); at != std::string::npos) t.replace(at, 3, v);
        return t;
      };
      std::string line = fill(tr(rt, "Game", "hud.wave"), std::to_string(hud->waveNumber)) + "   " +
                         (hud->warmingUp ? fill(tr(rt, "Game", "hud.warmup"),
                                                std::to_string(int(std::ceil(hud->warmupSeconds))))
                                         : fill(tr(rt, "Game", "hud.waveLeft"), std::to_string(hud->waveNpcsLeft)));
      text.draw(dl, line, ImVec2(0, 18 * unit), ImVec2(w, 60 * unit),
                paint(26 * unit, IM_COL32(255, 214, 150, 240), eng::TextAlignment::UpperCenter));
    }
    // Where the last hit came from: an arc round the crosshair on that side.
    if (hud->damageAlpha > 0) {
      float r = 120 * unit;
      float a = (hud->damageYaw - 90) * 3.14159265f / 180;  // 0 degrees (ahead) is the top of the screen
      int alpha = int(std::lround(200 * std::clamp(hud->damageAlpha, 0.0f, 1.0f)));
      dl.PathArcTo(centre, r, a - 0.35f, a + 0.35f, 16);
      dl.PathStroke(IM_COL32(220, 30, 20, alpha), 0, 8 * unit);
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
}

void DesktopHud::draw(eng::Runtime& rt, eng::imgui::TextPainter& text, int width, int height, bool windowPaused) {
  ImDrawList& dl = *ImGui::GetBackgroundDrawList();
  float w = float(width), h = float(height);
  float unit = h / 720.0f;
  ImVec2 centre(w * 0.5f, h * 0.5f);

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
  if (!painter_ || &painter_->text() != &text) painter_ = std::make_unique<eng::imgui::GuiPainterImGui>(text);
  game::MainMenu* menu = nullptr;
  for (auto* m : rt.findObjectsOfType<game::MainMenu>())
    if (m->isActiveAndEnabled() && !m->useCustomMainMenu) menu = m;
  if (!menu && settings_) settings_->close();  // the menu closed under it (a level load)
  if (menu && settings_ && settings_->isOpen()) {
    settings_->draw(rt, text, width, height);
    return;
  }
  // The menu draws itself in the GUI pass; the desktop adds its Settings
  // button in the free row under Exit, in the same window so that keys and
  // pads reach it too.
  // A button of the pass may have loaded another scene at once, taking the
  // menu with it: it is held by a handle.
  eng::Ref<game::MainMenu> menuRef = menu;
  auto settingsButton = [&] {
    game::MainMenu* menu = menuRef.get();
    if (!menu || !menu->isActiveAndEnabled() || !settings_) return;
    float h = menu->buttonHeightAmt, s = menu->buttonSpacing;
    ImVec2 p0(menu->buttonH, menu->buttonV + 4 * (h + s));
    ImVec2 size(2 * menu->buttonWidthAmt, h);
    ImGui::SetCursorScreenPos(p0);
    // The look of the menu's own buttons (the skin's button style).
    const eng::GuiStyle& style = eng::Gui::of(rt).skin.button;
    auto shade = [&](float add) {
      return ImVec4(std::min(1.0f, style.background.r + add), std::min(1.0f, style.background.g + add),
                    std::min(1.0f, style.background.b + add), style.background.a);
    };
    ImGui::PushStyleColor(ImGuiCol_Button, shade(0));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, shade(0.12f));
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, shade(0.24f));
    bool pressed = ImGui::Button("##settings", size);
    ImGui::PopStyleColor(3);
    auto label = paint(float(std::max(1, menu->buttonFontSizeAmt)), IM_COL32(240, 240, 240, 255),
                       eng::TextAlignment::MiddleCenter, false);
    text.draw(*ImGui::GetWindowDrawList(), tr(rt, "UI", "pause.settings"), p0, ImVec2(p0.x + size.x, p0.y + size.y),
              label);
    if (pressed) settings_->open();
  };
  painter_->pass(rt, width, height, settingsButton);
}

}  // namespace app
