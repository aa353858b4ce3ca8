/*
 * Generates triangle meshes for the basic shapes and for loose triangle lists, and derives
 * tangents for meshes with uv. The shape functions feed vertices and faces to a Builder, whose
 * finish() adds the bounds and hands the mesh over. Round shapes come from revolving a profile
 * around +y, with the cylinder's flat ends added as discs. Winding on the shapes follows the
 * vertex normals, so the order in which corners are listed does not matter there.
 * computeTangents() is a separate pass that needs positions, unit normals, uv and indices already
 * in place.
 */
#include "platform/render/gl/PrimitiveMesh.h"

#include <cmath>

#include "platform/math/Mathf.h"

namespace eng::gl {

const char* primitiveName(Primitive p) {
  switch (p) {
    case Primitive::Box: return "box";
    case Primitive::Sphere: return "sphere";
    case Primitive::Capsule: return "capsule";
    case Primitive::Cylinder: return "cylinder";
    case Primitive::Plane: return "plane";
  }
  return "?";
}

namespace {

// Collects one mesh; vertices must be added before the triangles that index them, and a builder is
// used up by finish().
class Builder {
 public:
  uint32_t vertex(Vec3 p, Vec3 n) {
    mesh.vertices.push_back({p, n.normalized()});
    return uint32_t(mesh.vertices.size() - 1);
  }
  // Adds a triangle facing the way its vertex normals face; degenerate
  // ones (at the poles of revolved shapes) are dropped.
  void triangle(uint32_t a, uint32_t b, uint32_t c) {
    Vec3 pa = mesh.vertices[a].position, pb = mesh.vertices[b].position, pc = mesh.vertices[c].position;
    Vec3 n = Vec3::cross(pb - pa, pc - pa);
    // The cross product's length is twice the area, so this drops triangles whose doubled area is
    // below 1e-7.
    if (n.sqrMagnitude() < 1e-14f) return;
    Vec3 want = mesh.vertices[a].normal + mesh.vertices[b].normal + mesh.vertices[c].normal;
    // Summing the three normals gives the outward side even on curved surfaces, where they differ;
    // swapping two corners reverses the winding.
    if (Vec3::dot(n, want) < 0) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
  }
  // Corners go around the edge, split along a-c. Each half is checked for degeneracy separately,
  // so a quad touching a pole still yields its one real triangle.
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }
  // Revolves a profile of (radius, height) points with their profile
  // normals around +y.
  struct ProfilePoint {
    float radius, y, normalRadius, normalY;
  };
  // Each profile point becomes a ring of segments + 1 vertices, the last at the position of the
  // first, so the quads need no wrap-around index. With 8 segments, rings start 9 vertices apart.
  void revolve(const std::vector<ProfilePoint>& profile, int segments) {
    std::vector<uint32_t> rows;
    for (auto& pp : profile) {
      rows.push_back(uint32_t(mesh.vertices.size()));
      for (int s = 0; s <= segments; ++s) {
        float phi = 2 * mathf::kPi * float(s) / float(segments);
        float c = std::cos(phi), sn = std::sin(phi);
        vertex({pp.radius * c, pp.y, pp.radius * sn}, {pp.normalRadius * c, pp.normalY, pp.normalRadius * sn});
      }
    }
    for (size_t r = 0; r + 1 < rows.size(); ++r)
      for (int s = 0; s < segments; ++s) {
        uint32_t a = rows[r] + uint32_t(s), b = rows[r] + uint32_t(s + 1);
        uint32_t c = rows[r + 1] + uint32_t(s + 1), d = rows[r + 1] + uint32_t(s);
        quad(a, b, c, d);
      }
  }
  // The rim gets vertices of its own rather than sharing the side's, which keeps the edge sharp
  // because the normals differ.
  void disc(float y, float radius, Vec3 normal, int segments) {
    uint32_t centre = vertex({0, y, 0}, normal);
    uint32_t first = uint32_t(mesh.vertices.size());
    for (int s = 0; s <= segments; ++s) {
      float phi = 2 * mathf::kPi * float(s) / float(segments);
      vertex({radius * std::cos(phi), y, radius * std::sin(phi)}, normal);
    }
    for (int s = 0; s < segments; ++s) triangle(centre, first + uint32_t(s), first + uint32_t(s + 1));
  }
  // Moves the mesh out; without vertices the bounds collapse to zero instead of staying inverted.
  MeshData finish() {
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (auto& v : mesh.vertices) {
      lo = Vec3::min(lo, v.position);
      hi = Vec3::max(hi, v.position);
    }
    if (mesh.vertices.empty()) lo = hi = Vec3::zero();
    mesh.boundsMin = lo;
    mesh.boundsMax = hi;
    return std::move(mesh);
  }
  MeshData mesh;
};

// Hemisphere rows from the equator (t = 0) to the pole (t = 1), shifted by yOffset.
void hemisphereProfile(std::vector<Builder::ProfilePoint>& out, float radius, float yOffset, float sign, int rings,
                       bool includeEquator) {
  // With 2 rings the angles are 0, 45 and 90 degrees, giving radii of about 1, 0.71 and 0 times
  // `radius`.
  for (int i = includeEquator ? 0 : 1; i <= rings; ++i) {
    float a = 0.5f * mathf::kPi * float(i) / float(rings);
    float r = std::cos(a), y = std::sin(a) * sign;
    out.push_back({radius * r, yOffset + radius * y, r, y});
  }
}

}  // namespace

