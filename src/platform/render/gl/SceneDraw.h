#pragma once
// Feeds the renderer from a runtime's render model each frame: the main
// camera, the lit lights, the sky and the quality level's shadows, the
// visible renderers with the colours, textures and normal maps of the
// materials they draw, the skinned models posed by their bones (the lighter mesh beyond
// their LOD distance), the particle systems' particles as billboards, and on request the physics and navmesh wireframes.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/PrimitiveMesh.h"

namespace eng {
class Runtime;
class Renderer;
class Material;
class SkinnedModel;
struct ModelMesh;
}  // namespace eng

namespace eng::gl {

struct SceneDrawStats {
  int renderers = 0;  // drawn this frame
  int models = 0;     // skinned or rigid models queued
  int lights = 0;
  int particles = 0;  // billboards of particle systems queued
  bool hasCamera = false;
};

class SceneDraw {
 public:
  // Queues the scene (between the renderer's beginFrame and endFrame, which
  // this calls). `seconds` is the unscaled clock, for animated shaders.
  // The frame's settings come from frameSettingsOf(rt) unless given.
  SceneDrawStats draw(Runtime& rt, GlRenderer& renderer, int width, int height, double seconds,
                      const FrameSettings* settings = nullptr);

  // The scene's sky, ambient light and fog (its Sky, else the defaults with
  // no sky) and the quality level's shadows, texture detail and render
  // scale for a screen of `screenDpi` (0: unknown, full scale).
  static FrameSettings frameSettingsOf(Runtime& rt, float screenDpi = 0);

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
  float screenDpi = 0;  // of the window's display; 0 unknown

 private:
  struct CachedMesh {
    uint64_t hash = 0;
    MeshData data;
  };
  const MeshData& meshOf(const Renderer& r, uint64_t& version);
  const MeshData& modelMesh(const ModelMesh& m);
  void drawModel(Runtime& rt, GlRenderer& gl, SkinnedModel& model, Vec3 eye, float lodBias, double seconds);
  unsigned textureOf(Runtime& rt, GlRenderer& gl, const std::string& name);
  // The normal map that goes with a texture (AssetLibrary::normalMapPath); 0: none.
  unsigned normalMapOf(Runtime& rt, GlRenderer& gl, const std::string& textureName);
  std::unordered_map<const Renderer*, CachedMesh> meshes_;
  // Model meshes converted once per asset mesh (assets live as long as the
  // asset library, which outlives a frame).
  std::unordered_map<const ModelMesh*, MeshData> modelMeshes_;
  std::unordered_map<std::string, unsigned> textures_;
  std::unordered_map<std::string, unsigned> normalMaps_;
  std::vector<Mat4> skin_;
  std::vector<Billboard> boards_;
  bool warnedNoCamera_ = false;
};

}  // namespace eng::gl
