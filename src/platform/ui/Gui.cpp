/*
 * Runs immediate-mode GUI passes: pass() takes the queued presses, calls the live drawers, and
 * their box() and button() calls are recorded in drawn_ and sent to the painter if there is one.
 * The record outlives the pass, which is how pressButton() can aim at a button from the last one.
 * Input therefore takes effect one pass after it is queued.
 */
#include "platform/ui/Gui.h"

#include <algorithm>
#include <memory>

#include "platform/scene/Runtime.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

namespace {
Color4 tinted(Color4 c, Color4 tint) { return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a}; }
}  // namespace

GuiSkin::GuiSkin() {
  box.background = {0.08f, 0.08f, 0.1f, 0.75f};
  button.background = {0.22f, 0.24f, 0.28f, 0.9f};
  button.hoverText = {1, 0.85f, 0.4f, 1};
}

Gui& Gui::of(Runtime& rt) {
  if (auto* g = rt.service<Gui>()) return *g;
  auto g = std::make_shared<Gui>();
  rt.setService(g);
  return *g;
}

GuiStyle Gui::resolved(const GuiStyle& style) const {
  GuiStyle s = style;
  // Works on a copy, so the caller's style keeps its 0 and its untinted colours. A background
  // alpha of 0.8 under a tint alpha of 0.5 is recorded as 0.4.
  if (s.fontSize <= 0) s.fontSize = std::max(1, skin.fontSize);
  s.background = tinted(s.background, color);
  s.normalText = tinted(s.normalText, color);
  s.hoverText = tinted(s.hoverText, color);
  s.activeText = tinted(s.activeText, color);
  return s;
}

void Gui::box(GuiRect rect, std::string_view text, const GuiStyle& style) {
  GuiCommand cmd;
  cmd.kind = GuiCommand::Kind::Box;
  cmd.rect = rect;
  cmd.text = std::string(text);
  cmd.style = resolved(style);
  cmd.font = skin.font;
  // The index is the position this command is about to take in drawn_, so the painter must be
  // called before the push.
  if (painter_) painter_->box(cmd, int(drawn_.size()));
  drawn_.push_back(std::move(cmd));
}

bool Gui::button(GuiRect rect, std::string_view text, const GuiStyle& style) {
  GuiCommand cmd;
  cmd.kind = GuiCommand::Kind::Button;
  cmd.rect = rect;
  cmd.text = std::string(text);
  cmd.style = resolved(style);
  cmd.font = skin.font;
  bool clicked = painter_ && painter_->button(cmd, int(drawn_.size()));
  // A queued press is used up by the first button it lands on.
  for (auto it = current_.begin(); it != current_.end(); ++it)
    if (rect.contains(it->x, it->y)) {
      // Erasing invalidates the iterator, so the loop has to stop here; that also limits a button
      // to one press per call.
      current_.erase(it);
      clicked = true;
      break;
    }
  cmd.clicked = clicked;
  drawn_.push_back(std::move(cmd));
  return clicked;
}

void Gui::addDrawer(SceneComponent& owner, std::function<void(Gui&)> draw) {
  // Keeps one drawer per owner; registering again moves the owner to the end of the drawing order.
  removeDrawer(owner);
  drawers_.push_back({Ref<SceneComponent>(&owner), &owner, std::move(draw)});
}

void Gui::removeDrawer(const SceneComponent& owner) {
  std::erase_if(drawers_, [&](const Drawer& d) { return d.key == &owner; });
}

bool Gui::hasDrawers() const {
  return std::any_of(drawers_.begin(), drawers_.end(), [](const Drawer& d) {
    auto* c = d.owner.get();
    return c && c->isActiveAndEnabled();
  });
}

void Gui::pass(int width, int height, GuiPainter* painter) {
  // Only drawers whose owner is gone are dropped. Disabled owners stay registered and are skipped
  // below.
  std::erase_if(drawers_, [](const Drawer& d) { return !d.owner; });
  width_ = width;
  height_ = height;
  painter_ = painter;
  drawn_.clear();
  // Presses queued by a drawer during the pass land in pending_ and wait for the next one.
  current_ = std::move(pending_);
  pending_.clear();
  // A drawer may register or remove drawers while it draws: walk a copy.
  auto drawers = drawers_;
  for (auto& d : drawers) {
    auto* c = d.owner.get();
    if (!c || !c->isActiveAndEnabled()) continue;
    // Reset per drawer, so a tint set by one does not carry over to the next.
    color = Color4::white();
    d.draw(*this);
  }
  color = Color4::white();
  painter_ = nullptr;
  current_.clear();  // a press that hit no button is gone
}

const GuiCommand* Gui::find(std::string_view text, GuiCommand::Kind kind) const {
  // Returns the first match; the pointer is good only until drawn_ changes, at the latest in the
  // next pass.
  for (auto& c : drawn_)
    if (c.kind == kind && c.text == text) return &c;
  return nullptr;
}

void Gui::press(float x, float y) { pending_.push_back({x, y}); }

bool Gui::pressButton(std::string_view text) {
  const GuiCommand* c = find(text);
  if (!c) return false;
  press(c->rect.x + c->rect.width * 0.5f, c->rect.y + c->rect.height * 0.5f);
  return true;
}

}  // namespace eng