MeshData makeBox() {
  Builder b;
  struct Face {
    Vec3 n, u, v;
  };
  const Face faces[] = {
      {Vec3::right(), Vec3::up(), Vec3::forward()},   {Vec3::left(), Vec3::forward(), Vec3::up()},
      {Vec3::up(), Vec3::forward(), Vec3::right()},   {Vec3::down(), Vec3::right(), Vec3::forward()},
      {Vec3::forward(), Vec3::right(), Vec3::up()},   {Vec3::back(), Vec3::up(), Vec3::right()},
  };
  // Every face has four vertices of its own for flat normals, making 24 vertices and 36 indices on
  // a unit cube centred at the origin.
  for (auto& f : faces) {
    Vec3 c = f.n * 0.5f, u = f.u * 0.5f, v = f.v * 0.5f;
    uint32_t i0 = b.vertex(c - u - v, f.n), i1 = b.vertex(c + u - v, f.n);
    uint32_t i2 = b.vertex(c + u + v, f.n), i3 = b.vertex(c - u + v, f.n);
    b.quad(i0, i1, i2, i3);
  }
  return b.finish();
}

MeshData makeSphere(int rings, int segments) {
  // Fewer than three rings or segments would not enclose a volume, so smaller requests are raised.
  rings = rings < 3 ? 3 : rings;
  segments = segments < 3 ? 3 : segments;
  std::vector<Builder::ProfilePoint> profile;
  for (int i = 0; i <= rings; ++i) {
    float theta = mathf::kPi * float(i) / float(rings);  // 0 at the top
    float r = std::sin(theta), y = std::cos(theta);
    profile.push_back({0.5f * r, 0.5f * y, r, y});
  }
  Builder b;
  b.revolve(profile, segments);
  return b.finish();
}

MeshData makeCapsule(int hemisphereRings, int segments) {
  hemisphereRings = hemisphereRings < 2 ? 2 : hemisphereRings;
  segments = segments < 3 ? 3 : segments;
  const float radius = 0.5f, half = 0.5f;  // 2 m tall: 1 m of straight side
  std::vector<Builder::ProfilePoint> top, profile;
  // Both halves keep their equator, at y = 0.5 and y = -0.5; revolve() joins these neighbouring
  // rings into the straight side.
  hemisphereProfile(top, radius, half, 1, hemisphereRings, true);
  // From the top pole down to the bottom pole.
  for (auto it = top.rbegin(); it != top.rend(); ++it) profile.push_back(*it);
  std::vector<Builder::ProfilePoint> bottom;
  hemisphereProfile(bottom, radius, -half, -1, hemisphereRings, true);
  for (auto& p : bottom) profile.push_back(p);
  Builder b;
  b.revolve(profile, segments);
  return b.finish();
}

MeshData makeCylinder(int segments) {
  segments = segments < 3 ? 3 : segments;
  Builder b;
  // Two profile points with horizontal normals form the side, from y = 1 to y = -1.
  b.revolve({{0.5f, 1, 1, 0}, {0.5f, -1, 1, 0}}, segments);
  b.disc(1, 0.5f, Vec3::up(), segments);
  b.disc(-1, 0.5f, Vec3::down(), segments);
  return b.finish();
}

MeshData makePlane() {
  Builder b;
  uint32_t a = b.vertex({-0.5f, 0, -0.5f}, Vec3::up()), c = b.vertex({0.5f, 0, -0.5f}, Vec3::up());
  uint32_t d = b.vertex({0.5f, 0, 0.5f}, Vec3::up()), e = b.vertex({-0.5f, 0, 0.5f}, Vec3::up());
  b.quad(a, c, d, e);
  return b.finish();
}

