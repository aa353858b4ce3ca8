/*
 * Turns the state of a running scene into one frame's worth of calls on the GL renderer. The draw
 * method picks a view and the frame settings, opens the frame, then sends lights, mesh renderers,
 * models, particle billboards and optional debug lines in that order. Helpers translate scene
 * types into the renderer's own: materials become surfaces, and asset or user triangles become
 * mesh data. Converted meshes and texture ids are kept in maps across frames, so repeated draws
 * reuse them, while the bone and billboard buffers are scratch space refilled as the frame goes
 * on.
 */
#include "platform/render/gl/SceneDraw.h"

#include <cmath>
#include <cstring>

#include "platform/animation/AssetLibrary.h"
#include "platform/animation/SkinnedModel.h"
#include "platform/core/Log.h"
#include "platform/device/QualitySettings.h"
#include "platform/navigation/NavMeshWorld.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Sky.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace eng::gl {

namespace {
// Kinds without a case become a box. That includes MeshKind::Triangles, so draw() must send such
// renderers through meshOf() before it gets here.
Primitive primitiveOf(MeshKind k) {
  switch (k) {
    case MeshKind::Sphere: return Primitive::Sphere;
    case MeshKind::Capsule: return Primitive::Capsule;
    case MeshKind::Cylinder: return Primitive::Cylinder;
    case MeshKind::Plane: return Primitive::Plane;
    default: return Primitive::Box;
  }
}

// Folds n bytes into the running hash h and returns it. Passing the result back in as h chains
// several buffers into one hash, and n = 0 leaves h unchanged. The bytes are hashed as they lie in
// memory, so the result suits comparisons within a run rather than storage.
uint64_t hashBytes(uint64_t h, const void* data, size_t n) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}
}  // namespace

// Builds only the material's own look. Textures, tiling, visibility and shadow flags are filled in
// by draw(), because they need the renderer component or the texture caches. The tint multiplies
// alpha as well, so a colour alpha of 0.5 under a tint alpha of 0.5 gives 0.25.
Surface SceneDraw::surfaceOf(const Material& m, double seconds) {
  Surface s;
  s.color = m.hasColor("_Color") ? m.getColor("_Color") : Color4::white();
  if (m.hasColor("_TintColor")) {
    Color4 t = m.getColor("_TintColor");
    s.color = {s.color.r * t.r, s.color.g * t.g, s.color.b * t.b, s.color.a * t.a};
  }
  if (m.hasColor("_EmissionColor")) s.emission = m.getColor("_EmissionColor");
  // rfind with position 0 can only match at the very start, so this is a prefix test:
  // "Unlit/Color" passes and "Custom/Unlit" does not.
  s.unlit = m.shader.name.rfind("Unlit", 0) == 0;
  // A blinking material pulses its light twice a second; how strongly
  // follows the property (0 off .. 1 full).
  float blink = m.getFloat("_Blink");
  if (blink > 0) {
    // pulse swings between 0 and 1. With _Blink at 1, seconds = 0.125 gives pulse 1, so the colour
    // drops to 0.4 of itself and no glow is added. At 0.375 pulse is 0, which leaves the full
    // colour plus 0.15 of emission. Values of _Blink above 1 act as 1.
    float pulse = float(0.5 + 0.5 * std::sin(seconds * 2 * 3.14159265 * 2));
    float k = 1 - std::fmin(blink, 1.0f) * 0.6f * pulse;
    s.color = {s.color.r * k, s.color.g * k, s.color.b * k, s.color.a};
    s.emission = s.emission + Color4(0.15f, 0.15f, 0.15f, 0) * (std::fmin(blink, 1.0f) * (1 - pulse));
  }
  return s;
}

// The look direction is the exact opposite of the position, so the view is aimed at the world
// origin from above.
CameraView SceneDraw::fallbackCamera() {
  CameraView v;
  v.position = {0, 6, -12};
  v.rotation = Quat::lookRotation(Vec3(0, -6, 12));
  return v;
}

// Returns the triangle mesh of one renderer, rebuilt only when its contents change. Vertices and
// triangles are hashed on each call, so edits made in place are noticed without a dirty flag. The
// hash also goes out as the version, which lets the caller pass changed geometry on under a new
// number.
const MeshData& SceneDraw::meshOf(const Renderer& r, uint64_t& version) {
  uint64_t h = 1469598103934665603ull;
  h = hashBytes(h, r.vertices.data(), r.vertices.size() * sizeof(Vec3));
  h = hashBytes(h, r.triangles.data(), r.triangles.size() * sizeof(int));
  CachedMesh& c = meshes_[&r];
  // A new cache entry has no vertices and is therefore built whatever its hash. The hash
  // comparison also covers an address reused by another renderer with different geometry.
  if (c.hash != h || c.data.vertices.empty()) {
    // A negative int turns into a huge unsigned index here, which lies outside the vertex list, so
    // meshFromTriangles drops that triangle.
    std::vector<uint32_t> idx(r.triangles.begin(), r.triangles.end());
    c.data = meshFromTriangles(r.vertices, idx);
    c.hash = h;
  }
  version = h;
  return c.data;
}

