/*
 * Draws the full-screen adverts and forms over the game, along with short notices about
 * preferences or saves that had to be recovered. The AdNetwork holds which screen is up, and each
 * call asks it afresh. Esc or the pad's back button arrives through cancel, menu moves through
 * navigate and pointer clicks through the buttons in draw, and all of them end in
 * answerConsentForm or closeFullScreen. navigate moves chosen_, which draw lights up and resets
 * when the screen changes. draw has to run inside an ImGui frame.
 */
#include "DesktopAds.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ads/AdNetwork.h"
#include "platform/localization/LocalizationService.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/saves/SaveSlotService.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/imgui/TextPainter.h"

namespace app {

using Screen = eng::AdNetwork::Screen;

namespace {

// Without a localization service the entry key itself is shown, so a label is never blank for lack
// of one.
std::string tr(eng::Runtime& rt, const char* table, const char* entry) {
  auto* s = rt.service<eng::LocalizationService>();
  return s ? s->translate(table, entry) : std::string(entry);
}

eng::imgui::TextPaint paint(float px, eng::TextAlignment align) {
  eng::imgui::TextPaint p;
  p.pixelSize = px;
  p.alignment = align;
  return p;
}

}  // namespace

bool DesktopAds::covering(eng::Runtime& rt) {
  auto* net = eng::AdNetwork::find(rt);
  return net && net->fullScreen() != Screen::None;
}

// Returns true only when a screen was up to take the key, which lets the caller keep Esc from the
// game. Backing out of the consent form counts as declining it.
bool DesktopAds::cancel(eng::Runtime& rt) {
  auto* net = eng::AdNetwork::find(rt);
  if (!net || net->fullScreen() == Screen::None) return false;
  if (net->fullScreen() == Screen::ConsentForm) net->answerConsentForm(false);
  else net->closeFullScreen();
  return true;
}

bool DesktopAds::navigate(eng::Runtime& rt, int moveX, bool submit) {
  auto* net = eng::AdNetwork::find(rt);
  if (!net || net->fullScreen() == Screen::None) return false;
  bool consent = net->fullScreen() == Screen::ConsentForm;
  // Index 0 is accept and 1 is decline. Screens other than the consent form have a single button,
  // so the index is held at 0 there.
  if (moveX) chosen_ = std::clamp(chosen_ + moveX, 0, consent ? 1 : 0);
  if (submit) {
    if (consent) net->answerConsentForm(chosen_ == 0);
    else net->closeFullScreen();
  }
  // True even when nothing moved or was submitted, so menus under the screen get no input while it
  // is up.
  return true;
}

void DesktopAds::draw(eng::Runtime& rt, eng::imgui::TextPainter& text, int width, int height) {
  // Sizes are written for a 720-pixel-high picture and scaled by unit: at 1080 high unit is 1.5,
  // so 22-unit text is 33 pixels.
  float w = float(width), h = float(height), unit = h / 720.0f;

  // The preferences or the save file could not be used as they were: say
  // so for ten seconds, one box under the other.
  std::vector<const char*> notices;
  if (auto* prefs = rt.service<eng::PrefsStore>(); prefs && !prefs->recoveryNotice().empty())
    notices.push_back(prefs->persistent() ? "prefs.reset" : "prefs.unavailable");
  if (auto* saves = eng::SaveSlotService::find(rt); saves && !saves->recoveryNotice().empty())
    notices.push_back(saves->persistent() ? "saves.reset" : "saves.unavailable");
  if (!notices.empty()) {
    // A negative value means the countdown has not begun. It starts at the first draw that has a
    // notice and is shared by both boxes.
    if (noticeUntil_ < 0) noticeUntil_ = rt.time().unscaledTime() + 10;
    float top = 16 * unit;
    for (const char* key : notices) {
      if (rt.time().unscaledTime() >= noticeUntil_) break;
      std::string notice = tr(rt, "UI", key);
      // The foreground list is drawn above ImGui windows, so a notice stays visible over an advert
      // or form.
      ImDrawList& dl = *ImGui::GetForegroundDrawList();
      auto p = paint(22 * unit, eng::TextAlignment::MiddleCenter);
      ImVec2 size = text.measure(notice, p, w * 0.8f);
      ImVec2 p0((w - size.x) * 0.5f - 14 * unit, top), p1((w + size.x) * 0.5f + 14 * unit, top + 16 * unit + size.y);
      dl.AddRectFilled(p0, p1, IM_COL32(120, 20, 20, 220), 6 * unit);
      text.draw(dl, notice, p0, p1, p);
      top = p1.y + 8 * unit;
    }
  }

  auto* net = eng::AdNetwork::find(rt);
  Screen s = net ? net->fullScreen() : Screen::None;
  // A new screen starts with its first button chosen, whatever was selected on the one before.
  if (int(s) != shownScreen_) chosen_ = 0;
  shownScreen_ = int(s);
  if (s == Screen::None) return;
  bool advert = s == Screen::Interstitial || s == Screen::Rewarded;
  std::string title, body;
  switch (s) {
    case Screen::Interstitial: title = tr(rt, "UI", "ads.advert"); break;
    case Screen::Rewarded:
      title = tr(rt, "UI", "ads.advert");
      body = tr(rt, "UI", "ads.rewarded");
      break;
    case Screen::ConsentForm:
      title = tr(rt, "UI", "consent.title");
      body = tr(rt, "UI", "consent.body");
      break;
    case Screen::PrivacyForm:
      title = tr(rt, "UI", "privacy.title");
      body = tr(rt, "UI", "privacy.body");
      break;
    case Screen::None: return;
  }
  if (advert) {
    // Rounded up, so 3.2 seconds left reads as 4 and 0 appears only once the full length has been
    // shown. The max stops the count going below zero. net cannot be null here, because s would
    // then be None.
    int left = int(std::ceil(std::max(0.0, net->shownLength() - net->shownFor())));
    body += (body.empty() ? "" : "\n") + std::to_string(left) + " " + tr(rt, "UI", "ads.seconds");
  }
  struct Choice {
    const char* id;
    std::string label;
  };
  // The order matters: accept must stay first, since both navigate and the click handling below
  // treat index 0 as consent.
  std::vector<Choice> choices;
  if (s == Screen::ConsentForm)
    choices = {{"##consent", tr(rt, "UI", "consent.accept")}, {"##decline", tr(rt, "UI", "consent.decline")}};
  else
    choices = {{"##close", tr(rt, "UI", advert ? "ads.close" : "form.close")}};

  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(w, h));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, advert ? IM_COL32(28, 44, 84, 255) : IM_COL32(16, 16, 20, 240));
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove;
  if (ImGui::Begin("##fullscreen", nullptr, flags)) {
    ImDrawList& dl = *ImGui::GetWindowDrawList();
    text.draw(dl, title, ImVec2(w * 0.1f, h * 0.18f), ImVec2(w * 0.9f, h * 0.3f), paint(52 * unit, eng::TextAlignment::LowerCenter));
    text.draw(dl, body, ImVec2(w * 0.1f, h * 0.34f), ImVec2(w * 0.9f, h * 0.58f), paint(26 * unit, eng::TextAlignment::UpperCenter));
    auto label = paint(26 * unit, eng::TextAlignment::MiddleCenter);
    label.wrap = false;
    float bw = 300 * unit, bh = 50 * unit, gap = 20 * unit;
    // All buttons share one width, at least 300 units, grown to fit the longest label plus 40
    // units of padding.
    for (auto& c : choices) bw = std::max(bw, text.measure(c.label, label).x + 40 * unit);
    // Two buttons at 720 high take 300 + 300 + 20 = 620 pixels, so in a 1280-wide window the row
    // starts at x = 330.
    float total = bw * float(choices.size()) + gap * float(choices.size() - 1);
    ImGui::SetCursorPos(ImVec2((w - total) * 0.5f, h * 0.64f));
    chosen_ = std::min(chosen_, int(choices.size()) - 1);
    for (size_t i = 0; i < choices.size(); ++i) {
      if (i) ImGui::SameLine(0, gap);
      // The button the keys and the pad are on is drawn lit.
      bool lit = int(i) == chosen_;
      if (lit) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
      // An ImGui label starting with ## is an id with no visible text. The translated label is
      // painted over the button afterwards, using its rectangle.
      bool pressed = ImGui::Button(choices[i].id, ImVec2(bw, bh));
      if (lit) ImGui::PopStyleColor();
      text.draw(dl, choices[i].label, ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), label);
      if (!pressed) continue;
      if (s == Screen::ConsentForm) net->answerConsentForm(i == 0);
      else net->closeFullScreen();
    }
  }
  // ImGui requires End after Begin even when Begin returned false, so this stays outside the if.
  ImGui::End();
  ImGui::PopStyleColor();
}

}  // namespace app