MeshData makePrimitive(Primitive p) {
  switch (p) {
    case Primitive::Box: return makeBox();
    case Primitive::Sphere: return makeSphere();
    case Primitive::Capsule: return makeCapsule();
    case Primitive::Cylinder: return makeCylinder();
    case Primitive::Plane: return makePlane();
  }
  return makeBox();
}

// Gives every triangle three vertices of its own with the face normal, so shading is flat and the
// input winding is kept. Triangles with an out-of-range index or almost no area are skipped, as
// are one or two leftover indices.
MeshData meshFromTriangles(const std::vector<Vec3>& positions, const std::vector<uint32_t>& indices) {
  Builder b;
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    uint32_t ia = indices[i], ib = indices[i + 1], ic = indices[i + 2];
    if (ia >= positions.size() || ib >= positions.size() || ic >= positions.size()) continue;
    Vec3 pa = positions[ia], pb = positions[ib], pc = positions[ic];
    Vec3 n = Vec3::cross(pb - pa, pc - pa);
    if (n.sqrMagnitude() < 1e-14f) continue;
    n.normalize();
    uint32_t a = b.vertex(pa, n), bb = b.vertex(pb, n), c = b.vertex(pc, n);
    b.mesh.indices.insert(b.mesh.indices.end(), {a, bb, c});
  }
  MeshData m = b.finish();
  m.doubleSided = true;
  return m;
}

// Sums each triangle's uv directions into its corners, then makes the result perpendicular to each
// vertex normal. Existing tangents are overwritten.
void computeTangents(MeshData& mesh) {
  std::vector<Vec3> du(mesh.vertices.size()), dv(mesh.vertices.size());
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    uint32_t ia = mesh.indices[i], ib = mesh.indices[i + 1], ic = mesh.indices[i + 2];
    if (ia >= du.size() || ib >= du.size() || ic >= du.size()) continue;
    const MeshVertex &a = mesh.vertices[ia], &b = mesh.vertices[ib], &c = mesh.vertices[ic];
    Vec3 e1 = b.position - a.position, e2 = c.position - a.position;
    float s1 = b.uv[0] - a.uv[0], t1 = b.uv[1] - a.uv[1];
    float s2 = c.uv[0] - a.uv[0], t2 = c.uv[1] - a.uv[1];
    float det = s1 * t2 - s2 * t1;
    // Triangles whose uv collapse to a line or point have no defined direction and would divide by
    // about zero.
    if (std::fabs(det) < 1e-12f) continue;
    // dP/du and dP/dv of the triangle; dividing by the uv determinant keeps
    // their true directions where the uv are mirrored.
    float r = 1.0f / det;
    // Solves e1 = u * s1 + v * t1 and e2 = u * s2 + v * t2. For uv (0,0), (-1,0), (0,1) the
    // determinant is -1, giving u = -e1 and v = e2.
    Vec3 u = (e1 * t2 - e2 * t1) * r, v = (e2 * s1 - e1 * s2) * r;
    // Weight by the triangle's area: big triangles speak for the vertex.
    float area = Vec3::cross(e1, e2).magnitude();
    float lu = u.magnitude(), lv = v.magnitude();
    if (lu < 1e-12f || lv < 1e-12f) continue;
    // Dividing by the length first removes the uv scale, so tiling density does not affect the
    // weight.
    u = u * (area / lu);
    v = v * (area / lv);
    for (uint32_t k : {ia, ib, ic}) {
      du[k] += u;
      dv[k] += v;
    }
  }
  for (size_t k = 0; k < mesh.vertices.size(); ++k) {
    MeshVertex& m = mesh.vertices[k];
    Vec3 n = m.normal;
    // Removes the part along the normal; this relies on the normal having unit length.
    Vec3 t = du[k] - n * Vec3::dot(n, du[k]);
    if (t.sqrMagnitude() < 1e-16f) {
      // No +u here: any direction across the normal keeps the frame whole.
      Vec3 axis = std::fabs(n.x) < 0.9f ? Vec3::right() : Vec3::up();
      // The axis is chosen to be far from parallel to n, so the remainder cannot vanish.
      t = axis - n * Vec3::dot(n, axis);
    }
    t.normalize();
    // The sign records mirroring, so the second axis can be rebuilt as cross(n, t) * w; without
    // any uv direction it is +1.
    float w = Vec3::dot(Vec3::cross(n, t), dv[k]) < 0 ? -1.0f : 1.0f;
    m.tangent[0] = t.x;
    m.tangent[1] = t.y;
    m.tangent[2] = t.z;
    m.tangent[3] = w;
  }
}

}  // namespace eng::gl
