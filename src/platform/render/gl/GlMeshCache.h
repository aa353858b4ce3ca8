#pragma once
// GPU copies of meshes: the primitive shapes, built once, and static
// triangle meshes uploaded the first time they are drawn, keyed by the
// address of their owner's data with a version so edits re-upload.
#include <array>
#include <cstdint>
#include <unordered_map>

#include "platform/render/gl/PrimitiveMesh.h"

namespace eng::gl {

struct GpuMesh {
  unsigned vao = 0, vbo = 0, ibo = 0;
  int indexCount = 0;
  bool doubleSided = false;
  bool skinned = false;
  Vec3 boundsMin, boundsMax;
};

class MeshCache {
 public:
  MeshCache() = default;
  ~MeshCache();
  MeshCache(const MeshCache&) = delete;
  MeshCache& operator=(const MeshCache&) = delete;

  const GpuMesh& primitive(Primitive p);
  // `key` identifies the mesh's owner; a new `version` re-uploads it.
  const GpuMesh& mesh(const void* key, uint64_t version, const MeshData& data);
  // Frees the uploads of keys not drawn since the last call.
  void sweep();
  size_t meshCount() const { return meshes_.size(); }

 private:
  struct Entry {
    GpuMesh gpu;
    uint64_t version = 0;
    bool used = false;
  };
  static GpuMesh upload(const MeshData& data);
  static void release(GpuMesh& m);
  std::array<GpuMesh, 5> primitives_{};
  std::array<bool, 5> built_{};
  std::unordered_map<const void*, Entry> meshes_;
};

}  // namespace eng::gl
