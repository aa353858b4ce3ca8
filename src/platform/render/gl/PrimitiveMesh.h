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

// Primitives leave uv, tangent, joints and weights at their defaults: they
// are textured by box mapping in the shader (which also makes their tangent
// frame) and never skinned.
struct MeshVertex {
  Vec3 position;
  Vec3 normal;
  float uv[2] = {0, 0};
  // Along +u on the surface (xyz), and w = +1 or -1 so that
  // w * cross(normal, tangent) runs along +v: normal maps are read in this
  // frame. Mirrored uv (w = -1) share one normal map with the unmirrored.
  float tangent[4] = {1, 0, 0, 1};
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
// Tangents from the uv: each triangle's +u and +v directions, summed per
// vertex (weighted by the triangle's area), made perpendicular to the
// vertex normal. A vertex whose triangles give no usable +u (uv all alike)
// gets any direction across its normal.
void computeTangents(MeshData& mesh);

}  // namespace eng::gl
