// Primitive meshes and the renderer's matrices, on the CPU.
#include <gtest/gtest.h>

#include <cmath>

#include "SceneFixture.h"
#include "platform/device/QualitySettings.h"
#include "platform/render/gl/GlMath.h"
#include "platform/render/gl/PrimitiveMesh.h"
#include "platform/render/gl/SceneDraw.h"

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

namespace {
// A unit square facing +y, its corners' uv given (corner order: -x-z, +x-z, +x+z, -x+z).
MeshData square(const float (&uv)[4][2]) {
  MeshData m = makePlane();
  for (auto& v : m.vertices) {
    int corner = v.position.x < 0 ? (v.position.z < 0 ? 0 : 3) : (v.position.z < 0 ? 1 : 2);
    v.uv[0] = uv[corner][0];
    v.uv[1] = uv[corner][1];
  }
  return m;
}
Vec3 tangentOf(const MeshVertex& v) { return {v.tangent[0], v.tangent[1], v.tangent[2]}; }
}  // namespace

TEST(Tangents, RunAlongUAndTheirSignGivesVEvenWhereTheUvAreMirrored) {
  struct Case {
    const char* name;
    float uv[4][2];
    Vec3 alongU, alongV;  // the world directions the uv increase in
    bool mirrored;        // against the first case
  } cases[] = {
      {"u along +x, v along +z", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, Vec3::right(), Vec3::forward(), false},
      {"u mirrored", {{1, 0}, {0, 0}, {0, 1}, {1, 1}}, Vec3::left(), Vec3::forward(), true},
      {"v mirrored", {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, Vec3::right(), Vec3::back(), true},
      {"both mirrored", {{1, 1}, {0, 1}, {0, 0}, {1, 0}}, Vec3::left(), Vec3::back(), false},
      {"stretched 4 to 1", {{0, 0}, {4, 0}, {4, 1}, {0, 1}}, Vec3::right(), Vec3::forward(), false},
  };
  const float firstSign = [&] {
    MeshData m = square(cases[0].uv);
    computeTangents(m);
    return m.vertices[0].tangent[3];
  }();
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    MeshData m = square(c.uv);
    computeTangents(m);
    for (auto& v : m.vertices) {
      Vec3 t = tangentOf(v);
      EXPECT_NEAR(t.magnitude(), 1, 1e-4);
      EXPECT_LT((t - c.alongU).magnitude(), 1e-4f);
      ASSERT_TRUE(v.tangent[3] == 1 || v.tangent[3] == -1);
      Vec3 b = Vec3::cross(v.normal, t) * v.tangent[3];
      EXPECT_LT((b - c.alongV).magnitude(), 1e-4f) << "w * cross(normal, tangent) runs along +v";
    }
    EXPECT_EQ(m.vertices[0].tangent[3], c.mirrored ? -firstSign : firstSign) << "a mirror flips the handedness";
  }
}

TEST(Tangents, AreAveragedAcrossACurveAndStayWholeWithoutUv) {
  // A tube's side (uv wrapped around it): every tangent goes round, across
  // its normal, so neighbouring triangles agree at their shared vertices.
  MeshData tube = makeCylinder(12);
  for (size_t i = 0; i < 26; ++i) {  // the side: two rings of 13 (the seam twice), then the caps
    tube.vertices[i].uv[0] = float(i % 13) / 12;
    tube.vertices[i].uv[1] = tube.vertices[i].position.y;
  }
  computeTangents(tube);
  int side = 0;
  for (auto& v : tube.vertices) {
    Vec3 t = tangentOf(v);
    EXPECT_NEAR(t.magnitude(), 1, 1e-3);
    EXPECT_NEAR(Vec3::dot(t, v.normal), 0, 1e-3) << "perpendicular to the normal";
    if (std::fabs(v.normal.y) > 0.5f) continue;
    Vec3 round = Vec3::cross(Vec3::up(), Vec3(v.position.x, 0, v.position.z).normalized());
    EXPECT_GT(std::fabs(Vec3::dot(t, round)), 0.95f);
    ++side;
  }
  EXPECT_GT(side, 0);
  // No uv at all: no +u to follow, yet a unit tangent across the normal.
  MeshData flat = makeBox();
  computeTangents(flat);
  for (auto& v : flat.vertices) {
    EXPECT_NEAR(tangentOf(v).magnitude(), 1, 1e-4);
    EXPECT_NEAR(Vec3::dot(tangentOf(v), v.normal), 0, 1e-4);
  }
}

TEST(Tangents, NormalMapsAreLeftOutAtTheLowestQualityLevelOnly) {
  eng::test::SceneFixture f;
  auto& q = eng::QualitySettings::of(f.rt());
  for (int level = 0; level < q.levelCount(); ++level) {
    ASSERT_TRUE(q.setQualityLevel(level));
    EXPECT_EQ(SceneDraw::frameSettingsOf(f.rt()).normalMaps, level != 0) << q.current().name;
  }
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
