#pragma once
// The OpenGL 3.3 core renderer: lit, fogged primitive and triangle meshes
// and debug lines, seen from one camera. It knows nothing of scenes; the
// model drawing (SceneDraw) feeds it each frame. Needs a current GL 3.3
// context from init() until destruction. GL headers stay in the .cpp.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/math/Color4.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/render/gl/DebugLines.h"
#include "platform/render/gl/PrimitiveMesh.h"

namespace eng::gl {

struct RenderLight {
  enum class Kind { Directional, Point, Spot };
  Kind kind = Kind::Directional;
  Vec3 position;
  Vec3 direction = Vec3::down();  // the way the light travels (directional, spot)
  Color4 color = Color4::white();
  float intensity = 1;     // [>= 0]
  float range = 10;        // point and spot reach [m, > 0]
  float spotAngle = 30;    // full cone angle [deg, 1..179]
};

struct CameraView {
  Vec3 position;
  Quat rotation;
  float fieldOfView = 60;  // vertical [deg]
  float nearPlane = 0.3f;  // [m]
  float farPlane = 1000;   // [m]
};

struct FrameSettings {
  Color4 clearColor{0.10f, 0.11f, 0.14f, 1};
  Color4 ambientSky{0.42f, 0.44f, 0.52f, 1};
  Color4 ambientGround{0.20f, 0.19f, 0.18f, 1};
  bool fog = true;
  Color4 fogColor{0.10f, 0.11f, 0.14f, 1};
  float fogStart = 25;  // [m]
  float fogEnd = 140;   // [m, > start]
};

// How a surface looks: lit colour, light of its own, or unlit.
struct Surface {
  Color4 color = Color4::white();    // alpha < 1 draws blended, after the opaque
  Color4 emission = Color4::black();  // added after lighting (rgb)
  bool unlit = false;                 // the colour as is, no lights or fog shading
};

struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int lights = 0;  // lights used this frame (the nearest first when over the limit)
  int droppedLights = 0;
  int lines = 0;
};

class GlRenderer {
 public:
  static constexpr int kMaxLights = 8;

  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Builds the shaders; false (logged) when the context cannot run them.
  bool init();
  // The driver's vendor, renderer and version strings.
  std::string driverInfo() const;

  void beginFrame(int width, int height, const CameraView& camera, const FrameSettings& settings);
  void addLight(const RenderLight& light);
  void drawPrimitive(Primitive shape, Vec3 position, Quat rotation, Vec3 scale, const Surface& surface);
  // `key` names the mesh's owner for the upload cache; a new `version`
  // re-uploads it. `mesh` is only read when the cache needs it.
  void drawMesh(const void* key, uint64_t version, const MeshData& mesh, Vec3 position, Quat rotation, Vec3 scale,
                const Surface& surface);
  DebugLines& lines();
  // Draws what was queued: opaque front to back, then transparent back to
  // front, then the lines over everything.
  void endFrame();
  const RenderStats& stats() const;

  // Window pixels (origin top left) of a world point; false behind the camera.
  bool worldToScreen(Vec3 world, float& x, float& y) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng::gl
