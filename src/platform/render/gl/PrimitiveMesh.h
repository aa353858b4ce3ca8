#pragma once
// Triangle meshes of the primitive shapes the renderer draws, built on the
// CPU (so they are tested without a GPU). They are unit-sized like the
// physics primitives and scaled by their object, all centred on its origin:
//   box       1 x 1 x 1 m
//   sphere    1 m across
//   capsule   2 m tall along y, 1 m across (hemispherical ends), as the
//             default capsule collider
//   cylinder  2 m tall along y, 1 m across, capped
//   plane     1 x 1 m in x and z, facing +y
// Every triangle is wound so that cross(b - a, c - a) points along its
// outward normal.
#include <cstdint>
#include <vector>

#include "platform/math/Vec3.h"

namespace eng::gl {

enum class Primitive { Box, Sphere, Capsule, Cylinder, Plane };
const char* primitiveName(Primitive p);

// Primitives leave uv, joints and weights at their defaults: they are
// textured by box mapping in the shader and never skinned.
struct MeshVertex {
  Vec3 position;
  Vec3 normal;
  float uv[2] = {0, 0};
  uint8_t joints[4] = {0, 0, 0, 0};  // skinned meshes: up to four bones
  float weights[4] = {1, 0, 0, 0};
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;  // three per triangle
  Vec3 boundsMin, boundsMax;
  bool doubleSided = false;  // winding unknown: drawn without culling
  bool skinned = false;      // joints and weights are meaningful
};

MeshData makePrimitive(Primitive p);
MeshData makeBox();
MeshData makeSphere(int rings = 16, int segments = 24);
MeshData makeCapsule(int hemisphereRings = 8, int segments = 24);
MeshData makeCylinder(int segments = 24);
MeshData makePlane();
// A static triangle mesh from positions and index triples, with flat normals;
// indices that point outside `positions` drop their triangle. Its winding is
// the author's, so it is drawn double-sided.
MeshData meshFromTriangles(const std::vector<Vec3>& positions, const std::vector<uint32_t>& indices);

}  // namespace eng::gl
