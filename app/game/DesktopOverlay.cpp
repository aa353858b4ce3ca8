/*
 * Draws the debug windows with ImGui and lets the scene's live objects be edited in them.
 * addFrameTime() fills a ring of recent frame times, from which drawStats() makes averages and a
 * graph; addWorldLines() separately hands the NPC shapes to the 3D line drawer. The check boxes in
 * the statistics window set the same flags that addWorldLines() and the header's getters test. The
 * inspector keeps one selection: objectTree() sets it on a click and objectDetails() shows it,
 * reading each component field, offering it in a fitting widget and writing it back only after a
 * change.
 */
#include "DesktopOverlay.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/AI.h"
#include "platform/core/Format.h"
#include "platform/render/gl/DebugLines.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/Desc.h"
#include "platform/scene/SceneObject.h"

namespace app {

namespace {

// Gives a value as one line of text. Lists and records yield just their size, since valueTree()
// unfolds them; object and component references are resolved here and read "none" when they lead
// nowhere.
std::string describe(const eng::Value& v) {
  using K = eng::ValueKind;
  switch (v.kind) {
    case K::None: return "none";
    case K::Bool: return v.b ? "true" : "false";
    case K::Int: return std::to_string(v.i);
    case K::Float: return eng::format("{}", v.f);
    case K::String: return "\"" + v.s + "\"";
    case K::Vec3: return eng::format("({}, {}, {})", v.v.x, v.v.y, v.v.z);
    case K::Quat: {
      eng::Vec3 e = v.q.eulerAngles();
      return eng::format("euler ({}, {}, {})", e.x, e.y, e.z);
    }
    case K::Color: return eng::format("rgba ({}, {}, {}, {})", v.c.r, v.c.g, v.c.b, v.c.a);
    case K::Object: return v.object.get() ? "object \"" + v.object.get()->name() + "\"" : "none";
    case K::Component:
      return v.component.get() ? v.component.get()->typeName() + " on \"" + v.component.get()->object().name() + "\""
                               : "none";
    case K::Prefab: return v.prefab ? "prefab \"" + v.prefab->name + "\"" : "none";
    case K::Event: return v.event ? std::to_string(v.event->calls().size()) + " calls" : "0 calls";
    case K::List: return std::to_string(v.list.size()) + " items";
    case K::Record: return std::to_string(v.list.size()) + " fields";
  }
  return "?";
}

// Lists and records unfold into their elements and fields (read only).
void valueTree(const char* label, const eng::Value& v, const eng::RecordInfo* record) {
  using K = eng::ValueKind;
  if (v.kind != K::List && v.kind != K::Record) {
    ImGui::BulletText("%s: %s", label, describe(v).c_str());
    return;
  }
  // The label alone is the node's id and the description is only its text, so the node stays open
  // when "3 items" becomes "4 items". A closed node returns here because TreePop() may be called
  // only for an open one.
  if (!ImGui::TreeNode(label, "%s: %s", label, describe(v).c_str())) return;
  // At most 64 entries are drawn: a list of 100 shows [0] to [63] and then "... 36 more".
  for (size_t i = 0; i < v.list.size() && i < 64; ++i) {
    std::string name = v.kind == K::Record && record && i < record->fields.size() ? record->fields[i].name
                                                                                   : "[" + std::to_string(i) + "]";
    // The elements of a list all share the record description passed in for the list, while each
    // field of a record brings its own. Without a description the entries are still shown, named
    // by index.
    const eng::RecordInfo* inner = v.kind == K::List ? record
                                   : record && i < record->fields.size() ? record->fields[i].record
                                                                         : nullptr;
    ImGui::PushID(int(i));
    valueTree(name.c_str(), v.list[i], inner);
    ImGui::PopID();
  }
  if (v.list.size() > 64) ImGui::TextDisabled("... %zu more", v.list.size() - 64);
  ImGui::TreePop();
}

// One field: editable for the plain kinds, a description otherwise.
void fieldRow(eng::SceneComponent& c, const eng::FieldInfo& f) {
  using K = eng::ValueKind;
  // The widgets edit this local value, not the component; nothing reaches the component until
  // f.set() below.
  eng::Value v = f.get(c);
  ImGui::PushID(f.name.c_str());
  const char* label = f.name.c_str();
  bool changed = false;
  switch (v.kind) {
    case K::Bool: changed = ImGui::Checkbox(label, &v.b); break;
    case K::Int: {
      int i = int(v.i);
      if ((changed = ImGui::DragInt(label, &i))) v.i = i;
      break;
    }
    case K::Float: {
      float x = float(v.f);
      if ((changed = ImGui::DragFloat(label, &x, 0.05f))) v.f = x;
      break;
    }
    // ImGui writes three floats starting at x, so this relies on x, y and z lying next to each
    // other; the colour below needs the same of r, g, b and a.
    case K::Vec3: changed = ImGui::DragFloat3(label, &v.v.x, 0.05f); break;
    case K::Color: changed = ImGui::ColorEdit4(label, &v.c.r); break;
    case K::List:
    case K::Record: valueTree(label, v, f.record); break;
    default: ImGui::Text("%s: %s", label, describe(v).c_str()); break;
  }
  if (!f.doc.empty() && ImGui::IsItemHovered()) ImGui::SetTooltip("%s", f.doc.c_str());
  if (changed) f.set(c, v);
  ImGui::PopID();
}

}  // namespace

// Stores seconds as milliseconds at next_, which then wraps from 239 to 0. filled_ stops growing
// at 240; from then on next_ points at the oldest sample, the one to be overwritten next.
void DebugOverlay::addFrameTime(float workSeconds, float frameSeconds) {
  work_[size_t(next_)] = workSeconds * 1000;
  frame_[size_t(next_)] = frameSeconds * 1000;
  next_ = (next_ + 1) % int(work_.size());
  filled_ = std::min(filled_ + 1, int(work_.size()));
}

void DebugOverlay::addWorldLines(eng::Runtime& rt, eng::gl::DebugLines& lines) {
  if (!shown() || !npcShapes_) return;
  // Each NPC publishes its shapes while its drawDebugGizmos is set.
  for (game::AI* ai : rt.findObjectsOfType<game::AI>())
    for (const game::AIDebugShape& s : ai->debugShapes()) {
      if (s.kind == game::AIDebugShape::Kind::Line) lines.line(s.a, s.b, s.color);
      else lines.sphere(s.a, s.radius, s.color, 20);
    }
}

// The statistics appear in both shown modes, the inspector only in the second.
void DebugOverlay::draw(eng::Runtime& rt, const eng::gl::RenderStats& stats, int lights, const std::string& driver) {
  if (!shown()) return;
  drawStats(rt, stats, lights, driver);
  if (visible()) drawInspector(rt);
}

void DebugOverlay::drawStats(eng::Runtime& rt, const eng::gl::RenderStats& stats, int lights,
                             const std::string& driver) {
  ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_Always);
  ImGui::SetNextWindowBgAlpha(0.75f);
  ImGuiWindowFlags flags = ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                           ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoMove;
  // Without the inspector the window must not react to the mouse, which the game is still using.
  if (!visible()) flags |= ImGuiWindowFlags_NoInputs;
  // ImGui wants End() after every Begin(), even when Begin() returns false for a collapsed window.
  if (!ImGui::Begin("Debug (F3)", nullptr, flags)) {
    ImGui::End();
    return;
  }
  float workAvg = 0, frameAvg = 0, worst = 0;
  // The ring fills from slot 0, so the first filled_ slots are valid even before it is full. Order
  // doesn't matter for averages and the maximum.
  for (int i = 0; i < filled_; ++i) {
    workAvg += work_[size_t(i)];
    frameAvg += frame_[size_t(i)];
    worst = std::max(worst, work_[size_t(i)]);
  }
  if (filled_ > 0) {
    workAvg /= float(filled_);
    frameAvg /= float(filled_);
  }
  ImGui::Text("frame %.2f ms (%.0f FPS)   work %.2f ms, worst %.2f ms", frameAvg,
              frameAvg > 0 ? 1000.0f / frameAvg : 0.0f, workAvg, worst);
  // The graph in time order, oldest first.
  std::array<float, 240> ordered{};
  // Starts filled_ slots behind next_. With a full ring and next_ at 10, i = 0 gives (10 - 240 + 0
  // + 240) % 240 = 10, the oldest sample; adding the size keeps the left side of % from going
  // negative.
  for (int i = 0; i < filled_; ++i)
    ordered[size_t(i)] = work_[size_t((next_ - filled_ + i + int(work_.size())) % int(work_.size()))];
  // The scale reaches at least 20 ms, so small variations stay small on the graph; a worst frame
  // of 30 ms raises the top to 36.
  ImGui::PlotLines("##work", ordered.data(), filled_, 0, "work per frame [ms]", 0, std::max(20.0f, worst * 1.2f),
                   ImVec2(360, 60));
  ImGui::Text("draw calls %d, triangles %d, lights %d of %d, lines %d", stats.drawCalls, stats.triangles,
              stats.lights, lights, stats.lines);
  ImGui::Text("scene \"%s\" (#%d), %zu objects, time scale %.2f, t = %.1f s", rt.activeSceneName().c_str(),
              rt.activeSceneNumber(), rt.allObjects().size(), double(rt.time().timeScale()), rt.time().now());
  ImGui::TextDisabled("%s", driver.c_str());
  if (visible()) {
    ImGui::Checkbox("colliders", &colliders_);
    ImGui::SameLine();
    ImGui::Checkbox("navmesh", &navMesh_);
    ImGui::SameLine();
    ImGui::Checkbox("NPC shapes", &npcShapes_);
  } else {
    ImGui::TextDisabled("F3 again: inspector and switches");
  }
  ImGui::End();
}

