#include "platform/ui/imgui/UiDraw.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Subtitle.h"
#include "platform/ui/Text.h"
#include "platform/ui/imgui/TextPainter.h"

namespace eng::imgui {

namespace {
ImU32 rgba(Color4 c, float alphaScale = 1) {
  auto b = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a * alphaScale));
}

struct Mapping {
  float scale, ox, oy, height;
  // Canvas point (y up) to window pixels (y down).
  ImVec2 point(float x, float y) const { return {ox + x * scale, oy + (height - y) * scale}; }
};

void drawText(ImDrawList& dl, TextPainter& painter, const Mapping& m, const UiRect& r, const std::string& text,
              float fontSize, TextAlignment align, Color4 color, const FontAsset* font, bool rightToLeft) {
  if (text.empty() || color.a <= 0) return;
  TextPaint paint;
  paint.pixelSize = std::max(1.0f, fontSize * m.scale);
  paint.font = font;
  paint.rightToLeft = rightToLeft;
  paint.alignment = align;
  paint.color = rgba(color);
  // A soft shadow keeps HUD texts readable over bright scenes.
  paint.shadow = IM_COL32(0, 0, 0, int(110 * std::clamp(color.a, 0.0f, 1.0f)));
  painter.draw(dl, text, m.point(r.x, r.y + r.height), m.point(r.x + r.width, r.y), paint);
}

// A subtitle: bottom centre of the window, wrapped to a comfortable line
// length, on a dark band so it reads over snow and night alike, with the
// speaker's name above it in a colour of its own.
void drawSubtitle(ImDrawList& dl, TextPainter& painter, const Subtitle& sub, const FontAsset* font, bool rightToLeft,
                  int width, int height, int stackIndex) {
  std::string line = sub.line(), name = sub.speakerName();
  if (line.empty() && name.empty()) return;
  float px = std::clamp(float(height) * 0.034f, 16.0f, 48.0f);
  float wrap = std::min(float(width) * 0.7f, px * 34);
  TextPaint linePaint;
  linePaint.pixelSize = px;
  linePaint.font = font;
  linePaint.rightToLeft = rightToLeft;
  linePaint.alignment = TextAlignment::UpperCenter;
  linePaint.shadow = IM_COL32(0, 0, 0, 200);
  TextPaint namePaint = linePaint;
  namePaint.pixelSize = px * 0.8f;
  namePaint.color = IM_COL32(255, 206, 84, 255);
  ImVec2 lineSize = line.empty() ? ImVec2(0, 0) : painter.measure(line, linePaint, wrap);
  ImVec2 nameSize = name.empty() ? ImVec2(0, 0) : painter.measure(name, namePaint, wrap);
  float pad = px * 0.45f, gap = name.empty() ? 0 : px * 0.15f;
  float boxW = std::max(lineSize.x, nameSize.x) + 2 * pad;
  float boxH = lineSize.y + nameSize.y + gap + 2 * pad;
  // Above the bottom HUD line, so the two never overlap.
  float bottom = float(height) * 0.88f - float(stackIndex) * (boxH + px * 0.3f);
  ImVec2 tl((float(width) - boxW) * 0.5f, bottom - boxH), br((float(width) + boxW) * 0.5f, bottom);
  dl.AddRectFilled(tl, br, IM_COL32(0, 0, 0, 165), px * 0.3f);
  const float cx = float(width) * 0.5f;
  float y = tl.y + pad;
  if (!name.empty()) {
    painter.draw(dl, name, ImVec2(cx - wrap * 0.5f, y), ImVec2(cx + wrap * 0.5f, y + nameSize.y), namePaint);
    y += nameSize.y + gap;
  }
  // Drawn in a box as wide as the one it was measured in, so it wraps the
  // same; each row is centred on its own.
  if (!line.empty())
    painter.draw(dl, line, ImVec2(cx - wrap * 0.5f, y), ImVec2(cx + wrap * 0.5f, y + lineSize.y), linePaint);
}
}  // namespace

UiDrawStats UiDraw::draw(Runtime& rt, TextPainter& painter, int width, int height) {
  UiDrawStats stats;
  hits_.clear();
  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  subtitles_ = 0;
  SceneObject* selected = nullptr;
  if (auto* es = rt.findModule<EventSystem>()) selected = es->currentSelectedGameObject();
  for (Canvas* c : Canvas::all(rt)) {
    drawCanvas(*c, painter, *dl, width, height, stats, selected);
    stats.canvases++;
  }
  return stats;
}

