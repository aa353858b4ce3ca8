// The renderer's frame: queueing, light selection, the two shaders (lit
// surfaces and debug lines) and the draw order.
#include "platform/render/gl/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/render/gl/GlApi.h"
#include "platform/render/gl/GlMath.h"
#include "platform/render/gl/GlMeshCache.h"
#include "platform/render/gl/GlShader.h"

namespace eng::gl {

namespace {

const char* kSurfaceVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vWorldPos;
out vec3 vNormal;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorldPos = w.xyz;
  vNormal = uNormalMat * aNormal;
  gl_Position = uViewProj * w;
}
)";

const char* kSurfaceFs = R"(#version 330 core
const int kMaxLights = 8;
in vec3 vWorldPos;
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform int uUnlit;
uniform vec3 uEye;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform int uLightCount;
uniform int uLightKind[kMaxLights];
uniform vec3 uLightPos[kMaxLights];
uniform vec3 uLightDir[kMaxLights];
uniform vec3 uLightColor[kMaxLights];
uniform float uLightRange[kMaxLights];
uniform vec2 uLightCone[kMaxLights];
uniform int uFogOn;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 v = normalize(uEye - vWorldPos);
  vec3 diffuse = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
  vec3 spec = vec3(0.0);
  for (int i = 0; i < uLightCount; ++i) {
    vec3 l;
    float att = 1.0;
    if (uLightKind[i] == 0) {
      l = -uLightDir[i];
    } else {
      vec3 d = uLightPos[i] - vWorldPos;
      float dist = length(d);
      l = d / max(dist, 1e-4);
      float x = clamp(dist / max(uLightRange[i], 1e-3), 0.0, 1.0);
      att = (1.0 - x * x) * (1.0 - x * x);
      if (uLightKind[i] == 2) att *= smoothstep(uLightCone[i].x, uLightCone[i].y, dot(-l, uLightDir[i]));
    }
    float ndl = max(dot(n, l), 0.0);
    diffuse += uLightColor[i] * ndl * att;
    if (ndl > 0.0) spec += uLightColor[i] * pow(max(dot(n, normalize(l + v)), 0.0), 32.0) * 0.12 * att;
  }
  vec3 c = uUnlit != 0 ? uColor.rgb : uColor.rgb * diffuse + spec;
  c += uEmission;
  if (uFogOn != 0) {
    float f = clamp((length(uEye - vWorldPos) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
    c = mix(c, uFogColor, f);
  }
  fragColor = vec4(c, uColor.a);
}
)";

const char* kLineVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kLineFs = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

struct Item {
  const GpuMesh* mesh;
  Mat4 model;
  std::array<float, 9> normal;
  Surface surface;
  float distance;  // from the eye, for sorting
};

}  // namespace

struct GlRenderer::Impl {
  ShaderProgram surface, lineShader;
  MeshCache meshes;
  unsigned lineVao = 0, lineVbo = 0;
  size_t lineCapacity = 0;
  std::vector<Item> items;
  std::vector<RenderLight> lights;
  DebugLines lines;
  CameraView camera;
  FrameSettings settings;
  Mat4 viewProj;
  int width = 1, height = 1;
  RenderStats stats;
  int frames = 0;
  bool ready = false;

