// Primitive meshes and the renderer's matrices, on the CPU.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/gl/GlMath.h"
#include "platform/render/gl/PrimitiveMesh.h"

using eng::Quat;
using eng::Vec3;
using namespace eng::gl;

TEST(PrimitiveMeshes, HaveTheirDocumentedSizesAndFaceOutwards) {
  struct Case {
    Primitive shape;
    Vec3 size;
  } cases[] = {
      {Primitive::Box, {1, 1, 1}},      {Primitive::Sphere, {1, 1, 1}}, {Primitive::Capsule, {1, 2, 1}},
      {Primitive::Cylinder, {1, 2, 1}}, {Primitive::Plane, {1, 0, 1}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(primitiveName(c.shape));
    MeshData m = makePrimitive(c.shape);
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    Vec3 size = m.boundsMax - m.boundsMin;
    EXPECT_NEAR(size.x, c.size.x, 1e-3);
    EXPECT_NEAR(size.y, c.size.y, 1e-3);
    EXPECT_NEAR(size.z, c.size.z, 1e-3);
    EXPECT_LT((m.boundsMin + m.boundsMax).magnitude(), 1e-3f) << "centred on the origin";
    int inward = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      ASSERT_LT(m.indices[i + 2], m.vertices.size());
      Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
           d = m.vertices[m.indices[i + 2]].position;
      Vec3 n = Vec3::cross(b - a, d - a);
      // Every shape is convex about its centre (the plane faces up).
      Vec3 out = c.shape == Primitive::Plane ? Vec3::up() : (a + b + d) / 3;
      if (Vec3::dot(n, out) <= 0) ++inward;
      EXPECT_NEAR(m.vertices[m.indices[i]].normal.magnitude(), 1, 1e-4);
    }
    EXPECT_EQ(inward, 0) << "triangles wound against their outward normal";
  }
}

TEST(PrimitiveMeshes, TriangleMeshesDropBadIndicesAndDrawBothSides) {
  std::vector<Vec3> v = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  MeshData m = meshFromTriangles(v, {0, 1, 2, 0, 1, 7, 0, 0, 1});  // one good, one out of range, one degenerate
  EXPECT_EQ(m.indices.size(), 3u);
  EXPECT_TRUE(m.doubleSided);
  EXPECT_TRUE(meshFromTriangles(v, {}).indices.empty());
}

TEST(RendererMatrices, ProjectTheLeftHandedWorldWithoutMirroring) {
  // A camera at the origin looking along +z: right stays right, up stays up,
  // near and far planes land on the depth range's ends.
  Mat4 vp = Mat4::perspective(60, 16.0f / 9, 0.5f, 100) * Mat4::view({0, 0, 0}, Quat::identity());
  EXPECT_NEAR(vp.transformPoint({0, 0, 0.5f}).z, -1, 1e-4);
  EXPECT_NEAR(vp.transformPoint({0, 0, 100}).z, 1, 1e-3);
  Vec3 ahead = vp.transformPoint({0, 0, 10});
  EXPECT_NEAR(ahead.x, 0, 1e-5);
  EXPECT_NEAR(ahead.y, 0, 1e-5);
  EXPECT_GT(vp.transformPoint({1, 0, 10}).x, 0);
  EXPECT_GT(vp.transformPoint({0, 1, 10}).y, 0);

  // A camera turned 90 degrees right (positive yaw) sees +x straight ahead.
  Quat yaw = Quat::euler(0, 90, 0);
  Mat4 turned = Mat4::perspective(60, 1, 0.5f, 100) * Mat4::view({0, 0, 0}, yaw);
  Vec3 p = turned.transformPoint({10, 0, 0});
  EXPECT_NEAR(p.x, 0, 1e-4);
  EXPECT_GT(turned.transformPoint({10, 0, -1}).x, 0) << "-z is on the right after turning to +x";

  // Model matrices place, turn and scale as the scene does.
  Mat4 m = Mat4::trs({1, 2, 3}, yaw, {2, 2, 2});
  Vec3 q = m.transformPoint({0, 0, 1});
  EXPECT_NEAR(q.x, 3, 1e-4);
  EXPECT_NEAR(q.y, 2, 1e-4);
  EXPECT_NEAR(q.z, 3, 1e-4);
}
