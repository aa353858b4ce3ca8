#include "platform/render/gl/SceneDraw.h"

#include <cmath>
#include <cstring>

#include "platform/core/Log.h"
#include "platform/navigation/NavMeshWorld.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace eng::gl {

namespace {
Primitive primitiveOf(MeshKind k) {
  switch (k) {
    case MeshKind::Sphere: return Primitive::Sphere;
    case MeshKind::Capsule: return Primitive::Capsule;
    case MeshKind::Cylinder: return Primitive::Cylinder;
    case MeshKind::Plane: return Primitive::Plane;
    default: return Primitive::Box;
  }
}

uint64_t hashBytes(uint64_t h, const void* data, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}
}  // namespace

Surface SceneDraw::surfaceOf(const Material& m, double seconds) {
  Surface s;
  s.color = m.hasColor("_Color") ? m.getColor("_Color") : Color4::white();
  if (m.hasColor("_TintColor")) {
    Color4 t = m.getColor("_TintColor");
    s.color = {s.color.r * t.r, s.color.g * t.g, s.color.b * t.b, s.color.a * t.a};
  }
  if (m.hasColor("_EmissionColor")) s.emission = m.getColor("_EmissionColor");
  s.unlit = m.shader.name.rfind("Unlit", 0) == 0;
  // A blinking material pulses its light twice a second; how strongly
  // follows the property (0 off .. 1 full).
  float blink = m.getFloat("_Blink");
  if (blink > 0) {
    float pulse = float(0.5 + 0.5 * std::sin(seconds * 2 * 3.14159265 * 2));
    float k = 1 - std::fmin(blink, 1.0f) * 0.6f * pulse;
    s.color = {s.color.r * k, s.color.g * k, s.color.b * k, s.color.a};
    s.emission = s.emission + Color4(0.15f, 0.15f, 0.15f, 0) * (std::fmin(blink, 1.0f) * (1 - pulse));
  }
  return s;
}

CameraView SceneDraw::fallbackCamera() {
  CameraView v;
  v.position = {0, 6, -12};
  v.rotation = Quat::lookRotation(Vec3(0, -6, 12));
  return v;
}

const MeshData& SceneDraw::meshOf(const Renderer& r, uint64_t& version) {
  uint64_t h = 1469598103934665603ull;
  h = hashBytes(h, r.vertices.data(), r.vertices.size() * sizeof(Vec3));
  h = hashBytes(h, r.triangles.data(), r.triangles.size() * sizeof(int));
  CachedMesh& c = meshes_[&r];
  if (c.hash != h || c.data.vertices.empty()) {
    std::vector<uint32_t> idx(r.triangles.begin(), r.triangles.end());
    c.data = meshFromTriangles(r.vertices, idx);
    c.hash = h;
  }
  version = h;
  return c.data;
}

SceneDrawStats SceneDraw::draw(Runtime& rt, GlRenderer& gl, int width, int height, double seconds,
                               const FrameSettings& settings) {
  SceneDrawStats stats;
  CameraView view = fallbackCamera();
  if (Camera* cam = Camera::main(rt)) {
    view.position = cam->object().position();
    view.rotation = cam->object().rotation();
    view.fieldOfView = cam->fieldOfView;
    view.nearPlane = cam->nearClipPlane;
    view.farPlane = cam->farClipPlane;
    stats.hasCamera = true;
  } else if (!warnedNoCamera_) {
    warnedNoCamera_ = true;
    log::warning("Renderer: the scene has no main camera (an enabled Camera on an object tagged \"MainCamera\"); "
                 "showing it from a fixed view");
  }
  gl.beginFrame(width, height, view, settings);

  for (Light* l : rt.findObjectsOfType<Light>()) {
    if (!l->isLit()) continue;
    RenderLight r;
    r.kind = l->type == LightType::Directional ? RenderLight::Kind::Directional
             : l->type == LightType::Spot      ? RenderLight::Kind::Spot
                                               : RenderLight::Kind::Point;
    r.position = l->object().position();
    r.direction = l->object().forward();
    r.color = l->color;
    r.intensity = l->intensity;
    r.range = l->range;
    r.spotAngle = l->spotAngle;
    gl.addLight(r);
    stats.lights++;
  }

  for (Renderer* r : rt.findObjectsOfType<Renderer>()) {
    if (!r->isVisible() || !r->meshValid()) continue;
    const Material* m = r->drawnMaterial();
    if (!m) continue;
    Surface s = surfaceOf(*m, seconds);
    SceneObject& o = r->object();
    if (r->mesh == MeshKind::Triangles) {
      uint64_t version = 0;
      const MeshData& data = meshOf(*r, version);
      gl.drawMesh(r, version, data, o.position(), o.rotation(), o.lossyScale(), s);
    } else {
      gl.drawPrimitive(primitiveOf(r->mesh), o.position(), o.rotation(), o.lossyScale(), s);
    }
    stats.renderers++;
  }
  // Forget meshes of renderers that went away, now and then.
  if (meshes_.size() > 64 && rt.frame() % 600 == 0) {
    auto live = rt.findObjectsOfType<Renderer>(true);
    for (auto it = meshes_.begin(); it != meshes_.end();) {
      bool found = false;
      for (auto* r : live) found |= r == it->first;
      it = found ? std::next(it) : meshes_.erase(it);
    }
  }
  if (drawColliders) addColliderLines(rt, gl.lines(), view.position);
  if (drawNavMesh) addNavMeshLines(rt, gl.lines());
  return stats;
}

