/*
 * Runs the settings screen in two halves: handleEvent() takes SDL events while the screen is open,
 * and draw() lays out the widgets and applies changes at once. Both work on table_, this screen's
 * copy of the key bindings, which attach() loads and store() passes to the input and to the saved
 * settings. A rebind begins with a click in draw() that sets capturing_ and captureDevice_; a
 * later event then reaches bind(), which tries the control and ends the wait. attach() has to come
 * first, as it supplies both the input and the stored table.
 */
#include "DesktopSettings.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Log.h"
#include "platform/input/sdl/SdlInput.h"
#include "platform/localization/LocalizationService.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/imgui/TextPainter.h"
#include "player/GameSettings.h"

namespace app {

namespace sdl = eng::sdlinput;

namespace {

std::string tr(eng::Runtime& rt, const std::string& entry) {
  auto* s = rt.service<eng::LocalizationService>();
  return s ? s->translate("UI", entry) : entry;
}

// Names a mouse button as the binding table knows it. Null for any other button, which the caller
// takes as "cannot be bound".
const char* mouseName(int button) {
  switch (button) {
    case SDL_BUTTON_LEFT:
      return "Mouse Left";
    case SDL_BUTTON_MIDDLE:
      return "Mouse Middle";
    case SDL_BUTTON_RIGHT:
      return "Mouse Right";
    case SDL_BUTTON_X1:
      return "Mouse X1";
    case SDL_BUTTON_X2:
      return "Mouse X2";
    default:
      return nullptr;
  }
}

// The shown text of a choice: its text key, else the number.
std::string choiceText(eng::Runtime& rt, const game::SettingDef& d, size_t i) {
  // An empty text key counts as none. The number is rounded to a whole one, so 59.94 would read
  // "60".
  if (i < d.texts.size() && !d.texts[i].empty()) return tr(rt, d.texts[i]);
  return std::to_string(int(std::lround(d.choices[i])));
}

}  // namespace

// Loads the stored bindings and makes them live. Entries that fail to load are only logged; the
// rest of the table is still used.
void DesktopSettings::attach(eng::Runtime& rt, sdl::SdlInput& input) {
  input_ = &input;
  std::vector<std::string> errors;
  table_ = sdl::loadBindings(game::GameSettings::of(rt).bindings(), errors);
  for (auto& e : errors) eng::log::warning("Settings: stored key bindings: {}; that binding is left at its default", e);
  input.setBindings(table_);
}

void DesktopSettings::open() {
  open_ = true;
  // A wait left over from an earlier visit is dropped, or the first key pressed on the reopened
  // screen would be taken as a new binding.
  capturing_ = -1;
  message_.clear();
  if (input_) input_->releaseAll();
}

// To be called after every change of table_: the input gets the table for immediate use, the
// settings get its saved form, which attach() reads back.
void DesktopSettings::store(eng::Runtime& rt) {
  if (input_) input_->setBindings(table_);
  game::GameSettings::of(rt).setBindings(sdl::saveBindings(table_));
}

// Tries to give the control to the action being captured. Success is stored; a conflict or a
// refusal only sets the message shown above the bindings. In each case the wait ends, so another
// attempt needs a new click.
void DesktopSettings::bind(eng::Runtime& rt, const sdl::Control& control) {
  const auto& actions = sdl::rebindableActions();
  if (capturing_ < 0 || capturing_ >= int(actions.size())) return;
  const auto& action = actions[size_t(capturing_)];
  sdl::RebindResult r = sdl::rebind(table_, action.id, control);
  if (r.ok) {
    store(rt);
    message_.clear();
  } else if (!r.conflict.empty()) {
    // The conflict is reported as an action id. It is turned into that action's translated label,
    // and the bare id stays if no rebindable action matches.
    std::string other = r.conflict;
    for (auto& a : actions)
      if (a.id == r.conflict) other = tr(rt, a.label);
    message_ = "\"" + control.name + "\": " + tr(rt, "settings.bindings.taken") + " " + other;
  } else {
    message_ = "\"" + control.name + "\": " + tr(rt, "settings.bindings.refused");
  }
  capturing_ = -1;
}

// Returns true when the event was used up here. While a control is awaited the capture branch
// decides alone, so the first Esc cancels the wait and only a second one closes the screen.
bool DesktopSettings::handleEvent(eng::Runtime& rt, const SDL_Event& e) {
  if (!open_) return false;
  if (capturing_ >= 0) {
    bool pad = captureDevice_ == sdl::Device::Gamepad;
    if (e.type == SDL_KEYDOWN && !e.key.repeat) {
      // Tested before the device, so Esc cancels a wait for the pad as well, and it can never be
      // captured as a key.
      if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
        capturing_ = -1;  // cancelled
        return true;
      }
      // While a pad control is awaited other keys are swallowed without being bound.
      if (!pad) bind(rt, {sdl::ControlKind::Key, SDL_GetScancodeName(e.key.keysym.scancode)});
      return true;
    }
    if (e.type == SDL_MOUSEBUTTONDOWN && !pad) {
      // A button without a name is swallowed and the wait goes on.
      if (const char* n = mouseName(e.button.button)) bind(rt, {sdl::ControlKind::MouseButton, n});
      return true;
    }
    if (e.type == SDL_MOUSEWHEEL && !pad) {
      bind(rt, {sdl::ControlKind::MouseWheel, e.wheel.y > 0 ? "Wheel Up" : "Wheel Down"});
      return true;
    }
    if (e.type == SDL_CONTROLLERBUTTONDOWN && pad) {
      if (const char* n = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(e.cbutton.button)))
        bind(rt, {sdl::ControlKind::PadButton, n});
      return true;
    }
    // A trigger counts only once pulled past 24000 of SDL's 32767, about 73 percent, so a light
    // touch binds nothing. The sticks are left out.
    if (e.type == SDL_CONTROLLERAXISMOTION && pad && std::abs(int(e.caxis.value)) > 24000 &&
        (e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || e.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)) {
      bind(rt,
           {sdl::ControlKind::PadTrigger, SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(e.caxis.axis))});
      return true;
    }
    // Releases during the wait are used up too, while other events, such as mouse motion, are
    // passed on.
    return e.type == SDL_KEYUP || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_CONTROLLERBUTTONUP;
  }
  // Back to the pause menu: Esc, or B on the pad.
  if ((e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) ||
      (e.type == SDL_CONTROLLERBUTTONDOWN && e.cbutton.button == SDL_CONTROLLER_BUTTON_B)) {
    close();
    return true;
  }
  return false;
}

