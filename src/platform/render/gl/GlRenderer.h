#pragma once
// The OpenGL 3.3 core renderer, within what OpenGL ES 3.0 also has: lit,
// fogged, textured primitives, triangle meshes and GPU-skinned meshes, a
// shadow map for the sun and for up to two spot lights, a gradient sky,
// frustum culling and debug lines, seen from one camera. It knows nothing of
// scenes; the model drawing (SceneDraw) feeds it each frame. Needs a current
// GL 3.3 core or GL ES 3.0 context from init() until destruction (the
// shaders are built for either). GL headers stay in the .cpp.
//
// Normal maps bend the lighting in a surface's tangent frame: the mesh's
// tangents on uv-mapped meshes, the box mapping's own axes on box-mapped ones.
//
// A frame: beginFrame, then lights and draws are queued; endFrame culls the
// queue against the view (and each shadow map's volume), draws the shadow
// maps, the opaque items front to back, the sky behind them, the
// transparent items back to front, the billboards and the lines over
// everything. With a
// render scale below 1 the scene is drawn into a smaller offscreen image
// and stretched to the window.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/math/Color4.h"
#include "platform/math/Mat4.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/render/gl/DebugLines.h"
#include "platform/render/ShadowSettings.h"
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
  LightShadows shadows = LightShadows::None;
  float shadowStrength = 1;  // [0..1]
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
  // The sky behind everything (else the clear colour).
  bool sky = false;
  Color4 skyZenith{0.24f, 0.42f, 0.70f, 1}, skyHorizon{0.70f, 0.76f, 0.82f, 1}, skyGround{0.30f, 0.28f, 0.26f, 1};
  float sunSize = 3;  // [deg]
  ShadowSettings shadows;  // none unless set
  int textureMipLimit = 0;  // 0 full resolution, 1 half, 2 quarter
  bool normalMaps = true;   // false: surfaces are lit by their vertex normals only
  float renderScale = 1;    // drawn size / window size (0, 1]
};

// How a surface looks: lit colour, light of its own, or unlit.
struct Surface {
  Color4 color = Color4::white();    // alpha < 1 draws blended, after the opaque
  Color4 emission = Color4::black();  // added after lighting (rgb)
  bool unlit = false;                 // the colour as is, no lights or fog shading
  unsigned texture = 0;               // from GlRenderer::texture(); 0: plain colour
  // Box mapping: the texture is laid on by object-space position times the
  // object's scale (so it repeats per metre whatever the box's size), along
  // the face's main axis; else by the mesh's own uv.
  bool boxMapped = false;
  float tiling[2] = {1, 1};
  float offset[2] = {0, 0};
  // A tangent-space normal map laid on as the texture is (same uv, tiling
  // and offset): red along +u, green along -v (towards the image's top),
  // blue out of the surface. 0: none.
  unsigned normalMap = 0;
  float normalScale = 1;  // bends the map's normals (0: flat, 1: as drawn)
  float roughness = 0.75f;  // [0..1]: highlights sharpen and brighten towards 0
  bool castShadows = true;
  bool receiveShadows = true;
  bool visible = true;  // false: only casts its shadow
};

// A soft round sprite facing the camera (particles: fire, smoke, sparks).
struct Billboard {
  Vec3 position;   // centre [world, m]
  float size = 0.25f;  // edge [m]
  Color4 color = Color4::white();  // alpha fades it
  float spin = 0;  // roll [rad], so neighbours do not look stamped
};

struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int lights = 0;  // lights used this frame (the nearest first when over the limit)
  int droppedLights = 0;
  int lines = 0;
  int billboards = 0;
  int culled = 0;        // queued items outside the view
  int shadowMaps = 0;    // drawn this frame
  int shadowDraws = 0;   // draw calls into them
};

class GlRenderer {
 public:
  static constexpr int kMaxLights = 8;
  static constexpr int kMaxBones = 48;  // per skinned draw (fits ES 3.0's 256 vertex uniform vectors)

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
  // `skin`: the bone matrices of the mesh's joints (model space, bind pose
  // undone); at most kMaxBones. The pose sets the bounds used for culling.
  void drawSkinned(const void* key, uint64_t version, const MeshData& mesh, Vec3 position, Quat rotation,
                   Vec3 scale, std::span<const Mat4> skin, const Surface& surface);
  // Sprites drawn after the transparent items, read but not written to
  // depth: blended ones back to front, then additive ones (light adds up,
  // so their order does not matter).
  void drawBillboards(std::span<const Billboard> boards, bool additive);
  // The GL texture of a PNG file, read once; 0 (logged once) when it cannot
  // be read.
  unsigned texture(const std::string& path);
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