void SceneDraw::addColliderLines(Runtime& rt, DebugLines& lines, Vec3 eye) {
  if (!rt.findModule<PhysicsWorld>()) return;
  const Color4 solid{0.45f, 0.9f, 0.45f, 1}, moving{1.0f, 0.85f, 0.3f, 1}, trigger{0.4f, 0.6f, 1.0f, 1};
  std::vector<Vec3> verts;
  std::vector<int> idx;
  for (Collider* c : rt.findObjectsOfType<Collider>()) {
    if (!c->isActiveAndEnabled()) continue;
    // The player's own capsule and head surround the eye: seen from inside
    // their wires only cross the whole view.
    if (c->shape() != ColliderShape::Mesh && c->containsPoint(eye)) continue;
    Color4 col = c->isTrigger ? trigger : c->isStatic() ? solid : moving;
    Collider::WorldShape s = c->worldShape();
    switch (s.kind) {
      case ColliderShape::Box: lines.box(s.position, s.halfExtents, s.rotation, col); break;
      case ColliderShape::Sphere: lines.sphere(s.position, s.radius, col); break;
      case ColliderShape::Capsule: {
        Quat axis = s.axis == 0 ? Quat::euler(0, 0, 90) : s.axis == 2 ? Quat::euler(90, 0, 0) : Quat::identity();
        lines.capsule(s.position, s.radius, 2 * (s.halfHeight + s.radius), s.rotation * axis, col);
        break;
      }
      case ColliderShape::Mesh: {
        verts.clear();
        idx.clear();
        c->appendWorldTriangles(verts, idx);
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
          Vec3 a = verts[size_t(idx[i])], b = verts[size_t(idx[i + 1])], d = verts[size_t(idx[i + 2])];
          lines.line(a, b, col);
          lines.line(b, d, col);
          lines.line(d, a, col);
        }
        break;
      }
    }
  }
}

void SceneDraw::addNavMeshLines(Runtime& rt, DebugLines& lines) {
  auto* nav = rt.findModule<NavMeshWorld>();
  // A level whose navmesh nobody asked for yet builds it now, as its first
  // query would.
  if (!nav || !nav->ensureBuilt()) return;
  NavDebugData d = nav->debugData();
  const Color4 walk{0.2f, 0.75f, 1.0f, 0.8f}, other{1.0f, 0.6f, 0.2f, 0.8f};
  const Vec3 lift{0, 0.03f, 0};  // just above the floor it lies on
  for (size_t i = 0; i + 2 < d.triangles.size(); i += 3) {
    size_t t = i / 3;
    Color4 c = t < d.triangleAreas.size() && d.triangleAreas[t] != 0 ? other : walk;
    lines.line(d.triangles[i] + lift, d.triangles[i + 1] + lift, c);
    lines.line(d.triangles[i + 1] + lift, d.triangles[i + 2] + lift, c);
    lines.line(d.triangles[i + 2] + lift, d.triangles[i] + lift, c);
  }
  for (auto& l : d.links) {
    Color4 c = l.enabled ? Color4(1, 0.9f, 0.2f, 1) : Color4(0.5f, 0.5f, 0.5f, 1);
    Vec3 mid = (l.start + l.end) * 0.5f + Vec3(0, 0.5f, 0);
    lines.line(l.start, mid, c);
    lines.line(mid, l.end, c);
  }
  for (auto& a : d.agentPaths) {
    Vec3 prev = a.position;
    for (Vec3 p : a.corners) {
      lines.line(prev + lift, p + lift, Color4(0.3f, 1, 0.3f, 1));
      prev = p;
    }
  }
}

}  // namespace eng::gl
