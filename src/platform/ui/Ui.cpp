// Registration and behaviour of the UI model's components: canvases, rect
// transforms, graphics, texts, images and buttons. The event system is in
// EventSystem.cpp, font assets in Font.cpp.
#include <algorithm>

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace eng {

ENG_COMPONENT(Canvas) {
  t.field("referenceWidth", &Canvas::referenceWidth, "canvas units across [> 0]")
      .field("referenceHeight", &Canvas::referenceHeight, "canvas units down [> 0]")
      .field("sortingOrder", &Canvas::sortingOrder, "higher draws on top");
}

// The bracketed ranges are hints for whoever sets the fields. Of these, canvasRect() enforces only
// the size, counting a negative one as 0; anchor and pivot outside 0..1 are used as they come.
ENG_COMPONENT(RectTransform) {
  t.field("anchor", &RectTransform::anchor, "point of the parent rect [fraction 0..1, x y]")
      .field("pivot", &RectTransform::pivot, "point of this rect at the anchor [fraction 0..1, x y]")
      .field("anchoredPosition", &RectTransform::anchoredPosition, "pivot offset from the anchor [canvas units, x y]")
      .field("size", &RectTransform::size, "width and height [canvas units, >= 0]");
}

ENG_COMPONENT(Graphic) { t.field("color", &Graphic::color, "tint [0..1 per channel]"); }

ENG_COMPONENT(Text) {
  t.base<Graphic>()
      .field("text", &Text::text, "UTF-8 text")
      .field("fontSize", &Text::fontSize, "[canvas units, > 0]")
      .field("alignment", &Text::alignment, "0..8: upper, middle, lower rows of left, center, right");
}

ENG_COMPONENT(AdvancedText) {
  t.base<Graphic>()
      .field("text", &AdvancedText::text, "UTF-8 text")
      .field("fontSize", &AdvancedText::fontSize, "[canvas units, > 0]")
      .field("alignment", &AdvancedText::alignment, "0..8: upper, middle, lower rows of left, center, right")
      .field("font", &AdvancedText::font, "font asset name; empty for the default font")
      .field("isRightToLeftText", &AdvancedText::isRightToLeftText, "lay out right to left");
}

ENG_COMPONENT(Image) {
  t.base<Graphic>()
      .field("sprite", &Image::sprite, "sprite asset name; empty for a plain rectangle")
      .field("fillAmount", &Image::fillAmount, "part drawn [0..1]");
}

ENG_COMPONENT(Button) {
  t.field("interactable", &Button::interactable, "false: clicks and pad selection pass it by")
      .field("onClick", &Button::onClick)
      .field("targetGraphic", &Button::targetGraphic, "the button's image; the Image on its object when unset")
      .op("click", &Button::click);
}

// ---- RectTransform ----------------------------------------------------------

UiRect RectTransform::canvasRect() const {
  // Used when no ancestor has a RectTransform or a Canvas.
  UiRect parentRect{0, 0, 1920, 1080};
  const SceneObject* p = object().parent();
  RectTransform* parentRt = nullptr;
  // The nearest ancestor with either component decides, and objects with neither are skipped.
  // RectTransform is tested first, so on an object that has both, its rect is the parent and not
  // the canvas's reference size.
  for (; p; p = p->parent()) {
    if ((parentRt = p->getComponent<RectTransform>())) break;
    if (auto* c = p->getComponent<Canvas>()) {
      parentRect = {0, 0, c->referenceWidth, c->referenceHeight};
      break;
    }
  }
  // Recurses up to the canvas on each call and caches nothing, so a moved or resized ancestor
  // shows at once.
  if (parentRt) parentRect = parentRt->canvasRect();
  float w = std::max(0.0f, size.x), h = std::max(0.0f, size.y);
  float ax = parentRect.x + parentRect.width * anchor.x + anchoredPosition.x;
  float ay = parentRect.y + parentRect.height * anchor.y + anchoredPosition.y;
  // The pivot point lands on (ax, ay). In a 1920 x 1080 parent, anchor and pivot (0.5, 0.5),
  // position (0, 100) and size 200 x 50 give ax 960 and ay 640, so the rect is {860, 615, 200,
  // 50}.
  return {ax - w * pivot.x, ay - h * pivot.y, w, h};
}

// ---- Canvas -----------------------------------------------------------------

namespace {
// Depth first, an object's own buttons before those of its children. An inactive object ends the
// descent unless includeInactive is set. Disabled or non-interactable buttons are still listed, so
// callers must test for those.
void collectButtons(const SceneObject& o, bool includeInactive, std::vector<Button*>& out) {
  if (!includeInactive && !o.activeInHierarchy()) return;
  for (auto* b : o.getComponents<Button>()) out.push_back(b);
  for (auto* ch : o.children()) collectButtons(*ch, includeInactive, out);
}
}  // namespace

std::vector<Button*> Canvas::buttons(bool includeInactive) const {
  std::vector<Button*> out;
  collectButtons(object(), includeInactive, out);
  return out;
}

Canvas* Canvas::of(const SceneObject& o) { return o.getComponentInParent<Canvas>(); }

std::vector<Canvas*> Canvas::all(const Runtime& rt) {
  auto out = rt.findObjectsOfType<Canvas>();
  std::erase_if(out, [](Canvas* c) { return !c->enabled(); });
  // Ascending, so the canvas that draws on top comes last. The stable sort keeps canvases of equal
  // order as findObjectsOfType returned them.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

// ---- AdvancedText -----------------------------------------------------------

void AdvancedText::onEnable() { subscribe(); }
void AdvancedText::onDisable() { unsubscribe(); }
// May follow onDisable(): by then subscribedFont_ is empty and the second call does nothing.
void AdvancedText::onDestroy() { unsubscribe(); }

// Starts with unsubscribe(), so repeated calls never leave two listeners. The font is copied to
// subscribedFont_ because `font` may be reassigned later, and the listener must be removed from
// the font it was added to.
void AdvancedText::subscribe() {
  unsubscribe();
  if (!font) return;
  subscribedFont_ = font;
  // The listener captures a Ref, not `this`, and checks it before touching the counter, since the
  // font can outlive this text.
  Ref<AdvancedText> self(this);
  listener_ = font->addPropertiesChangedListener([self](FontAsset&) {
    if (auto* t = self.get()) ++t->layoutRebuilds_;
  });
}

void AdvancedText::unsubscribe() {
  if (subscribedFont_) subscribedFont_->removePropertiesChangedListener(listener_);
  subscribedFont_.reset();
  listener_ = 0;
}

// ---- Button -----------------------------------------------------------------

void Button::awake() {
  // Only fills a reference that was not set; an assigned target graphic stays.
  if (!targetGraphic.wasSet()) targetGraphic = object().getComponent<Image>();
}

// Returns whether onClick was invoked; an inactive, disabled or non-interactable button runs no
// handler.
bool Button::click() {
  if (!isActiveAndEnabled() || !interactable) return false;
  onClick.invoke();
  return true;
}

// The target may be another kind of Graphic, such as a Text; the cast then gives null and the
// Image on the button's own object is used. Null when there is none.
Image* Button::image() const {
  if (auto* img = dynamic_cast<Image*>(targetGraphic.get())) return img;
  return object().getComponent<Image>();
}

// Reads the target graphic's colour whatever its type, so with a Text target this is the text's
// colour and not that of image().
Color4 Button::imageColor() const {
  if (auto* g = targetGraphic.get()) return g->color;
  if (auto* img = image()) return img->color;
  return Color4::white();
}

// Looks for its graphic in the same order as imageColor(), so a colour set here is the one read
// back. With no graphic at all it only warns.
void Button::setImageColor(Color4 c) {
  if (auto* g = targetGraphic.get()) {
    g->color = c;
  } else if (auto* img = image()) {
    img->color = c;
  } else {
    log::warning("Button on '{}': no image to colour", object().name());
  }
}

}  // namespace eng