  void queue(const GpuMesh& m, Vec3 p, Quat q, Vec3 s, const Surface& f) {
    if (f.color.a <= 0.0f) return;
    items.push_back({&m, Mat4::trs(p, q, s), normalMatrix(q, s), f, Vec3::distance(p, camera.position)});
  }
  void setLights();
  void drawItems(std::vector<Item*>& list);
  void drawLines();
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

GlRenderer::~GlRenderer() {
  if (impl_->lineVbo) glDeleteBuffers(1, &impl_->lineVbo);
  if (impl_->lineVao) glDeleteVertexArrays(1, &impl_->lineVao);
}

bool GlRenderer::init() {
  Impl& d = *impl_;
  if (!d.surface.build("surface", kSurfaceVs, kSurfaceFs) || !d.lineShader.build("lines", kLineVs, kLineFs))
    return false;
  glGenVertexArrays(1, &d.lineVao);
  glGenBuffers(1, &d.lineVbo);
  glBindVertexArray(d.lineVao);
  glBindBuffer(GL_ARRAY_BUFFER, d.lineVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                        reinterpret_cast<const void*>(offsetof(LineVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                        reinterpret_cast<const void*>(offsetof(LineVertex, color)));
  glBindVertexArray(0);
  d.ready = true;
  return true;
}

std::string GlRenderer::driverInfo() const {
  auto str = [](GLenum e) {
    const GLubyte* s = glGetString(e);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  return str(GL_VENDOR) + " / " + str(GL_RENDERER) + " / " + str(GL_VERSION);
}

void GlRenderer::beginFrame(int width, int height, const CameraView& camera, const FrameSettings& settings) {
  Impl& d = *impl_;
  d.width = width > 0 ? width : 1;
  d.height = height > 0 ? height : 1;
  d.camera = camera;
  d.settings = settings;
  float nearPlane = camera.nearPlane > 1e-4f ? camera.nearPlane : 1e-4f;
  float farPlane = camera.farPlane > nearPlane * 1.001f ? camera.farPlane : nearPlane * 1000;
  float fov = mathf::clamp(camera.fieldOfView, 1.0f, 179.0f);
  d.viewProj = Mat4::perspective(fov, float(d.width) / float(d.height), nearPlane, farPlane) *
               Mat4::view(camera.position, camera.rotation);
  d.items.clear();
  d.lights.clear();
  d.lines.clear();
  d.stats = {};
}

void GlRenderer::addLight(const RenderLight& light) { impl_->lights.push_back(light); }

void GlRenderer::drawPrimitive(Primitive shape, Vec3 p, Quat q, Vec3 s, const Surface& f) {
  impl_->queue(impl_->meshes.primitive(shape), p, q, s, f);
}

void GlRenderer::drawMesh(const void* key, uint64_t version, const MeshData& mesh, Vec3 p, Quat q, Vec3 s,
                          const Surface& f) {
  if (mesh.indices.empty()) return;
  impl_->queue(impl_->meshes.mesh(key, version, mesh), p, q, s, f);
}

DebugLines& GlRenderer::lines() { return impl_->lines; }
const RenderStats& GlRenderer::stats() const { return impl_->stats; }

void GlRenderer::Impl::setLights() {
  // Directional lights first, then the point and spot lights nearest the eye.
  std::stable_sort(lights.begin(), lights.end(), [&](const RenderLight& a, const RenderLight& b) {
    bool da = a.kind == RenderLight::Kind::Directional, db = b.kind == RenderLight::Kind::Directional;
    if (da != db) return da;
    return Vec3::distance(a.position, camera.position) - a.range < Vec3::distance(b.position, camera.position) - b.range;
  });
  int n = int(std::min<size_t>(lights.size(), kMaxLights));
  stats.lights = n;
  stats.droppedLights = int(lights.size()) - n;
  int kinds[kMaxLights];
  float pos[kMaxLights * 3], dir[kMaxLights * 3], col[kMaxLights * 3], range[kMaxLights], cone[kMaxLights * 2];
  for (int i = 0; i < n; ++i) {
    const RenderLight& l = lights[size_t(i)];
    kinds[i] = int(l.kind);
    Vec3 dv = l.direction.normalized();
    if (dv == Vec3::zero()) dv = Vec3::down();
    float k = std::fmax(l.intensity, 0.0f);
    for (int j = 0; j < 3; ++j) {
      pos[i * 3 + j] = l.position[j];
      dir[i * 3 + j] = dv[j];
    }
    col[i * 3 + 0] = l.color.r * k;
    col[i * 3 + 1] = l.color.g * k;
    col[i * 3 + 2] = l.color.b * k;
    range[i] = std::fmax(l.range, 1e-3f);
    float half = mathf::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f * mathf::kDeg2Rad;
    cone[i * 2 + 0] = std::cos(half);
    cone[i * 2 + 1] = std::cos(half * 0.8f);  // a soft edge over the outer fifth
  }
  glUniform1i(surface.uniform("uLightCount"), n);
  if (n > 0) {
    glUniform1iv(surface.uniform("uLightKind"), n, kinds);
    glUniform3fv(surface.uniform("uLightPos"), n, pos);
    glUniform3fv(surface.uniform("uLightDir"), n, dir);
    glUniform3fv(surface.uniform("uLightColor"), n, col);
    glUniform1fv(surface.uniform("uLightRange"), n, range);
    glUniform2fv(surface.uniform("uLightCone"), n, cone);
  }
}

void GlRenderer::Impl::drawItems(std::vector<Item*>& list) {
  const GpuMesh* bound = nullptr;
  for (Item* it : list) {
    if (it->mesh != bound) {
      glBindVertexArray(it->mesh->vao);
      if (it->mesh->doubleSided) glDisable(GL_CULL_FACE);
      else glEnable(GL_CULL_FACE);
      bound = it->mesh;
    }
    glUniformMatrix4fv(surface.uniform("uModel"), 1, GL_FALSE, it->model.data());
    glUniformMatrix3fv(surface.uniform("uNormalMat"), 1, GL_FALSE, it->normal.data());
    const Surface& f = it->surface;
    glUniform4f(surface.uniform("uColor"), f.color.r, f.color.g, f.color.b, f.color.a);
    glUniform3f(surface.uniform("uEmission"), f.emission.r, f.emission.g, f.emission.b);
    glUniform1i(surface.uniform("uUnlit"), f.unlit ? 1 : 0);
    glDrawElements(GL_TRIANGLES, it->mesh->indexCount, GL_UNSIGNED_INT, nullptr);
    stats.drawCalls++;
    stats.triangles += it->mesh->indexCount / 3;
  }
}

void GlRenderer::Impl::drawLines() {
  const auto& v = lines.vertices();
  stats.lines = int(v.size() / 2);
  if (v.empty()) return;
  lineShader.use();
  glUniformMatrix4fv(lineShader.uniform("uViewProj"), 1, GL_FALSE, viewProj.data());
  glBindVertexArray(lineVao);
  glBindBuffer(GL_ARRAY_BUFFER, lineVbo);
  size_t bytes = v.size() * sizeof(LineVertex);
  if (bytes > lineCapacity) {
    lineCapacity = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(lineCapacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), v.data());
  // Lines show through walls, dimmed where hidden, so a collider inside a
  // crate is still found.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDepthFunc(GL_GREATER);
  glBlendColor(0, 0, 0, 0.25f);
  glBlendFunc(GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_ALPHA);
  glDrawArrays(GL_LINES, 0, GLsizei(v.size()));
  glDepthFunc(GL_LEQUAL);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDrawArrays(GL_LINES, 0, GLsizei(v.size()));
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  stats.drawCalls += 2;
}

void GlRenderer::endFrame() {
  Impl& d = *impl_;
  if (!d.ready) return;
  glViewport(0, 0, d.width, d.height);
  const Color4& cc = d.settings.clearColor;
  glClearColor(cc.r, cc.g, cc.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glFrontFace(GL_CW);  // see GlMath.h: the world is left-handed
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);

  d.surface.use();
  glUniformMatrix4fv(d.surface.uniform("uViewProj"), 1, GL_FALSE, d.viewProj.data());
  glUniform3f(d.surface.uniform("uEye"), d.camera.position.x, d.camera.position.y, d.camera.position.z);
  const FrameSettings& s = d.settings;
  glUniform3f(d.surface.uniform("uAmbientSky"), s.ambientSky.r, s.ambientSky.g, s.ambientSky.b);
  glUniform3f(d.surface.uniform("uAmbientGround"), s.ambientGround.r, s.ambientGround.g, s.ambientGround.b);
  glUniform1i(d.surface.uniform("uFogOn"), s.fog ? 1 : 0);
  glUniform3f(d.surface.uniform("uFogColor"), s.fogColor.r, s.fogColor.g, s.fogColor.b);
  glUniform2f(d.surface.uniform("uFogRange"), s.fogStart, s.fogEnd);
  d.setLights();

  std::vector<Item*> opaque, transparent;
  for (auto& it : d.items) (it.surface.color.a < 0.999f ? transparent : opaque).push_back(&it);
  std::sort(opaque.begin(), opaque.end(), [](const Item* a, const Item* b) {
    if (a->mesh != b->mesh) return a->mesh < b->mesh;
    return a->distance < b->distance;
  });
  std::sort(transparent.begin(), transparent.end(), [](const Item* a, const Item* b) { return a->distance > b->distance; });
  d.drawItems(opaque);
  if (!transparent.empty()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    d.drawItems(transparent);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glEnable(GL_CULL_FACE);
  d.drawLines();
  glBindVertexArray(0);
  glUseProgram(0);
  // Meshes not drawn for a while (their owner gone) give their memory back.
  if (++d.frames % 300 == 0) d.meshes.sweep();
}

bool GlRenderer::worldToScreen(Vec3 world, float& x, float& y) const {
  const Impl& d = *impl_;
  Vec3 local = d.camera.rotation.inverse() * (world - d.camera.position);
  if (local.z <= 1e-4f) return false;
  Vec3 ndc = d.viewProj.transformPoint(world);
  x = (ndc.x * 0.5f + 0.5f) * float(d.width);
  y = (1 - (ndc.y * 0.5f + 0.5f)) * float(d.height);
  return true;
}

}  // namespace eng::gl