// Without a Sky the sky, ambient and fog fields keep the defaults of FrameSettings; the quality
// fields are set either way.
FrameSettings SceneDraw::frameSettingsOf(Runtime& rt, float screenDpi) {
  FrameSettings f;
  if (Sky* sky = Sky::find(rt)) {
    f.sky = true;
    f.skyZenith = sky->zenithColor;
    f.skyHorizon = sky->horizonColor;
    f.skyGround = sky->groundColor;
    f.sunSize = sky->sunSize;
    // Ambient light is derived from the sky colours: the average of zenith and horizon from above,
    // the ground colour from below. An intensity of 1 gives k = 0.6, and a negative one counts as
    // 0 so that it cannot subtract light.
    float k = std::fmax(sky->ambientIntensity, 0.0f) * 0.6f;
    f.ambientSky = Color4((sky->zenithColor.r + sky->horizonColor.r) * 0.5f * k,
                          (sky->zenithColor.g + sky->horizonColor.g) * 0.5f * k,
                          (sky->zenithColor.b + sky->horizonColor.b) * 0.5f * k, 1);
    f.ambientGround = Color4(sky->groundColor.r * k, sky->groundColor.g * k, sky->groundColor.b * k, 1);
    f.fog = sky->fog;
    // Fog and clear colour both take the horizon colour, so distant objects fade into what lies
    // behind them at the horizon.
    f.fogColor = sky->horizonColor;
    f.clearColor = sky->horizonColor;
    f.fogStart = std::fmax(sky->fogStart, 0.0f);
    // Keeps the end at least 0.1 beyond the start, so the fog range never has zero or negative
    // width. A start of 50 with an end of 20 becomes 50 to 50.1.
    f.fogEnd = std::fmax(sky->fogEnd, f.fogStart + 0.1f);
  }
  QualitySettings& q = QualitySettings::of(rt);
  f.shadows = shadowSettingsFor(q.current());
  f.textureMipLimit = q.current().textureMipmapLimit;
  f.normalMaps = q.current().normalMaps;
  f.renderScale = screenDpi > 0 ? q.renderScale(screenDpi) : 1.0f;
  return f;
}

// Looks a texture up by asset name, asking the library and the renderer only the first time.
// Whatever id comes back is remembered, so a name is not resolved again by this SceneDraw. An
// empty name means no texture and yields 0.
unsigned SceneDraw::textureOf(Runtime& rt, GlRenderer& gl, const std::string& name) {
  if (name.empty()) return 0;
  auto it = textures_.find(name);
  if (it != textures_.end()) return it->second;
  unsigned id = gl.texture(AssetLibrary::of(rt).texturePath(name));
  textures_.emplace(name, id);
  return id;
}

// Keyed by the colour texture's name, not the normal map's. A texture without a matching normal
// map is stored as 0, which saves repeating the path lookup every frame.
unsigned SceneDraw::normalMapOf(Runtime& rt, GlRenderer& gl, const std::string& textureName) {
  if (textureName.empty()) return 0;
  auto it = normalMaps_.find(textureName);
  if (it != normalMaps_.end()) return it->second;
  std::string path = AssetLibrary::of(rt).normalMapPath(textureName);
  unsigned id = path.empty() ? 0 : gl.texture(path);
  normalMaps_.emplace(textureName, id);
  return id;
}

// Converts an asset mesh on first use and finds it by address afterwards. Contents are not
// compared, so later changes to the ModelMesh would not show. The returned reference stays valid
// when other meshes are added, since unordered_map does not move its elements.
const MeshData& SceneDraw::modelMesh(const ModelMesh& m) {
  auto [it, fresh] = modelMeshes_.try_emplace(&m);
  if (fresh) {
    MeshData& d = it->second;
    d.vertices.reserve(m.vertices.size());
    for (const ModelVertex& v : m.vertices) {
      MeshVertex o;
      o.position = v.position;
      o.normal = v.normal;
      o.uv[0] = v.uv[0];
      o.uv[1] = v.uv[1];
      for (int k = 0; k < 4; ++k) o.tangent[k] = v.tangent[k];
      for (int k = 0; k < 4; ++k) {
        o.joints[k] = v.joints[k];
        o.weights[k] = v.weights[k];
      }
      d.vertices.push_back(o);
    }
    d.indices = m.indices;
    d.boundsMin = m.boundsMin;
    d.boundsMax = m.boundsMax;
    d.skinned = m.skinned;
    // Must follow the copying of vertices and indices, because tangents are worked out from
    // positions, normals, uv and triangles together.
    if (!m.tangents) computeTangents(d);
  }
  return it->second;
}