void UiDraw::drawCanvas(Canvas& canvas, TextPainter& painter, ImDrawList& dl, int width, int height, UiDrawStats& stats,
                        SceneObject* selected) {
  float refW = canvas.referenceWidth > 0 ? canvas.referenceWidth : 1920;
  float refH = canvas.referenceHeight > 0 ? canvas.referenceHeight : 1080;
  Mapping m;
  m.scale = std::min(float(width) / refW, float(height) / refH);
  m.ox = (float(width) - refW * m.scale) * 0.5f;
  m.oy = (float(height) - refH * m.scale) * 0.5f;
  m.height = refH;

  // `inherited`: a button that takes no press dims everything drawn on it,
  // its label included, so a locked level reads as locked.
  std::function<void(SceneObject&, float)> visit = [&](SceneObject& o, float inherited) {
    if (!o.activeInHierarchy()) return;
    // A nested canvas draws on its own, in its own order.
    if (&o != &canvas.object() && o.getComponent<Canvas>()) return;
    UiRect r{0, 0, refW, refH};
    RectTransform* layout = o.getComponent<RectTransform>();
    if (layout) r = layout->canvasRect();
    Button* button = o.getComponent<Button>();
    bool isSelected = button && selected == &o;
    ImVec2 tl = m.point(r.x, r.y + r.height), br = m.point(r.x + r.width, r.y);
    bool hovered = button && pointerVisible_ && px_ >= tl.x && px_ <= br.x && py_ >= tl.y && py_ <= br.y;
    float dim = inherited * (button && !button->interactable ? 0.5f : 1.0f);

    if (auto* img = o.getComponent<Image>(); img && img->enabled() && img->color.a > 0) {
      Color4 c = img->color;
      if (hovered && button->interactable) c = Color4::lerp(c, Color4::white(), 0.2f);
      float fill = std::clamp(img->fillAmount, 0.0f, 1.0f);
      if (fill > 0) dl.AddRectFilled(tl, ImVec2(tl.x + (br.x - tl.x) * fill, br.y), rgba(c, dim), 4 * m.scale);
      stats.images++;
    } else if (button) {
      // A button without an image still shows where it is.
      dl.AddRectFilled(tl, br, IM_COL32(40, 44, 52, int(170 * dim)), 4 * m.scale);
    }
    if (button) {
      if (isSelected) dl.AddRect(tl, br, IM_COL32(255, 214, 90, 255), 4 * m.scale, 0, std::max(2.0f, 3 * m.scale));
      if (button->isActiveAndEnabled()) hits_.push_back({o.ref(), tl.x, tl.y, br.x, br.y});
      stats.buttons++;
    }
    // A text laid over the whole canvas (no layout of its own) keeps clear
    // of the screen's edges.
    UiRect textRect = r;
    if (!layout) {
      float margin = refH * 0.025f;
      textRect = {margin, margin, std::max(0.0f, refW - 2 * margin), std::max(0.0f, refH - 2 * margin)};
    }
    if (auto* sub = o.getComponent<Subtitle>(); sub && sub->enabled()) {
      bool rtl = false;
      const FontAsset* font = nullptr;
      if (auto* t = o.getComponent<AdvancedText>()) {
        rtl = t->isRightToLeftText;
        font = t->font.get();
      }
      if (subtitlesShown_) {
        drawSubtitle(dl, painter, *sub, font, rtl, width, height, subtitles_++);
        stats.texts++;
      }
      for (SceneObject* child : o.children()) visit(*child, dim);
      return;
    }
    if (auto* t = o.getComponent<Text>(); t && t->enabled()) {
      Color4 c = t->color;
      c.a *= dim;
      drawText(dl, painter, m, textRect, t->text, t->fontSize, t->alignment, c, nullptr, false);
      stats.texts++;
    }
    if (auto* t = o.getComponent<AdvancedText>(); t && t->enabled()) {
      Color4 c = t->color;
      c.a *= dim;
      drawText(dl, painter, m, textRect, t->text, t->fontSize, t->alignment, c, t->font.get(), t->isRightToLeftText);
      stats.texts++;
    }
    for (SceneObject* child : o.children()) visit(*child, dim);
  };
  visit(canvas.object(), 1.0f);
}

bool UiDraw::pointerPress(Runtime& rt, float x, float y) {
  auto& es = EventSystem::of(rt);
  for (auto it = hits_.rbegin(); it != hits_.rend(); ++it) {
    SceneObject* o = it->object.get();
    if (!o || x < it->x0 || x > it->x1 || y < it->y0 || y > it->y1) continue;
    Button* b = o->getComponent<Button>();
    if (!b || !b->interactable) return false;  // a disabled button still covers what is under it
    es.pointerPress(o);
    return true;
  }
  es.pointerPress(nullptr);
  return false;
}

bool UiDraw::menuOpen(Runtime& rt) {
  auto* es = rt.findModule<EventSystem>();
  return es && es->currentSelectedGameObject();
}

void UiDraw::navigate(Runtime& rt, int moveX, int moveY, bool submit) {
  auto* es = rt.findModule<EventSystem>();
  if (!es || !es->currentSelectedGameObject()) return;
  if (moveY > 0) es->move(MoveDirection::Up);
  else if (moveY < 0) es->move(MoveDirection::Down);
  if (moveX < 0) es->move(MoveDirection::Left);
  else if (moveX > 0) es->move(MoveDirection::Right);
  if (submit) es->submit();
}

}  // namespace eng::imgui
