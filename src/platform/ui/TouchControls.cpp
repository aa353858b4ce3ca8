/*
 * Turns raw finger positions into input state through on-screen controls. In a poll, the wrapped
 * source writes first, feed hands over the fingers, and contribute() adds what they do. A finger
 * landing on a control gets an entry in claims_, which ties it to that control across frames and
 * remembers its start and last points in canvas units. Button and stick state is rebuilt from
 * those claims on each call rather than carried over.
 */
#include "platform/ui/TouchControls.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace eng {

ENG_COMPONENT(TouchButton) { t.field("control", &TouchButton::control, "input control held: \"fire\", \"jump\", ..."); }
ENG_COMPONENT(TouchStick) {
  t.field("radius", &TouchStick::radius, "full deflection [canvas units, > 0]").field("knob", &TouchStick::knob);
}
ENG_COMPONENT(TouchLookArea) {
  t.field("degreesPerUnit", &TouchLookArea::degreesPerUnit, "view turn per canvas unit of drag [deg]");
}
ENG_COMPONENT(TouchPanel) {}

bool TouchButton::resolved(InputButton& out) {
  // The name is looked up again only when it changes. The second condition forces the first lookup
  // while control still equals the initial resolvedName_; reported_ then stops repeats.
  if (resolvedName_ != control || (!known_ && !reported_)) {
    resolvedName_ = control;
    known_ = buttonFromName(control, button_);
    if (!known_ && !reported_) {
      reported_ = true;
      log::warning("TouchButton on '{}': \"{}\" is no input control; the button holds nothing", object().name(), control);
    }
  }
  out = button_;
  return known_;
}

void TouchPanel::start() { update(); }

void TouchPanel::update() {
  bool on = TouchInput::of(runtime()).enabled;
  for (SceneObject* c : object().children())
    if (c->activeSelf() != on) c->setActive(on);
}

// ---- TouchInput ---------------------------------------------------------------------

void TouchInput::setTouches(std::vector<TouchPoint> touches, float windowWidth, float windowHeight) {
  touches_ = std::move(touches);
  // A size of 0 or less becomes 1, so the canvas scale stays above zero.
  width_ = windowWidth > 0 ? windowWidth : 1;
  height_ = windowHeight > 0 ? windowHeight : 1;
}

// The canvas fits the window with one scale, centred, y up (as it is drawn).
bool TouchInput::toCanvas(const SceneComponent& c, float fx, float fy, Vec3& out) const {
  const Canvas* canvas = nullptr;
  for (SceneObject* o = &c.object(); o && !canvas; o = o->parent()) canvas = o->getComponent<Canvas>();
  float refW = canvas && canvas->referenceWidth > 0 ? canvas->referenceWidth : 1920;
  float refH = canvas && canvas->referenceHeight > 0 ? canvas->referenceHeight : 1080;
  float scale = std::min(width_ / refW, height_ / refH);
  if (!(scale > 0)) return false;
  float ox = (width_ - refW * scale) * 0.5f, oy = (height_ - refH * scale) * 0.5f;
  // Removes the centring margins, undoes the scale and flips y. A 1600 x 1200 window with a 1920 x
  // 1080 canvas has scale 0.833 and margins 0 and 150, so fraction (0.5, 0.5) gives (960, 540) and
  // fy 0.125 gives the top edge, y 1080.
  out = {(fx * width_ - ox) / scale, refH - (fy * height_ - oy) / scale, 0};
  return true;
}

// The smallest control under the finger: buttons and the stick sit on top
// of the look area.
SceneComponent* TouchInput::controlAt(float fx, float fy, Vec3& canvasPoint) {
  SceneComponent* best = nullptr;
  float bestArea = 0;
  auto consider = [&](SceneComponent* c) {
    if (!c->isActiveAndEnabled()) return;
    auto* rect = c->object().getComponent<RectTransform>();
    Vec3 p;
    if (!rect || !toCanvas(*c, fx, fy, p)) return;
    UiRect r = rect->canvasRect();
    if (!r.contains(p.x, p.y)) return;
    float area = r.width * r.height;
    // On equal areas the first one considered stays: buttons, then sticks, then look areas. The
    // point is stored with the winner because controls may sit on canvases of different scales.
    if (!best || area < bestArea) {
      best = c;
      bestArea = area;
      canvasPoint = p;
    }
  };
  for (auto* c : runtime_.findObjectsOfType<TouchButton>()) consider(c);
  for (auto* c : runtime_.findObjectsOfType<TouchStick>()) consider(c);
  for (auto* c : runtime_.findObjectsOfType<TouchLookArea>()) consider(c);
  return best;
}