// Draws the meshes of one model that belong to the level of detail on screen or to the one used
// for shadows. A model whose asset is absent draws nothing.
void SceneDraw::drawModel(Runtime& rt, GlRenderer& gl, SkinnedModel& model, Vec3 eye, float lodBias, double) {
  const ModelAsset* asset = model.asset();
  if (!asset) return;
  SceneObject& o = model.object();
  // The lighter mesh beyond the LOD distance, where the model has one.
  int lod = 0;
  // The bias scales the switch distance: lodDistance 20 with a bias of 0.5 switches beyond 10. The
  // floor of 0.05 keeps a zero or negative bias from collapsing that distance to nothing.
  if (asset->hasLod(1) && Vec3::distance(o.position(), eye) > model.lodDistance * std::fmax(lodBias, 0.05f)) lod = 1;
  // Shadows are cast by the lighter mesh at every distance: a shadow map
  // shows no more than a silhouette, and each one draws every caster again.
  const int shadowLod = asset->hasLod(1) ? 1 : lod;
  bool boned = !asset->bones.empty();
  // The matrices are computed once per model and shared by all its skinned meshes. skin_ is
  // overwritten by the next boned model.
  if (boned) model.skinMatrices(skin_);
  for (const ModelMesh& mesh : asset->meshes) {
    if ((mesh.lod != lod && mesh.lod != shadowLod) || mesh.indices.empty()) continue;
    Surface s;
    Color4 c = model.color;
    // A material index of -1 or past the end leaves the mesh with the model's colour and the
    // default surface values.
    if (mesh.material >= 0 && size_t(mesh.material) < asset->materials.size()) {
      const ModelMaterial& mat = asset->materials[size_t(mesh.material)];
      c = Color4(c.r * mat.baseColor.r, c.g * mat.baseColor.g, c.b * mat.baseColor.b, c.a * mat.baseColor.a);
      s.texture = textureOf(rt, gl, mat.texture);
      s.normalMap = textureOf(rt, gl, mat.normalTexture);
      s.normalScale = mat.normalScale;
      s.roughness = mat.roughness;
    }
    s.color = c;
    // Visibility and shadow casting are split between the levels. Close to a model with two
    // levels, level 0 is visible without casting and level 1 casts without being visible. Beyond
    // the distance both are level 1, so one mesh does both jobs.
    s.visible = model.isVisible() && mesh.lod == lod;
    s.castShadows = model.castsShadows() && mesh.lod == shadowLod;
    if (!s.visible && !s.castShadows) continue;
    s.receiveShadows = model.receiveShadows;
    const MeshData& data = modelMesh(mesh);
    // A rigid mesh inside a boned model takes the plain path, as its joints and weights carry no
    // meaning.
    if (boned && mesh.skinned)
      gl.drawSkinned(&mesh, 1, data, o.position(), o.rotation(), o.lossyScale(), skin_, s);
    else
      gl.drawMesh(&mesh, 1, data, o.position(), o.rotation(), o.lossyScale(), s);
  }
}

