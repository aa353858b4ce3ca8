/*
 * Keeps meshes in GPU buffers so that each is uploaded once and reused. Primitives are built on
 * first use and stay until the cache is destroyed; other meshes are stored by key and version, and
 * sweep() drops those not requested since the previous sweep.
 */
#include "platform/render/gl/GlMeshCache.h"

#include <cstddef>

#include "platform/render/gl/GlApi.h"

namespace eng::gl {

// Deletes GL objects, so the GL context must still be current when the cache is destroyed.
MeshCache::~MeshCache() {
  for (size_t i = 0; i < primitives_.size(); ++i)
    if (built_[i]) release(primitives_[i]);
  for (auto& [k, e] : meshes_) release(e.gpu);
}

GpuMesh MeshCache::upload(const MeshData& data) {
  GpuMesh m;
  m.indexCount = int(data.indices.size());
  m.doubleSided = data.doubleSided;
  m.boundsMin = data.boundsMin;
  m.boundsMax = data.boundsMax;
  m.skinned = data.skinned;
  glGenVertexArrays(1, &m.vao);
  glGenBuffers(1, &m.vbo);
  glGenBuffers(1, &m.ibo);
  glBindVertexArray(m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshVertex)), data.vertices.data(),
               GL_STATIC_DRAW);
  // The vertex array records this binding, so it must be bound at this point and unbound only
  // after the setup is done.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint32_t)), data.indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
  glEnableVertexAttribArray(3);
  // The integer form hands joint indices to the shader as integers; glVertexAttribPointer would
  // convert them to floats.
  glVertexAttribIPointer(3, 4, GL_UNSIGNED_BYTE, sizeof(MeshVertex),
                         reinterpret_cast<const void*>(offsetof(MeshVertex, joints)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, weights)));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                        reinterpret_cast<const void*>(offsetof(MeshVertex, tangent)));
  glBindVertexArray(0);
  return m;
}

void MeshCache::release(GpuMesh& m) {
  if (m.ibo) glDeleteBuffers(1, &m.ibo);
  if (m.vbo) glDeleteBuffers(1, &m.vbo);
  if (m.vao) glDeleteVertexArrays(1, &m.vao);
  // Resetting clears the old names, so they are not deleted a second time.
  m = GpuMesh{};
}

const GpuMesh& MeshCache::primitive(Primitive p) {
  size_t i = size_t(p);
  if (!built_[i]) {
    primitives_[i] = upload(makePrimitive(p));
    built_[i] = true;
  }
  return primitives_[i];
}

const GpuMesh& MeshCache::mesh(const void* key, uint64_t version, const MeshData& data) {
  auto [it, fresh] = meshes_.try_emplace(key);
  Entry& e = it->second;
  // Data is uploaded for a new key or a different version. Changing the data without changing the
  // version keeps the old buffers.
  if (fresh || e.version != version) {
    release(e.gpu);
    e.gpu = upload(data);
    e.version = version;
  }
  // Marks the entry for the next sweep(), so a mesh still in use must be requested again between
  // sweeps.
  e.used = true;
  return e.gpu;
}

void MeshCache::sweep() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    // A mesh requested once survives the first sweep, which clears its mark, and is released by
    // the second. References to it from mesh() end there.
    if (!it->second.used) {
      release(it->second.gpu);
      it = meshes_.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
}

}  // namespace eng::gl