// Draws one object and, if its node is open, its children by recursion. The object's address is
// the node id, so siblings with equal names stay apart. Nodes open by the arrow, which leaves a
// click on the name to select.
void DebugOverlay::objectTree(eng::SceneObject& o) {
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  if (o.children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
  if (selected_.get() == &o) flags |= ImGuiTreeNodeFlags_Selected;
  // The push and the pop below test the same state, so they stay balanced; nothing between them
  // may change whether the object is active.
  if (!o.activeInHierarchy()) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  bool open = ImGui::TreeNodeEx(static_cast<void*>(&o), flags, "%s", o.name().c_str());
  if (!o.activeInHierarchy()) ImGui::PopStyleColor();
  if (ImGui::IsItemClicked()) selected_ = o.ref();
  if (open) {
    for (auto* c : o.children()) objectTree(*c);
    ImGui::TreePop();
  }
}

void DebugOverlay::objectDetails(eng::SceneObject& o) {
  ImGui::Text("%s", o.name().c_str());
  ImGui::TextDisabled("tag %s, layer %d%s", o.tag().c_str(), o.layer(), o.activeInHierarchy() ? "" : ", inactive");
  bool active = o.activeSelf();
  if (ImGui::Checkbox("active", &active)) o.setActive(active);
  // These are local values, relative to the parent. Each is written back only when dragged, so
  // merely looking at an object sets nothing.
  eng::Vec3 p = o.localPosition(), e = o.localEulerAngles(), s = o.localScale();
  if (ImGui::DragFloat3("position", &p.x, 0.05f)) o.setLocalPosition(p);
  if (ImGui::DragFloat3("rotation", &e.x, 0.5f)) o.setLocalEulerAngles(e);
  if (ImGui::DragFloat3("scale", &s.x, 0.02f)) o.setLocalScale(s);
  for (auto& c : o.components()) {
    // A destroyed component can still be in the list and must not be shown or edited.
    if (c->destroyed()) continue;
    // The component's address keeps ids apart when an object has two components of one type.
    ImGui::PushID(c.get());
    bool enabled = c->enabled();
    if (ImGui::Checkbox("##enabled", &enabled)) c->setEnabled(enabled);
    ImGui::SameLine();
    if (ImGui::CollapsingHeader(c->typeName().c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
      const eng::TypeInfo& t = c->type();
      if (t.fields.empty()) ImGui::TextDisabled("no designer fields");
      for (auto& f : t.fields) fieldRow(*c, f);
      if (!t.operations.empty()) {
        std::string ops;
        for (auto& op : t.operations) ops += (ops.empty() ? "" : ", ") + op.name;
        ImGui::TextDisabled("operations: %s", ops.c_str());
      }
    }
    ImGui::PopID();
  }
}

void DebugOverlay::drawInspector(eng::Runtime& rt) {
  ImGuiIO& io = ImGui::GetIO();
  // Only a starting place, so the window can be moved later. On a display 1280 wide it begins at
  // 850 and, being 420 wide, ends 10 pixels short of the edge.
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - 430, 10), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(420, std::min(io.DisplaySize.y - 20, 640.0f)), ImGuiCond_FirstUseEver);
  if (!ImGui::Begin("Inspector", nullptr, ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::End();
    return;
  }
  ImGui::BeginChild("tree", ImVec2(0, 220), true);
  for (auto* o : rt.roots()) objectTree(*o);
  ImGui::EndChild();
  // The handle is resolved anew each frame, so when the selected object is gone the prompt returns
  // instead of a stale pointer being used.
  if (auto* o = selected_.get()) objectDetails(*o);
  else ImGui::TextDisabled("choose an object above");
  ImGui::End();
}

}  // namespace app
