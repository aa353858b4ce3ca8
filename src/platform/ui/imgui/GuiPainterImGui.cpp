/*
 * Runs the GUI pass inside one ImGui window that covers the screen. pass() opens the window, keeps
 * its draw list in dl_ and hands itself to gui.pass() as the painter, whose commands arrive in
 * box() and button(). dl_ is set only for that time, and both methods do nothing without it.
 * shownLastFrame_ carries over between frames to detect the pass appearing, which lets the first
 * button take the focus.
 */
#include "platform/ui/imgui/GuiPainterImGui.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "platform/ui/imgui/TextPainter.h"

namespace eng::imgui {

namespace {
ImU32 col(Color4 c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }
// Adds to each colour channel, capped at 1, and leaves alpha alone: 0.95 brightened by 0.12 gives
// 1.
ImVec4 vec(Color4 c, float brighten = 0) {
  return ImVec4(std::min(1.0f, c.r + brighten), std::min(1.0f, c.g + brighten), std::min(1.0f, c.b + brighten), c.a);
}
}  // namespace

void GuiPainterImGui::pass(Runtime& rt, int width, int height, const std::function<void()>& extra) {
  Gui& gui = Gui::of(rt);
  bool shown = gui.hasDrawers();
  if (!shown) {
    shownLastFrame_ = false;
    // The GUI pass still runs, without a painter; `extra` is not called in this case.
    gui.pass(width, height, nullptr);
    return;
  }
  // Has to be read before the next line overwrites shownLastFrame_.
  focusFirst_ = !shownLastFrame_;
  shownLastFrame_ = true;
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(float(width), float(height)));
  if (focusFirst_) ImGui::SetNextWindowFocus();
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                           ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoMove |
                           ImGuiWindowFlags_NoBringToFrontOnFocus;
  if (ImGui::Begin("##gui_pass", nullptr, flags)) {
    dl_ = ImGui::GetWindowDrawList();
    gui.pass(width, height, this);
    if (extra) extra();
    dl_ = nullptr;
  }
  // ImGui wants End() after each Begin(), even one that returned false, so it stays outside the
  // if.
  ImGui::End();
  ImGui::PopStyleVar(2);
}

void GuiPainterImGui::box(const GuiCommand& cmd, int) {
  if (!dl_) return;
  ImVec2 p0(cmd.rect.x, cmd.rect.y), p1(cmd.rect.x + cmd.rect.width, cmd.rect.y + cmd.rect.height);
  dl_->AddRectFilled(p0, p1, col(cmd.style.background), 4);
  if (cmd.text.empty()) return;
  TextPaint paint;
  paint.pixelSize = float(cmd.style.fontSize);
  paint.color = col(cmd.style.normalText);
  paint.alignment = TextAlignment::MiddleCenter;
  paint.wrap = false;
  text_.draw(*dl_, cmd.text, p0, p1, paint);
}

bool GuiPainterImGui::button(const GuiCommand& cmd, int index) {
  if (!dl_) return false;
  ImVec2 p0(cmd.rect.x, cmd.rect.y), p1(cmd.rect.x + cmd.rect.width, cmd.rect.y + cmd.rect.height);
  ImGui::SetCursorScreenPos(p0);
  ImGui::PushStyleColor(ImGuiCol_Button, vec(cmd.style.background));
  ImGui::PushStyleColor(ImGuiCol_ButtonHovered, vec(cmd.style.background, 0.12f));
  ImGui::PushStyleColor(ImGuiCol_ButtonActive, vec(cmd.style.background, 0.24f));
  if (focusFirst_) {
    ImGui::SetKeyboardFocusHere();  // keys and pads start on the first button
    // Cleared at once, or each later button would pull the focus to itself.
    focusFirst_ = false;
  }
  // ImGui follows a press and its release by id, so a button must keep its index from frame to
  // frame. The "##" hides the label; the text is drawn below through text_.
  std::string id = "##gui" + std::to_string(index);
  bool clicked = ImGui::Button(id.c_str(), ImVec2(cmd.rect.width, cmd.rect.height));
  // These queries refer to the last item, so they must directly follow Button(). Focus counts as
  // hovering, which shows the selection to keyboard and pad users.
  bool active = ImGui::IsItemActive(), hovered = ImGui::IsItemHovered() || ImGui::IsItemFocused();
  ImGui::PopStyleColor(3);
  TextPaint paint;
  paint.pixelSize = float(cmd.style.fontSize);
  paint.color = col(active ? cmd.style.activeText : hovered ? cmd.style.hoverText : cmd.style.normalText);
  paint.alignment = TextAlignment::MiddleCenter;
  paint.wrap = false;
  text_.draw(*dl_, cmd.text, p0, p1, paint);
  return clicked;
}

}  // namespace eng::imgui
