#pragma once
// The F3 debug overlay. F3 cycles: off -> statistics and wireframes (the
// game plays on with the mouse captured) -> the same plus the inspector
// (the mouse is a pointer) -> off.
//
// Statistics: frame time and FPS with a graph, draw calls, lights, lines.
// Wireframes: colliders, navmesh, NPC debug shapes (each switchable).
// Inspector: the scene's objects as a tree; the chosen object's transform
// and its components with their fields, read and edited through the
// reflection registry, as a scene file would set them.
#include <array>
#include <string>

#include "platform/scene/Handle.h"

namespace eng {
class Runtime;
class SceneObject;
namespace gl {
class DebugLines;
struct RenderStats;
}  // namespace gl
}  // namespace eng

namespace app {

class DebugOverlay {
 public:
  void toggle() { mode_ = (mode_ + 1) % 3; }
  bool shown() const { return mode_ != 0; }
  // The inspector is open and wants the pointer.
  bool visible() const { return mode_ == 2; }
  bool showColliders() const { return shown() && colliders_; }
  bool showNavMesh() const { return shown() && navMesh_; }

  void addFrameTime(float workSeconds, float frameSeconds);
  // NPC debug shapes, when the overlay shows them.
  void addWorldLines(eng::Runtime& rt, eng::gl::DebugLines& lines);
  void draw(eng::Runtime& rt, const eng::gl::RenderStats& stats, int lights, const std::string& driver);

 private:
  void drawStats(eng::Runtime& rt, const eng::gl::RenderStats& stats, int lights, const std::string& driver);
  void drawInspector(eng::Runtime& rt);
  void objectTree(eng::SceneObject& o);
  void objectDetails(eng::SceneObject& o);

  int mode_ = 0;
  bool colliders_ = true, navMesh_ = true, npcShapes_ = true;
  std::array<float, 240> work_{}, frame_{};
  int next_ = 0, filled_ = 0;
  eng::Ref<eng::SceneObject> selected_;
};

}  // namespace app
