#pragma once
// Feeds the renderer from a runtime's render model each frame: the main
// camera, the lit lights and the visible renderers with the colours of the
// materials they draw, and on request the physics and navmesh wireframes.
#include <cstdint>
#include <unordered_map>

#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/PrimitiveMesh.h"

namespace eng {
class Runtime;
class Renderer;
class Material;
}  // namespace eng

namespace eng::gl {

struct SceneDrawStats {
  int renderers = 0;  // drawn this frame
  int lights = 0;
  bool hasCamera = false;
};

class SceneDraw {
 public:
  // Queues the scene (between the renderer's beginFrame and endFrame, which
  // this calls). `seconds` is the unscaled clock, for animated shaders.
  SceneDrawStats draw(Runtime& rt, GlRenderer& renderer, int width, int height, double seconds,
                      const FrameSettings& settings = {});

  // Wireframes over the scene, added to the renderer's lines: colliders
  // (static green, moving amber, triggers blue; none that holds the eye,
  // such as the player's own capsule) and the navmesh with its links and
  // agent paths. draw() adds them when drawColliders / drawNavMesh are set.
  static void addColliderLines(Runtime& rt, DebugLines& lines, Vec3 eye);
  static void addNavMeshLines(Runtime& rt, DebugLines& lines);

  // The look of one material: colour times "_TintColor" when set, its
  // emission, unlit shaders ("Unlit/..."), and "_Blink" pulsing.
  static Surface surfaceOf(const Material& m, double seconds);
  // The camera used when the scene has no main camera.
  static CameraView fallbackCamera();

  bool drawColliders = false;
  bool drawNavMesh = false;

 private:
  struct CachedMesh {
    uint64_t hash = 0;
    MeshData data;
  };
  const MeshData& meshOf(const Renderer& r, uint64_t& version);
  std::unordered_map<const Renderer*, CachedMesh> meshes_;
  bool warnedNoCamera_ = false;
};

}  // namespace eng::gl