SceneDrawStats SceneDraw::draw(Runtime& rt, GlRenderer& gl, int width, int height, double seconds,
                               const FrameSettings* given) {
  SceneDrawStats stats;
  CameraView view = fallbackCamera();
  Camera* cam = Camera::main(rt);
  // With no main camera there is no filter to apply, so every object counts as shown.
  auto shown = [cam](const SceneObject& o) { return !cam || cam->shows(o); };
  if (cam) {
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
  FrameSettings settings = given ? *given : frameSettingsOf(rt, screenDpi);
  // Opens the frame before any light or mesh is handed over, since the view and settings apply to
  // all that follows.
  gl.beginFrame(width, height, view, settings);

  for (Light* l : rt.findObjectsOfType<Light>()) {
    if (!l->isLit() || !shown(l->object())) continue;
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
    r.shadows = l->shadows;
    r.shadowStrength = l->shadowStrength;
    gl.addLight(r);
    stats.lights++;
  }

  for (Renderer* r : rt.findObjectsOfType<Renderer>()) {
    if (!r->isActiveAndEnabled() || !r->visible || !r->meshValid() || !shown(r->object())) continue;
    // A renderer that is not visible itself still goes on if it casts shadows; the two flags are
    // passed separately in the surface.
    if (!r->isVisible() && !r->castsShadows()) continue;
    const Material* m = r->drawnMaterial();
    if (!m) continue;
    Surface s = surfaceOf(*m, seconds);
    s.visible = r->isVisible();
    s.castShadows = r->castsShadows();
    s.receiveShadows = r->receiveShadows;
    s.texture = textureOf(rt, gl, m->mainTexture);
    s.normalMap = normalMapOf(rt, gl, m->mainTexture);
    // Primitives and flat triangle meshes carry no uv of their own, so their textures are
    // projected by the shader. Model meshes skip this and use the uv of the asset.
    s.boxMapped = true;
    s.tiling[0] = m->mainTextureScale.x;
    s.tiling[1] = m->mainTextureScale.y;
    s.offset[0] = m->mainTextureOffset.x;
    s.offset[1] = m->mainTextureOffset.y;
    SceneObject& o = r->object();
    if (r->mesh == MeshKind::Triangles) {
      // The renderer's address identifies the mesh and the content hash its version.
      uint64_t version = 0;
      const MeshData& data = meshOf(*r, version);
      gl.drawMesh(r, version, data, o.position(), o.rotation(), o.lossyScale(), s);
    } else {
      gl.drawPrimitive(primitiveOf(r->mesh), o.position(), o.rotation(), o.lossyScale(), s);
    }
    stats.renderers++;
  }
  float lodBias = QualitySettings::of(rt).current().lodBias;
  for (SkinnedModel* m : rt.findObjectsOfType<SkinnedModel>()) {
    if ((!m->isVisible() && !m->castsShadows()) || !shown(m->object())) continue;
    drawModel(rt, gl, *m, view.position, lodBias, seconds);
    stats.models++;
  }
  for (ParticleSystem* ps : rt.findObjectsOfType<ParticleSystem>()) {
    if (!ps->enabled() || ps->particles().empty()) continue;
    // The list is refilled for each system because blending is chosen per draw call. Clearing
    // keeps the capacity, so a steady particle count stops allocating.
    boards_.clear();
    for (const Particle& p : ps->particles()) {
      Color4 c = ps->colorAt(p);
      // Nearly transparent particles are left out and do not count in the statistics.
      if (c.a <= 0.002f) continue;
      boards_.push_back({p.position, ps->sizeAt(p), c, p.spin});
    }
    gl.drawBillboards(boards_, ps->blend == ParticleBlend::Additive);
    stats.particles += int(boards_.size());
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
  // Does nothing when the runtime has no physics module.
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
        // The line helper is given an upright capsule, so a collider lying along x or z is first
        // turned by 90 degrees, and then by its own rotation.
        Quat axis = s.axis == 0 ? Quat::euler(0, 0, 90) : s.axis == 2 ? Quat::euler(90, 0, 0) : Quat::identity();
        // The height passed is the full one including both caps: a halfHeight of 0.5 and a radius
        // of 0.5 give 2.
        lines.capsule(s.position, s.radius, 2 * (s.halfHeight + s.radius), s.rotation * axis, col);
        break;
      }
      case ColliderShape::Mesh: {
        verts.clear();
        idx.clear();
        c->appendWorldTriangles(verts, idx);
        // Stopping at i + 2 ignores an incomplete triple at the end. Edges shared by two triangles
        // are drawn twice.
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
    // Areas come one per triangle while corners come three, hence t = i / 3. Area 0, or a triangle
    // with no area entry, gets the walkable colour.
    Color4 c = t < d.triangleAreas.size() && d.triangleAreas[t] != 0 ? other : walk;
    lines.line(d.triangles[i] + lift, d.triangles[i + 1] + lift, c);
    lines.line(d.triangles[i + 1] + lift, d.triangles[i + 2] + lift, c);
    lines.line(d.triangles[i + 2] + lift, d.triangles[i] + lift, c);
  }
  for (auto& l : d.links) {
    Color4 c = l.enabled ? Color4(1, 0.9f, 0.2f, 1) : Color4(0.5f, 0.5f, 0.5f, 1);
    // Links are drawn as a tent raised half a metre at the middle, so one across flat ground does
    // not vanish into it: from (0,0,0) to (4,0,0) it passes through (2,0.5,0).
    Vec3 mid = (l.start + l.end) * 0.5f + Vec3(0, 0.5f, 0);
    lines.line(l.start, mid, c);
    lines.line(mid, l.end, c);
  }
  for (auto& a : d.agentPaths) {
    // The path starts at the agent itself, then joins its corners in order; an agent without
    // corners draws nothing.
    Vec3 prev = a.position;
    for (Vec3 p : a.corners) {
      lines.line(prev + lift, p + lift, Color4(0.3f, 1, 0.3f, 1));
      prev = p;
    }
  }
}

}  // namespace eng::gl