void DesktopSettings::draw(eng::Runtime& rt, eng::imgui::TextPainter& painter, int width, int height) {
  if (!open_) return;
  auto& settings = game::GameSettings::of(rt);
  float unit = float(height) / 720.0f;
  // Sizes are given for a window 720 pixels high: the text is 19 pixels there and 28.5 at a height
  // of 1080.
  float px = 19 * unit;
  // ImGui lays out the widgets and keeps focus and navigation; every text
  // of the string tables is shaped and drawn by the painter over them
  // (numbers and control names are ASCII, in ImGui's own font).
  auto paint = [&](eng::TextAlignment align, ImU32 color = IM_COL32(235, 235, 235, 255)) {
    eng::imgui::TextPaint p;
    p.pixelSize = px;
    p.color = color;
    p.alignment = align;
    p.wrap = false;
    return p;
  };
  auto over = [&](ImDrawList& dl, const std::string& text, eng::TextAlignment align,
                  ImU32 color = IM_COL32(235, 235, 235, 255)) {
    // Takes the rectangle of the last ImGui item, so over() has to follow its widget directly;
    // another item in between would move the text onto that one.
    ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    float pad = 6 * unit;
    painter.draw(dl, text, ImVec2(a.x + pad, a.y), ImVec2(b.x - pad, b.y), paint(align, color));
  };
  float rowH = std::max(px * 1.5f, 26 * unit);

  ImGui::SetNextWindowPos(ImVec2(float(width) * 0.5f, float(height) * 0.5f), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
  // At 1280 by 720 the width is the smaller of 1177.6 and 820, so 820, and the height is 633.6. In
  // narrow windows the 92 percent limit takes over.
  ImGui::SetNextWindowSize(ImVec2(std::min(float(width) * 0.92f, 820 * unit), float(height) * 0.88f),
                           ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.92f);
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
  if (ImGui::Begin("##settings", nullptr, flags)) {
    // Brings ImGui's own font to about 17 units, near the painter's text, but never shrinks it: a
    // 13-pixel font at height 1080 is scaled by 25.5 / 13, about 1.96.
    ImGui::SetWindowFontScale(std::max(1.0f, 17 * unit / ImGui::GetFont()->FontSize));
    ImDrawList& dl = *ImGui::GetWindowDrawList();
    float full = ImGui::GetContentRegionAvail().x;
    // An empty item that reserves the title's row and gives the painter a rectangle to centre it
    // in.
    ImGui::Dummy(ImVec2(full, rowH * 1.3f));
    {
      eng::imgui::TextPaint t = paint(eng::TextAlignment::MiddleCenter, IM_COL32(255, 255, 255, 255));
      t.pixelSize = px * 1.3f;
      painter.draw(dl, tr(rt, "settings.title"), ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), t);
    }
    // Acts on the next widget, and only in the frame the window appears; done every frame it would
    // keep pulling the focus back to Back.
    if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();  // keys and pads start on Back
    float bw = 220 * unit;
    // The rest of this frame is still drawn after close(); the next call of draw() returns at the
    // top.
    if (ImGui::Button("##back", ImVec2(bw, rowH))) close();
    over(dl, tr(rt, "menu.back"), eng::TextAlignment::MiddleCenter);
    ImGui::SameLine();
    if (ImGui::Button("##reset", ImVec2(bw * 1.4f, rowH))) {
      settings.resetAll();
      // The bindings live in table_ as well as in the settings, so they are put back separately
      // and stored, which also makes the defaults live in the input.
      table_ = sdl::defaultBindings();
      store(rt);
      message_.clear();
    }
    over(dl, tr(rt, "settings.reset"), eng::TextAlignment::MiddleCenter);
    ImGui::Separator();

    float labelWidth = full * 0.45f;
    // Draws the left column and leaves the cursor and the full remaining width to the next widget,
    // so it has to come right before that widget.
    auto label = [&](const std::string& text) {
      ImGui::Dummy(ImVec2(labelWidth - 8 * unit, rowH));
      over(dl, text, eng::TextAlignment::MiddleLeft);
      ImGui::SameLine(labelWidth);
      ImGui::SetNextItemWidth(-1);
    };

    // ---- values --------------------------------------------------------
    for (const auto& d : game::GameSettings::definitions()) {
      std::string id = "##" + d.name;
      label(tr(rt, d.label));
      float v = settings.get(d.name);
      switch (d.kind) {
        case game::SettingKind::Toggle: {
          // Toggles are kept as floats: 0.5 and above is on, and a click stores exactly 1 or 0.
          bool on = v >= 0.5f;
          if (ImGui::Checkbox(id.c_str(), &on)) settings.set(d.name, on ? 1 : 0);
          break;
        }
        case game::SettingKind::Range: {
          // Settings with "Volume" in their name are shown as percentages: a stored 0.35 appears
          // as 35% on a slider with scaled limits, and is divided by 100 again before it is
          // stored.
          bool percent = d.name.find("Volume") != std::string::npos;
          float scale = percent ? 100.0f : 1.0f;
          float shown = v * scale;
          // The step only decides the decimals here: none from a step of 1 upwards, otherwise two.
          const char* format = percent ? "%.0f%%" : (d.step >= 1 ? "%.0f" : "%.2f");
          if (ImGui::SliderFloat(id.c_str(), &shown, d.min * scale, d.max * scale, format))
            settings.set(d.name, shown / scale);
          break;
        }
        case game::SettingKind::Choice: {
          // Values are compared exactly. If no choice equals the stored value the first one is
          // shown, but nothing is stored until the user picks.
          size_t current = 0;
          for (size_t i = 0; i < d.choices.size(); ++i)
            if (d.choices[i] == v) current = i;
          bool opened = ImGui::BeginCombo(id.c_str(), "");
          // The chosen value over the closed box, drawn in the window's list.
          {
            ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
            // The right edge is drawn in by one row height to keep long text off the combo's
            // arrow.
            painter.draw(dl, choiceText(rt, d, current), ImVec2(a.x + 6 * unit, a.y), ImVec2(b.x - rowH, b.y),
                         paint(eng::TextAlignment::MiddleLeft));
          }
          if (opened) {
            // Between BeginCombo() and EndCombo() the current window is the popup. The entries'
            // text needs the popup's own draw list; in dl it would lie underneath.
            ImDrawList& pl = *ImGui::GetWindowDrawList();
            for (size_t i = 0; i < d.choices.size(); ++i) {
              std::string sid = "##" + d.name + std::to_string(i);
              if (ImGui::Selectable(sid.c_str(), i == current, 0, ImVec2(0, rowH))) settings.set(d.name, d.choices[i]);
              over(pl, choiceText(rt, d, i), eng::TextAlignment::MiddleLeft);
            }
            ImGui::EndCombo();
          }
          break;
        }
      }
    }

    // ---- language ------------------------------------------------------
    if (auto* loc = rt.service<eng::LocalizationService>(); loc && !loc->availableLocales().empty()) {
      label(tr(rt, "settings.language"));
      const eng::Locale* sel = loc->selectedLocale();
      bool opened = ImGui::BeginCombo("##language", "");
      {
        ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
        // With no locale selected the box shows "-" and no entry below is marked.
        painter.draw(dl, sel ? sel->name : std::string("-"), ImVec2(a.x + 6 * unit, a.y), ImVec2(b.x - rowH, b.y),
                     paint(eng::TextAlignment::MiddleLeft));
      }
      if (opened) {
        ImDrawList& pl = *ImGui::GetWindowDrawList();
        for (const auto& l : loc->availableLocales()) {
          std::string sid = "##locale" + l.code;
          if (ImGui::Selectable(sid.c_str(), sel && sel->code == l.code, 0, ImVec2(0, rowH)))
            settings.setLanguage(l.code);
          over(pl, l.name, eng::TextAlignment::MiddleLeft);
        }
        ImGui::EndCombo();
      }
    }

    // ---- bindings ------------------------------------------------------
    ImGui::Separator();
    ImGui::Dummy(ImVec2(full, rowH));
    over(dl, tr(rt, "settings.controls"), eng::TextAlignment::MiddleLeft, IM_COL32(255, 255, 255, 255));
    if (!message_.empty()) {
      ImGui::Dummy(ImVec2(full, rowH));
      over(dl, message_, eng::TextAlignment::MiddleLeft, IM_COL32(255, 190, 80, 255));
    }
    const auto& actions = sdl::rebindableActions();
    // With 800 units of width the labels take 360, so each of the two cells is 440 / 2 - 8 = 212
    // wide. The clear button then gets the smaller of 90 and 63.6, and the binding button the
    // remaining 142.4.
    float cell = (full - labelWidth) * 0.5f - 8 * unit;
    float clearW = std::min(90 * unit, cell * 0.3f);
    std::string waiting = tr(rt, "settings.bindings.press");
    std::string clear = tr(rt, "settings.bindings.clear");
    for (size_t i = 0; i < actions.size(); ++i) {
      const auto& a = actions[i];
      ImGui::Dummy(ImVec2(labelWidth - 8 * unit, rowH));
      over(dl, tr(rt, a.label), eng::TextAlignment::MiddleLeft);
      // True for ids that begin with "move"; their pad cell is fixed and shows "-".
      bool isMove = a.id.rfind("move", 0) == 0;
      int column = 0;
      for (sdl::Device dev : {sdl::Device::KeyboardMouse, sdl::Device::Gamepad}) {
        const char* suffix = dev == sdl::Device::Gamepad ? "pad" : "keys";
        ImGui::SameLine(labelWidth + float(column++) * (cell + 8 * unit));
        // Both the row and the device must match, so only one cell shows the prompt.
        bool waitingHere = capturing_ == int(i) && captureDevice_ == dev;
        bool fixed = isMove && dev == sdl::Device::Gamepad;  // the left stick moves
        std::string shown = fixed ? "-" : sdl::describe(sdl::controlsOf(table_, a.id, dev));
        // "###": the id stays the same whatever the button shows.
        std::string bid = (waitingHere ? std::string() : shown) + "###" + a.id + suffix;
        // Covers the binding button and its clear button, so a fixed cell can be neither captured
        // nor emptied.
        ImGui::BeginDisabled(fixed);
        if (ImGui::Button(bid.c_str(), ImVec2(cell - clearW - 6 * unit, rowH))) {
          // Only marks the cell as waiting; the control itself arrives through handleEvent().
          // waitingHere was worked out before the click, so the prompt appears from the next
          // frame.
          capturing_ = int(i);
          captureDevice_ = dev;
          message_.clear();
        }
        if (waitingHere) over(dl, waiting, eng::TextAlignment::MiddleCenter, IM_COL32(255, 220, 120, 255));
        ImGui::SameLine();
        std::string cid = std::string("##clear") + a.id + suffix;
        if (ImGui::Button(cid.c_str(), ImVec2(clearW, rowH))) {
          // Removes this action's controls for this device only; the other column keeps its own.
          sdl::unbind(table_, a.id, dev);
          store(rt);
        }
        over(dl, clear, eng::TextAlignment::MiddleCenter, IM_COL32(200, 200, 200, 255));
        ImGui::EndDisabled();
      }
    }
  }
  // Outside the if, because ImGui needs End() even when Begin() returned false.
  ImGui::End();
}

}  // namespace app