void TouchInput::contribute(InputState& out) {
  // Inactive controls are included, so one hidden while held does not keep its old state.
  for (auto* b : runtime_.findObjectsOfType<TouchButton>(true)) b->held = false;
  for (auto* s : runtime_.findObjectsOfType<TouchStick>(true)) s->value = Vec3::zero();
  for (const TouchPoint& t : touches_) {
    auto it = claims_.find(t.id);
    if (it == claims_.end()) {
      // Only a finger that landed this frame can claim, so sliding onto a control from outside
      // does nothing. Touch mode is checked for new claims only; existing ones run on until the
      // finger lifts.
      if (!t.began || t.onUi || !enabled) continue;
      Vec3 p;
      SceneComponent* c = controlAt(t.x, t.y, p);
      if (!c) continue;
      it = claims_.emplace(t.id, Claim{Ref<SceneComponent>(c), p, p}).first;
    }
    Claim& claim = it->second;
    SceneComponent* c = claim.control.get();
    // Starts from the last point, so a failed conversion counts as no movement.
    Vec3 p = claim.last;
    if (c) toCanvas(*c, t.x, t.y, p);
    if (auto* b = dynamic_cast<TouchButton*>(c)) {
      // Held on the frame it lifts too, so the quickest tap is seen.
      b->held = true;
      if (InputButton ib; b->resolved(ib)) out.buttons[size_t(ib)] = true;
    } else if (auto* s = dynamic_cast<TouchStick*>(c)) {
      float r = s->radius > 0 ? s->radius : 1;
      Vec3 v = (p - claim.start) / r;
      float m = std::sqrt(v.x * v.x + v.y * v.y);
      // Scaling the whole vector keeps its direction. With radius 90, a drag of (45, 0) gives
      // (0.5, 0), while (120, 160) has length 2.22 and becomes (0.6, 0.8).
      if (m > 1) v = v / m;
      v.z = 0;
      s->value = t.ended ? Vec3::zero() : v;
      // Added to what the axis already holds, then clamped, so stick and keyboard together cannot
      // exceed full speed.
      out.axes[size_t(InputAxis::MoveX)] = std::clamp(out.axes[size_t(InputAxis::MoveX)] + s->value.x, -1.0f, 1.0f);
      out.axes[size_t(InputAxis::MoveY)] = std::clamp(out.axes[size_t(InputAxis::MoveY)] + s->value.y, -1.0f, 1.0f);
    } else if (auto* l = dynamic_cast<TouchLookArea*>(c)) {
      // Uses the drag since the previous call: 10 units at 0.18 turn the view 1.8 degrees. A new
      // claim has last equal to its start, so landing causes no jump.
      out.axes[size_t(InputAxis::LookX)] += (p.x - claim.last.x) * l->degreesPerUnit;
      out.axes[size_t(InputAxis::LookY)] += (p.y - claim.last.y) * l->degreesPerUnit;
    }
    claim.last = p;
    // Must come last, since claim refers into the erased entry.
    if (t.ended || !c) claims_.erase(it);
  }
  // Fingers the platform no longer reports (focus lost) let go.
  std::erase_if(claims_, [&](const auto& kv) {
    return std::none_of(touches_.begin(), touches_.end(), [&](const TouchPoint& t) { return t.id == kv.first; });
  });
  // Runs after all fingers are handled, so the knob of a released stick, whose value is zero,
  // returns to its anchor.
  for (auto* s : runtime_.findObjectsOfType<TouchStick>(true))
    if (auto* k = s->knob.get())
      if (auto* rect = k->getComponent<RectTransform>()) rect->anchoredPosition = s->value * s->radius;
}

void TouchInputSource::poll(double now, InputState& out) {
  // The inner source goes first because contribute() adds to the state it leaves in out.
  if (inner_) inner_->poll(now, out);
  TouchInput& touch = TouchInput::of(runtime_);
  if (feed) feed(touch);
  touch.contribute(out);
}

}  // namespace eng
