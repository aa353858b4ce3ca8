// The renderer's frame. Sections: [shaders] the GLSL of surfaces (lit,
// textured, skinned, shadowed), depth-only shadow casters, the sky and
// debug lines; [queue] items, culling volumes; [shadows] the maps and
// their matrices; [frame] beginFrame/endFrame and the draw order.
#include "platform/render/gl/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/render/gl/GlApi.h"
#include "platform/render/gl/GlMath.h"
#include "platform/render/gl/GlMeshCache.h"
#include "platform/render/gl/GlShader.h"
#include "platform/render/gl/Image.h"

namespace eng::gl {

namespace {

// ---- [shaders] -------------------------------------------------------------------
// Written in the GLSL that 3.30 core and ES 3.00 share; ShaderProgram puts
// the context's #version (and ES's precisions) in front.

// Shared by the surfaces and the shadow casters, so a skinned character's
// shadow has the pose it is drawn in.
const char* kSurfaceVs = R"(const int kMaxBones = 48;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in uvec4 aJoints;
layout(location = 4) in vec4 aWeights;
layout(location = 5) in vec4 aTangent;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform vec3 uObjScale;
uniform int uSkinned;
uniform int uTangentMode;  // 0 none, 1 the mesh's tangents, 2 the box mapping's axes
uniform mat4 uBones[kMaxBones];
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec3 vBoxPos;
out vec3 vBoxNormal;
out vec4 vTangent;  // world, w: +v = w * cross(normal, tangent)
void main() {
  vec4 p = vec4(aPos, 1.0);
  vec3 n = aNormal;
  vec3 t = aTangent.xyz;
  if (uSkinned != 0) {
    mat4 skin = uBones[aJoints.x] * aWeights.x + uBones[aJoints.y] * aWeights.y +
                uBones[aJoints.z] * aWeights.z + uBones[aJoints.w] * aWeights.w;
    p = skin * p;
    n = mat3(skin) * n;
    t = mat3(skin) * t;
  }
  vec4 w = uModel * p;
  vWorldPos = w.xyz;
  vNormal = uNormalMat * n;
  vTangent = vec4(0.0);
  if (uTangentMode == 1) {
    vTangent = vec4(mat3(uModel) * t, aTangent.w);
  } else if (uTangentMode == 2) {
    // The box mapping's u and v axes for the face's main axis (as the
    // fragment stage picks them), and their handedness once placed.
    vec3 an = abs(aNormal);
    vec3 bu = vec3(1.0, 0.0, 0.0), bv = vec3(0.0, 1.0, 0.0);
    if (an.x >= an.y && an.x >= an.z) bu = vec3(0.0, 0.0, 1.0);
    else if (an.y >= an.z) bv = vec3(0.0, 0.0, 1.0);
    vec3 wu = mat3(uModel) * bu, wv = mat3(uModel) * bv;
    vTangent = vec4(wu, dot(cross(vNormal, wu), wv) < 0.0 ? -1.0 : 1.0);
  }
  vUv = aUv;
  vBoxPos = aPos * uObjScale;
  vBoxNormal = aNormal;
  gl_Position = uViewProj * w;
}
)";

// Ambient and light diffuse multiply the albedo, then specular, emission and fog are applied;
// unlit surfaces skip the lighting but still get emission and fog. Point and spot light falls off
// as (1 - x*x) squared, x being distance over range: 1 at the light, 0.5625 at half range, 0 at
// the range. A shadow slot with light index -1 keeps its shade at 1, and a position outside a
// slot's map counts as lit. Shade scales one light's attenuation, so ambient is not darkened. The
// array size here has to cover the C++ kMaxLights, which bounds what endFrame uploads.
const char* kSurfaceFs = R"(const int kMaxLights = 8;
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec3 vBoxPos;
in vec3 vBoxNormal;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform int uUnlit;
in vec4 vTangent;
uniform sampler2D uAlbedo;
uniform sampler2D uNormalMap;
uniform int uTexMode;  // 0 none, 1 the mesh's uv, 2 box mapped
uniform int uAlbedoOn;
uniform int uNormalOn;
uniform float uNormalScale;
uniform vec4 uTexST;   // tiling xy, offset zw
uniform vec2 uSpecular;  // strength, power
uniform int uReceive;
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
// Up to three shadow maps: slot 0 the sun (orthographic), 1 and 2 spots.
// uShadowLight[i] is the light index the slot shades (-1 unused);
// uShadowParam[i] = (strength, soft, texel size, normal offset [m]).
uniform int uShadowLight[3];
uniform vec4 uShadowParam[3];
uniform mat4 uShadowMat[3];
uniform sampler2DShadow uShadow0;
uniform sampler2DShadow uShadow1;
uniform sampler2DShadow uShadow2;
out vec4 fragColor;

float shadowTap(sampler2DShadow map, vec3 c, vec2 o) { return texture(map, vec3(c.xy + o, c.z)); }

float shadowOf(sampler2DShadow map, int slot, vec3 n) {
  vec4 prm = uShadowParam[slot];
  vec4 s = uShadowMat[slot] * vec4(vWorldPos + n * prm.w, 1.0);
  vec3 c = s.xyz / s.w * 0.5 + 0.5;
  if (s.w <= 0.0 || c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
  float lit;
  if (prm.y > 0.5) {
    float t = prm.z * 1.5;
    lit = (shadowTap(map, c, vec2(-t, -t)) + shadowTap(map, c, vec2(t, -t)) +
           shadowTap(map, c, vec2(-t, t)) + shadowTap(map, c, vec2(t, t))) * 0.25;
  } else {
    lit = shadowTap(map, c, vec2(0.0));
  }
  // The sun's map fades out towards its far edge instead of ending in a line.
  if (slot == 0) {
    float edge = max(abs(c.x - 0.5), abs(c.y - 0.5)) * 2.0;
    lit = mix(lit, 1.0, smoothstep(0.85, 1.0, edge));
  }
  return mix(1.0, lit, prm.x);
}

void main() {
  vec3 ng = normalize(vNormal);
  vec3 n = gl_FrontFacing ? ng : -ng;
  vec3 albedo = uColor.rgb;
  vec3 ln = n;  // the normal the lights see (the normal map's, where there is one)
  if (uTexMode != 0) {
    vec2 uv = vUv;
    if (uTexMode == 2) {
      vec3 an = abs(vBoxNormal);
      uv = an.x >= an.y && an.x >= an.z ? vBoxPos.zy : (an.y >= an.z ? vBoxPos.xz : vBoxPos.xy);
    }
    uv = uv * uTexST.xy + uTexST.zw;
    if (uAlbedoOn != 0) albedo *= texture(uAlbedo, uv).rgb;
    if (uNormalOn != 0) {
      vec3 t = vTangent.xyz - ng * dot(ng, vTangent.xyz);
      if (dot(t, t) > 1e-10) {
        t = normalize(t);
        vec3 b = cross(ng, t) * (vTangent.w < 0.0 ? -1.0 : 1.0);  // along +v
        vec3 m = texture(uNormalMap, uv).xyz * 2.0 - 1.0;
        m.xy *= uNormalScale;
        // Green points to the image's top, which is -v.
        ln = normalize(t * m.x - b * m.y + n * max(m.z, 0.0));
      }
    }
  }
  // A map is only read where its light reaches the surface's front.
  float shade[3];
  shade[0] = 1.0;
  shade[1] = 1.0;
  shade[2] = 1.0;
  if (uReceive != 0) {
    if (uShadowLight[0] >= 0 && dot(n, uLightDir[uShadowLight[0]]) < 0.0) shade[0] = shadowOf(uShadow0, 0, n);
    if (uShadowLight[1] >= 0 && dot(n, uLightPos[uShadowLight[1]] - vWorldPos) > 0.0) shade[1] = shadowOf(uShadow1, 1, n);
    if (uShadowLight[2] >= 0 && dot(n, uLightPos[uShadowLight[2]] - vWorldPos) > 0.0) shade[2] = shadowOf(uShadow2, 2, n);
  }
  vec3 v = normalize(uEye - vWorldPos);
  vec3 diffuse = mix(uAmbientGround, uAmbientSky, ln.y * 0.5 + 0.5);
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
    for (int k = 0; k < 3; ++k)
      if (uShadowLight[k] == i) att *= shade[k];
    float ndl = max(dot(ln, l), 0.0);
    diffuse += uLightColor[i] * ndl * att;
    if (ndl > 0.0) spec += uLightColor[i] * pow(max(dot(ln, normalize(l + v)), 0.0), uSpecular.y) * uSpecular.x * att;
  }
  vec3 c = uUnlit != 0 ? albedo : albedo * diffuse + spec;
  c += uEmission;
  if (uFogOn != 0) {
    float f = clamp((length(uEye - vWorldPos) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
    c = mix(c, uFogColor, f);
  }
  fragColor = vec4(c, uColor.a);
}
)";

// No colour output is declared because a shadow framebuffer has a depth attachment alone, and the
// pipeline writes depth without help from the shader.
const char* kDepthFs = R"(void main() {}
)";

// One triangle built from gl_VertexID, with corners (-1,-1), (3,-1) and (-1,3), covers the whole
// screen without a vertex buffer. Its z equals its w, so every pixel gets depth 1.0, the value the
// depth buffer is cleared to; drawSky depends on that to fill only what no surface covered.
const char* kSkyVs = R"(out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The view ray comes from unprojecting the pixel at the far plane and subtracting the eye. Below
// the horizon the downward component is multiplied by 4 and capped, so the ground colour is
// reached in full at d.y = -0.25. The sun adds two glow lobes and a disc whose rim is smoothed
// between uSunCos and a value 35% of the way to 1. A zero uSunDir skips both glow and disc.
const char* kSkyFs = R"(in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uEye;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;  // towards the sun; zero: none
uniform vec3 uSunColor;
uniform float uSunCos;  // cosine of the disc's radius
out vec4 fragColor;
void main() {
  vec4 w = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 d = normalize(w.xyz / w.w - uEye);
  vec3 c = d.y >= 0.0 ? mix(uHorizon, uZenith, pow(d.y, 0.55)) : mix(uHorizon, uGround, pow(min(-d.y * 4.0, 1.0), 0.6));
  if (dot(uSunDir, uSunDir) > 0.0) {
    float s = max(dot(d, uSunDir), 0.0);
    c += uSunColor * (pow(s, 48.0) * 0.35 + pow(s, 6.0) * 0.08);
    c += uSunColor * smoothstep(uSunCos, mix(uSunCos, 1.0, 0.35), s);
  }
  fragColor = vec4(c, 1.0);
}
)";

// Positions arrive already in world space, so there is no model matrix. Attribute locations 0 and
// 1 must match the pointers init sets up over LineVertex.
const char* kLineVs = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Passes the vertex colour through unchanged; the dimming of hidden lines is done by drawLines
// with blend state, not here.
const char* kLineFs = R"(in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Billboards: corners expanded on the CPU, a soft disc with a ragged rim
// in the fragment shader, so fire and smoke need no texture.
const char* kBoardVs = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aUvSpin;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vUvSpin;
out vec4 vColor;
void main() {
  vUvSpin = aUvSpin;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The rim radius swings between 0.64 and 1.0 in five lobes, shifted by the spin. Alpha is a
// smoothstep from that rim to the centre: at r = 0.5 with a lobe radius of 0.82, edge is 0.39 and
// alpha is scaled by about 0.34. Pixels at r >= 1 are discarded, which cuts the quad's corners.
const char* kBoardFs = R"(in vec3 vUvSpin;
in vec4 vColor;
out vec4 fragColor;
void main() {
  vec2 p = vUvSpin.xy * 2.0 - 1.0;
  float r = length(p);
  if (r >= 1.0) discard;
  float lobes = 0.82 + 0.18 * sin(atan(p.y, p.x) * 5.0 + vUvSpin.z * 3.0);
  float edge = clamp(1.0 - r / lobes, 0.0, 1.0);
  float a = edge * edge * (3.0 - 2.0 * edge);
  fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// Ten tightly packed floats, uploaded as they are. The order has to agree with kBoardVs's
// locations 0 to 2 and with the attribute pointers in init; uvSpin holds the corner's uv in its
// first two floats and the spin in radians in the third.
struct BoardVertex {
  float pos[3];
  float uvSpin[3];
  float color[4];
};

// ---- [queue] ---------------------------------------------------------------------

struct Item {
  // Points into the MeshCache. An unordered_map keeps its elements' addresses when it grows, so
  // later uploads in the same frame leave this valid. Sweeping can free entries, which is why
  // endFrame does it after the last draw. Impl::queue fills this struct by position, so the fields
  // must keep their order.
  const GpuMesh* mesh;
  Mat4 model;
  std::array<float, 9> normal;
  Vec3 scale;
  Surface surface;
  float distance;  // from the eye, for sorting
  Vec3 center;     // world bounding sphere
  float radius;
  // An index and not a pointer, because the bones vector may reallocate as more skinned meshes are
  // queued. A start of -1 means the item is not skinned.
  int skinStart = -1, skinCount = 0;  // into the frame's bone matrices
};

// The six planes (inside: dot(n, p) + d >= 0) of a view-projection.
struct Frustum {
  // Planes are stored as (normal, d), in pairs for x, y and z: the lower side of each clip axis
  // first, then the upper.
  float p[6][4];
  static Frustum of(const Mat4& m) {
    Frustum f;
    for (int i = 0; i < 3; ++i)
      for (int s = 0; s < 2; ++s) {
        float* pl = f.p[i * 2 + s];
        float sign = s ? -1.0f : 1.0f;
        // A point is inside a clip side when w + x >= 0 or w - x >= 0, and likewise for y and z.
        // Adding or subtracting row i of the matrix to or from row 3 gives that test as a plane in
        // world space.
        for (int c = 0; c < 4; ++c) pl[c] = m.at(3, c) + sign * m.at(i, c);
        // Scaling the normal to length 1 turns the plane's value into a distance, which sees()
        // needs to compare it with a sphere's radius. A degenerate plane is left unscaled to avoid
        // dividing by zero.
        float len = std::sqrt(pl[0] * pl[0] + pl[1] * pl[1] + pl[2] * pl[2]);
        if (len > 1e-9f)
          for (float& v : std::span<float, 4>(pl, 4)) v /= len;
      }
    return f;
  }
  bool sees(Vec3 c, float r) const {
    // A sphere is rejected only when it lies wholly behind one plane. One near a corner of the
    // frustum can pass while being outside; that costs a draw call but drops nothing visible.
    for (const auto& pl : p)
      if (pl[0] * c.x + pl[1] * c.y + pl[2] * c.z + pl[3] < -r) return false;
    return true;
  }
};

// The largest stretch along an axis, ignoring mirroring: (1, -3, 2) gives 3. Used to scale
// bounding radii, so a non-uniform scale yields a sphere that is too large rather than too small.
float maxAbs(Vec3 s) { return std::fmax(std::fabs(s.x), std::fmax(std::fabs(s.y), std::fabs(s.z))); }

// ---- [shadows] -------------------------------------------------------------------

struct ShadowMap {
  unsigned fbo = 0, depth = 0;
  int size = 0;
  void ensure(int want) {
    // Nothing is reallocated while the requested resolution stays the same, so calling this every
    // frame is cheap. A changed resolution drops both GL objects and builds new ones.
    if (size == want && fbo) return;
    release();
    size = want;
    glGenTextures(1, &depth);
    glBindTexture(GL_TEXTURE_2D, depth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes a sampler2DShadow lookup return the result of comparing the reference depth with the
    // stored one, instead of the depth itself. With linear filtering, that softens the result
    // across neighbouring texels. LEQUAL means a surface no farther than the stored depth is lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    // The framebuffer has no colour attachment, so drawing to and reading from colour are switched
    // off; some GL implementations otherwise report it as incomplete.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      log::error("Renderer: a {}x{} shadow map is not supported here; shadows are off", size, size);
      // Leaves fbo at 0, which is how the caller learns that this map cannot be used.
      release();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  // Can be called repeatedly: the ids are zeroed after deletion. Deletion needs the GL context
  // current, and it is not done by a destructor, so GlRenderer's destructor calls this for each
  // map.
  void release() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (depth) glDeleteTextures(1, &depth);
    fbo = depth = 0;
    size = 0;
  }
};

// One shadow map to render this frame. Its position in Impl::jobs is also its index in shadowMaps
// and its slot in the surface shader, with slot 0 reserved for the sun. drawShadows fills the jobs
// and endFrame uploads them.
struct ShadowJob {
  int light = -1;  // index into the frame's (sorted) lights
  Mat4 viewProj;
  int size = 0;
  float strength = 1;
  bool soft = false;
  float normalOffset = 0.02f;  // [m]
};

// The sun's map: an orthographic box along the light, around the part of
// the view within `distance`, its centre snapped to whole texels so the
// shadows' edges hold still while the camera moves.
Mat4 sunMatrix(const CameraView& cam, Vec3 lightDir, float distance, int size, float& texelWorld) {
  Vec3 fwd = cam.rotation * Vec3::forward();
  // The box is centred half the distance ahead of the eye, with a half width 20% over that half. A
  // distance of 40 gives a centre 20 ahead and a radius of 24; with a 2048 map a texel is 48 /
  // 2048, about 0.023 world units.
  float radius = distance * 0.5f * 1.2f;
  Vec3 center = cam.position + fwd * (distance * 0.5f);
  // The up vector must not be parallel to the light, or the look rotation is undefined; a nearly
  // vertical light takes forward instead.
  Vec3 up = std::fabs(lightDir.y) > 0.99f ? Vec3::forward() : Vec3::up();
  Quat rot = Quat::lookRotation(lightDir, up);
  // The light's view sits at the world origin and not at the camera, so its texel grid is fixed in
  // the world. Rounding the centre to that grid below would achieve nothing if the origin moved
  // with the camera.
  Mat4 view = Mat4::view(Vec3::zero(), rot);
  texelWorld = 2 * radius / float(size);
  Vec3 c = view.transformPointAffine(center);
  c.x = std::floor(c.x / texelWorld) * texelWorld;
  c.y = std::floor(c.y / texelWorld) * texelWorld;
  const float depth = 80;  // casters behind the view's box (hills, tall walls) still cast into it
  // The depth range is widened on both sides of the box. Only x and y affect the texel size, so
  // this lets distant casters in without coarsening the shadow edges.
  Mat4 proj = Mat4::orthographic(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - radius - depth,
                                 c.z + radius + depth);
  return proj * view;
}

Mat4 spotMatrix(const RenderLight& l) {
  Vec3 dir = l.direction.normalized();
  if (dir == Vec3::zero()) dir = Vec3::down();
  Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3::forward() : Vec3::up();
  // Four degrees wider than the cone, so the lit rim falls inside the map: a 40 degree spot
  // renders with 44. The clamp keeps the projection away from 0 and 180 degrees, where it breaks
  // down.
  float fov = mathf::clamp(l.spotAngle + 4, 2.0f, 170.0f);
  float farPlane = std::fmax(l.range, 0.2f);
  return Mat4::perspective(fov, 1, std::fmin(0.05f, farPlane * 0.5f), farPlane) *
         Mat4::view(l.position, Quat::lookRotation(dir, up));
}

}  // namespace

// Everything the renderer keeps. The draw calls only append to items, bones, lights, lines and the
// billboard lists; beginFrame empties those, and endFrame sorts, culls and draws them. GL objects,
// buffer capacities and loaded textures persist across frames.
struct GlRenderer::Impl {
  ShaderProgram surface, depthShader, skyShader, lineShader, boardShader;
  unsigned boardVao = 0, boardVbo = 0;
  // Size in bytes of the storage last allocated for the vertex buffer, not a count of billboards.
  // lineCapacity works the same way.
  size_t boardCapacity = 0;
  std::vector<Billboard> blendBoards, addBoards;
  std::vector<BoardVertex> boardVerts;
  MeshCache meshes;
  unsigned lineVao = 0, lineVbo = 0, emptyVao = 0;
  size_t lineCapacity = 0;
  std::vector<Item> items;
  std::vector<Mat4> bones;
  std::vector<RenderLight> lights;
  DebugLines lines;
  CameraView camera;
  FrameSettings settings;
  Mat4 viewProj;
  int width = 1, height = 1;
  RenderStats stats;
  int frames = 0;
  bool ready = false;
  ShadowMap shadowMaps[3];
  std::vector<ShadowJob> jobs;
  struct Texture {
    // GL name, or 0 when the file could not be loaded.
    unsigned id = 0;
    bool failed = false;
  };
  std::map<std::string, Texture, std::less<>> textures;
  // The base mip level now applied to the loaded textures; applyMipLimit compares against it to
  // skip work when the setting has not changed.
  int mipLimit = 0;
  // The smaller offscreen image of a render scale below 1.
  unsigned sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  int sceneW = 0, sceneH = 0;

  void queue(const GpuMesh& m, const Mat4& model, Vec3 p, Quat q, Vec3 s, const Surface& f, int skinStart = -1,
             int skinCount = 0) {
    // A fully transparent visible item would draw nothing. An item with visible off is still
    // queued, because drawShadows looks at castShadows and not at visible, so it can cast a shadow
    // without being seen.
    if (f.color.a <= 0.0f && f.visible) return;
    Item it{&m, model, normalMatrix(q, s), s, f, Vec3::distance(p, camera.position), {}, 0, skinStart, skinCount};
    // The bounding sphere is the local box's centre moved to the world, with half the box's
    // diagonal times the largest scale as its radius. A unit cube scaled by (1, 3, 1) gets 0.866 *
    // 3, about 2.6. It encloses the box under any rotation.
    Vec3 c = (m.boundsMin + m.boundsMax) * 0.5f;
    it.center = model.transformPointAffine(c);
    it.radius = (m.boundsMax - m.boundsMin).magnitude() * 0.5f * maxAbs(s);
    items.push_back(it);
  }
  void setLights();
  void bindSurface(const Item& it, ShaderProgram& prog, bool withLook);
  void drawItems(std::vector<Item*>& list);
  void drawShadows();
  void drawSky();
  void drawLines();
  void drawBoards();
  void uploadBoards(const std::vector<Billboard>& boards);
  bool prepareScale();
  void applyMipLimit();
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

// The GL context must still be current. Mesh buffers are not freed here: the MeshCache member does
// that in its own destructor, when impl_ is destroyed after this body.
GlRenderer::~GlRenderer() {
  Impl& d = *impl_;
  if (d.lineVbo) glDeleteBuffers(1, &d.lineVbo);
  if (d.lineVao) glDeleteVertexArrays(1, &d.lineVao);
  if (d.emptyVao) glDeleteVertexArrays(1, &d.emptyVao);
  if (d.boardVbo) glDeleteBuffers(1, &d.boardVbo);
  if (d.boardVao) glDeleteVertexArrays(1, &d.boardVao);
  for (auto& m : d.shadowMaps) m.release();
  for (auto& [path, t] : d.textures)
    if (t.id) glDeleteTextures(1, &t.id);
  if (d.sceneFbo) glDeleteFramebuffers(1, &d.sceneFbo);
  if (d.sceneColor) glDeleteRenderbuffers(1, &d.sceneColor);
  if (d.sceneDepth) glDeleteRenderbuffers(1, &d.sceneDepth);
}

bool GlRenderer::init() {
  // ready is set only after every shader has built, and endFrame returns early without it. A
  // failed init therefore leaves a renderer that accepts draw calls but draws nothing.
  Impl& d = *impl_;
  if (!d.surface.build("surface", kSurfaceVs, kSurfaceFs) || !d.depthShader.build("shadow", kSurfaceVs, kDepthFs) ||
      !d.skyShader.build("sky", kSkyVs, kSkyFs) || !d.lineShader.build("lines", kLineVs, kLineFs) ||
      !d.boardShader.build("billboards", kBoardVs, kBoardFs))
    return false;
  d.surface.use();
  // Each sampler gets a fixed texture unit: albedo 0, shadow slots 1 to 3, normal map 4. Samplers
  // start out at unit 0, and GL rejects a draw in which samplers of different types share a unit,
  // so the shadow samplers must be moved even when no shadows are drawn.
  glUniform1i(d.surface.uniform("uAlbedo"), 0);
  glUniform1i(d.surface.uniform("uNormalMap"), 4);
  glUniform1i(d.surface.uniform("uShadow0"), 1);
  glUniform1i(d.surface.uniform("uShadow1"), 2);
  glUniform1i(d.surface.uniform("uShadow2"), 3);
  glUseProgram(0);
  // The sky has no vertex attributes, but a core profile context still refuses to draw without a
  // vertex array bound.
  glGenVertexArrays(1, &d.emptyVao);
  glGenVertexArrays(1, &d.lineVao);
  glGenBuffers(1, &d.lineVbo);
  glBindVertexArray(d.lineVao);
  // glVertexAttribPointer records the buffer bound at the time of the call into the vertex array,
  // so this binding has to come first. Later draws need only the vertex array.
  glBindBuffer(GL_ARRAY_BUFFER, d.lineVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                        reinterpret_cast<const void*>(offsetof(LineVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                        reinterpret_cast<const void*>(offsetof(LineVertex, color)));
  glGenVertexArrays(1, &d.boardVao);
  glGenBuffers(1, &d.boardVbo);
  glBindVertexArray(d.boardVao);
  glBindBuffer(GL_ARRAY_BUFFER, d.boardVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BoardVertex),
                        reinterpret_cast<const void*>(offsetof(BoardVertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(BoardVertex),
                        reinterpret_cast<const void*>(offsetof(BoardVertex, uvSpin)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(BoardVertex),
                        reinterpret_cast<const void*>(offsetof(BoardVertex, color)));
  glBindVertexArray(0);
  d.ready = true;
  return true;
}

std::string GlRenderer::driverInfo() const {
  auto str = [](GLenum e) {
    // glGetString returns null when there is no current context or on an error; building a
    // std::string from null is undefined, hence the placeholder.
    const GLubyte* s = glGetString(e);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  return str(GL_VENDOR) + " / " + str(GL_RENDERER) + " / " + str(GL_VERSION);
}

void GlRenderer::beginFrame(int width, int height, const CameraView& camera, const FrameSettings& settings) {
  Impl& d = *impl_;
  // A minimised window can report a size of 0. At least 1 pixel keeps the aspect ratio below from
  // dividing by zero.
  d.width = width > 0 ? width : 1;
  d.height = height > 0 ? height : 1;
  d.camera = camera;
  d.settings = settings;
  // Near must be positive and far beyond it for the projection to be invertible, which drawSky
  // needs. Near 0.1 with far 0.05, for example, is drawn with a far plane of 100.
  float nearPlane = camera.nearPlane > 1e-4f ? camera.nearPlane : 1e-4f;
  float farPlane = camera.farPlane > nearPlane * 1.001f ? camera.farPlane : nearPlane * 1000;
  float fov = mathf::clamp(camera.fieldOfView, 1.0f, 179.0f);
  d.viewProj = Mat4::perspective(fov, float(d.width) / float(d.height), nearPlane, farPlane) *
               Mat4::view(camera.position, camera.rotation);
  // Anything submitted before this call is dropped. The camera must also be set before items are
  // queued, since queue stores each item's distance from it for sorting.
  d.items.clear();
  d.bones.clear();
  d.lights.clear();
  d.lines.clear();
  d.blendBoards.clear();
  d.addBoards.clear();
  d.stats = {};
}

void GlRenderer::addLight(const RenderLight& light) { impl_->lights.push_back(light); }

void GlRenderer::drawPrimitive(Primitive shape, Vec3 p, Quat q, Vec3 s, const Surface& f) {
  impl_->queue(impl_->meshes.primitive(shape), Mat4::trs(p, q, s), p, q, s, f);
}

void GlRenderer::drawMesh(const void* key, uint64_t version, const MeshData& mesh, Vec3 p, Quat q, Vec3 s,
                          const Surface& f) {
  // Returns before touching the cache, so an empty mesh is neither uploaded nor counted as drawn.
  if (mesh.indices.empty()) return;
  impl_->queue(impl_->meshes.mesh(key, version, mesh), Mat4::trs(p, q, s), p, q, s, f);
}

void GlRenderer::drawSkinned(const void* key, uint64_t version, const MeshData& mesh, Vec3 p, Quat q, Vec3 s,
                             std::span<const Mat4> skin, const Surface& f) {
  Impl& d = *impl_;
  if (mesh.indices.empty() || skin.empty()) return;
  // The shader's bone array has a fixed size and cannot take more matrices. The mesh is queued
  // without a skin instead, and the static flag keeps the message from repeating each frame.
  if (skin.size() > size_t(kMaxBones)) {
    static bool warned = false;
    if (!warned) log::error("Renderer: a skinned mesh has {} bones, more than {}; drawn in its bind pose", skin.size(), kMaxBones);
    warned = true;
    d.queue(d.meshes.mesh(key, version, mesh), Mat4::trs(p, q, s), p, q, s, f);
    return;
  }
  // This mesh's matrices are appended as one run. The start is taken before the insert, so
  // bones[start] is its first matrix and bindSurface can upload the run in one call.
  int start = int(d.bones.size());
  d.bones.insert(d.bones.end(), skin.begin(), skin.end());
  const GpuMesh& gpu = d.meshes.mesh(key, version, mesh);
  Mat4 model = Mat4::trs(p, q, s);
  d.queue(gpu, model, p, q, s, f, start, int(skin.size()));
  // The posed bounds: the bones' positions, padded by the rest bounds'
  // largest half size (a limb's thickness).
  Item& it = d.items.back();
  Vec3 lo = Vec3(1e9f, 1e9f, 1e9f), hi = -lo;
  for (const Mat4& m : skin) {
    Vec3 t = m.translation();
    lo = Vec3::min(lo, t);
    hi = Vec3::max(hi, t);
  }
  Vec3 ext = gpu.boundsMax - gpu.boundsMin;
  float pad = std::fmax(ext.x, std::fmax(ext.y, ext.z)) * 0.5f;
  it.center = model.transformPointAffine((lo + hi) * 0.5f);
  it.radius = ((hi - lo).magnitude() * 0.5f + pad) * maxAbs(s);
}

unsigned GlRenderer::texture(const std::string& path) {
  Impl& d = *impl_;
  if (path.empty()) return 0;
  // The entry is created before the file is read, and stays when reading fails. A bad path is thus
  // read and reported once, and later calls return 0, which surfaces treat as no texture.
  auto [it, fresh] = d.textures.try_emplace(path);
  if (!fresh) return it->second.id;
  Image img;
  std::string error;
  if (!readPng(path, img, error)) {
    log::error("Renderer: texture {}; drawn plain", error);
    it->second.failed = true;
    return 0;
  }
  glGenTextures(1, &it->second.id);
  glBindTexture(GL_TEXTURE_2D, it->second.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  // A new texture has to take the current limit here: applyMipLimit touches the loaded textures
  // only when the setting changes.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, d.mipLimit);
  glBindTexture(GL_TEXTURE_2D, 0);
  return it->second.id;
}

DebugLines& GlRenderer::lines() { return impl_->lines; }
const RenderStats& GlRenderer::stats() const { return impl_->stats; }

void GlRenderer::Impl::applyMipLimit() {
  // Raising the base level makes sampling start at a smaller image: with a limit of 2, a 1024
  // texture is sampled from its 256 level. No image data is reloaded, so lowering the limit
  // restores the detail at once.
  int want = std::clamp(settings.textureMipLimit, 0, 4);
  if (want == mipLimit) return;
  mipLimit = want;
  for (auto& [path, t] : textures) {
    if (!t.id) continue;
    glBindTexture(GL_TEXTURE_2D, t.id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, mipLimit);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

void GlRenderer::Impl::setLights() {
  // Directional lights first, then the point and spot lights nearest the eye.
  std::stable_sort(lights.begin(), lights.end(), [&](const RenderLight& a, const RenderLight& b) {
    bool da = a.kind == RenderLight::Kind::Directional, db = b.kind == RenderLight::Kind::Directional;
    if (da != db) return da;
    // Ranks by distance to the edge of the light's reach, not to its centre. A light 10 away with
    // range 8 scores 2 and comes before one 5 away with range 1, which scores 4. A negative score
    // means the eye is inside the range.
    return Vec3::distance(a.position, camera.position) - a.range < Vec3::distance(b.position, camera.position) - b.range;
  });
  // Cutting after the sort drops the least relevant lights. It must precede drawShadows and the
  // uniform upload, since shadow jobs store indices into this list and endFrame's arrays hold
  // kMaxLights entries.
  if (lights.size() > size_t(kMaxLights)) lights.resize(size_t(kMaxLights));
}

// Sets the per-item uniforms on prog, which must be the program in use, because glUniform calls
// act on the current one. The shadow pass passes withLook as false: depth needs only the model
// matrix and the skin.
void GlRenderer::Impl::bindSurface(const Item& it, ShaderProgram& prog, bool withLook) {
  glUniformMatrix4fv(prog.uniform("uModel"), 1, GL_FALSE, it.model.data());
  glUniform1i(prog.uniform("uSkinned"), it.skinStart >= 0 ? 1 : 0);
  if (it.skinStart >= 0)
    glUniformMatrix4fv(prog.uniform("uBones"), it.skinCount, GL_FALSE, bones[size_t(it.skinStart)].data());
  if (!withLook) return;
  const Surface& f = it.surface;
  // An unlit surface ignores its normal, so its normal map is not read.
  bool bumped = f.normalMap != 0 && settings.normalMaps && !f.unlit;
  // Box mapped surfaces derive tangents from the mapping's axes, as the mesh's own tangents follow
  // its uv.
  glUniform1i(prog.uniform("uTangentMode"), !bumped ? 0 : f.boxMapped ? 2 : 1);
  glUniformMatrix3fv(prog.uniform("uNormalMat"), 1, GL_FALSE, it.normal.data());
  glUniform3f(prog.uniform("uObjScale"), it.scale.x, it.scale.y, it.scale.z);
  glUniform4f(prog.uniform("uColor"), f.color.r, f.color.g, f.color.b, f.color.a);
  glUniform3f(prog.uniform("uEmission"), f.emission.r, f.emission.g, f.emission.b);
  glUniform1i(prog.uniform("uUnlit"), f.unlit ? 1 : 0);
  // Coordinates are needed when either map is in use. A normal map without an albedo texture still
  // needs a nonzero mode, since the shader samples nothing at mode 0.
  glUniform1i(prog.uniform("uTexMode"), f.texture == 0 && !bumped ? 0 : f.boxMapped ? 2 : 1);
  glUniform1i(prog.uniform("uAlbedoOn"), f.texture != 0 ? 1 : 0);
  glUniform1i(prog.uniform("uNormalOn"), bumped ? 1 : 0);
  glUniform1f(prog.uniform("uNormalScale"), f.normalScale);
  glUniform4f(prog.uniform("uTexST"), f.tiling[0], f.tiling[1], f.offset[0], f.offset[1]);
  float r = mathf::clamp(f.roughness, 0.0f, 1.0f);
  // Roughness 0 gives strength 0.44 and power 96, a tight bright highlight; 0.5 gives 0.24 and
  // 28.5; 1 gives 0.04 and 6, a faint wide one.
  glUniform2f(prog.uniform("uSpecular"), 0.04f + (1 - r) * 0.4f, 6 + (1 - r) * (1 - r) * 90);
  glUniform1i(prog.uniform("uReceive"), f.receiveShadows ? 1 : 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, f.texture);
  if (bumped) {
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_2D, f.normalMap);
    // Unit 0 is made active again so that later texture binds do not replace the normal map's
    // unit.
    glActiveTexture(GL_TEXTURE0);
  }
}

// Draws in the given order and expects the surface program in use with its per-frame uniforms set.
// Vertex array and culling state change only when the mesh does, which is why endFrame groups the
// opaque items by mesh.
void GlRenderer::Impl::drawItems(std::vector<Item*>& list) {
  const GpuMesh* bound = nullptr;
  for (Item* it : list) {
    if (it->mesh != bound) {
      glBindVertexArray(it->mesh->vao);
      if (it->mesh->doubleSided) glDisable(GL_CULL_FACE);
      else glEnable(GL_CULL_FACE);
      bound = it->mesh;
    }
    bindSurface(*it, surface, true);
    glDrawElements(GL_TRIANGLES, it->mesh->indexCount, GL_UNSIGNED_INT, nullptr);
    stats.drawCalls++;
    stats.triangles += it->mesh->indexCount / 3;
  }
}

void GlRenderer::Impl::drawShadows() {
  // Cleared before the early return, so with shadows off endFrame finds no jobs and sends -1 for
  // all slots.
  jobs.clear();
  const ShadowSettings& s = settings.shadows;
  if (!s.enabled) return;
  // The sun: the first directional light that casts.
  for (size_t i = 0; i < lights.size(); ++i) {
    const RenderLight& l = lights[i];
    if (l.kind != RenderLight::Kind::Directional || !castsShadow(s, l.shadows)) continue;
    ShadowJob j;
    j.light = int(i);
    j.size = s.sunResolution;
    float texel = 0;
    Vec3 dir = l.direction.normalized();
    // The same fallback for a zero direction as in endFrame's light upload; the two must agree, or
    // the shadow would not line up with the shading.
    if (dir == Vec3::zero()) dir = Vec3::down();
    j.viewProj = sunMatrix(camera, dir, s.distance, j.size, texel);
    j.strength = mathf::clamp(l.shadowStrength, 0.0f, 1.0f);
    j.soft = softShadow(s, l.shadows);
    // The shading position is pushed along the normal by one and a half texels, so the offset
    // grows as the map gets coarser: texels of 0.023 give about 0.035. Without it surfaces would
    // shadow themselves in stripes.
    j.normalOffset = texel * 1.5f;
    jobs.push_back(j);
    break;
  }
  if (jobs.empty()) jobs.push_back({});  // slot 0 stays the sun's
  // Spots, nearest the eye first (the lights are sorted that way).
  int spots = 0;
  for (size_t i = 0; i < lights.size() && spots < s.maxSpotShadows; ++i) {
    const RenderLight& l = lights[i];
    if (l.kind != RenderLight::Kind::Spot || !castsShadow(s, l.shadows)) continue;
    ShadowJob j;
    j.light = int(i);
    j.size = s.spotResolution;
    j.viewProj = spotMatrix(l);
    j.strength = mathf::clamp(l.shadowStrength, 0.0f, 1.0f);
    j.soft = softShadow(s, l.shadows);
    j.normalOffset = 0.03f;
    jobs.push_back(j);
    ++spots;
  }

  depthShader.use();
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth slightly away from the light, with more for slanted faces, so that a
  // caster does not fail the comparison against its own depth.
  glPolygonOffset(1.5f, 3.0f);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  for (size_t k = 0; k < jobs.size(); ++k) {
    ShadowJob& j = jobs[k];
    if (j.light < 0) continue;
    ShadowMap& map = shadowMaps[k];
    map.ensure(j.size);
    if (!map.fbo) {
      // An unusable map frees its slot: endFrame then sends light index -1 and the shader treats
      // that light as unshadowed.
      j.light = -1;
      continue;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, map.fbo);
    glViewport(0, 0, map.size, map.size);
    glClear(GL_DEPTH_BUFFER_BIT);
    glUniformMatrix4fv(depthShader.uniform("uViewProj"), 1, GL_FALSE, j.viewProj.data());
    // Casters are culled against the light's volume, not the camera's, so an object off screen can
    // still throw its shadow into view.
    Frustum f = Frustum::of(j.viewProj);
    const GpuMesh* bound = nullptr;
    for (const Item& it : items) {
      // A shadow map cannot store partial cover, so an item either casts fully or not at all, with
      // the limit at half opacity.
      if (!it.surface.castShadows || it.surface.unlit || it.surface.color.a < 0.5f) continue;
      if (!f.sees(it.center, it.radius)) continue;
      if (it.mesh != bound) {
        glBindVertexArray(it.mesh->vao);
        if (it.mesh->doubleSided) glDisable(GL_CULL_FACE);
        else glEnable(GL_CULL_FACE);
        bound = it.mesh;
      }
      bindSurface(it, depthShader, false);
      glDrawElements(GL_TRIANGLES, it.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
      stats.shadowDraws++;
    }
    stats.shadowMaps++;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void GlRenderer::Impl::drawSky() {
  if (!settings.sky) return;
  skyShader.use();
  // Turns screen positions back into world positions for the view ray, using the same matrix the
  // surfaces are drawn with, so the sky lines up with the scene.
  Mat4 inv = viewProj.inverse();
  glUniformMatrix4fv(skyShader.uniform("uInvViewProj"), 1, GL_FALSE, inv.data());
  glUniform3f(skyShader.uniform("uEye"), camera.position.x, camera.position.y, camera.position.z);
  auto set = [&](const char* n, const Color4& c) { glUniform3f(skyShader.uniform(n), c.r, c.g, c.b); };
  set("uZenith", settings.skyZenith);
  set("uHorizon", settings.skyHorizon);
  set("uGround", settings.skyGround);
  // The disc follows the first directional light in the list, whether or not it casts shadows. The
  // light's direction points away from the sun, hence the minus sign.
  Vec3 sun;
  Color4 sunColor = Color4::black();
  for (const RenderLight& l : lights)
    if (l.kind == RenderLight::Kind::Directional) {
      sun = -l.direction.normalized();
      float k = std::fmin(std::fmax(l.intensity, 0.0f), 1.5f);
      sunColor = Color4(l.color.r * k, l.color.g * k, l.color.b * k, 1);
      break;
    }
  // A zero direction tells the shader to leave out both the disc and the glow.
  if (settings.sunSize <= 0) sun = Vec3::zero();
  glUniform3f(skyShader.uniform("uSunDir"), sun.x, sun.y, sun.z);
  set("uSunColor", sunColor);
  glUniform1f(skyShader.uniform("uSunCos"), std::cos(mathf::clamp(settings.sunSize, 0.01f, 45.0f) * mathf::kDeg2Rad));
  // The sky's depth equals the cleared value, so the usual LESS test would reject it everywhere.
  // With LEQUAL it passes just where no surface has written depth. The state is put back below for
  // the passes that follow.
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  stats.drawCalls++;
}

void GlRenderer::drawBillboards(std::span<const Billboard> boards, bool additive) {
  auto& list = additive ? impl_->addBoards : impl_->blendBoards;
  list.insert(list.end(), boards.begin(), boards.end());
}

void GlRenderer::Impl::uploadBoards(const std::vector<Billboard>& boards) {
  // The camera's own axes span the quads, so they face the view plane rather than the eye point.
  Vec3 right = camera.rotation * Vec3::right(), up = camera.rotation * Vec3::up();
  boardVerts.clear();
  boardVerts.reserve(boards.size() * 6);
  static const float kCorner[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
  for (const Billboard& b : boards) {
    // size is the full edge length; the corner factors below run from -1 to 1, so each axis vector
    // has half of it.
    float c = std::cos(b.spin), s = std::sin(b.spin), h = b.size * 0.5f;
    // The quad turns with the spin; the shader's rim pattern turns with it.
    Vec3 rx = (right * c + up * s) * h, ry = (up * c - right * s) * h;
    for (const auto& k : kCorner) {
      Vec3 p = b.position + rx * (k[0] * 2 - 1) + ry * (k[1] * 2 - 1);
      boardVerts.push_back({{p.x, p.y, p.z}, {k[0], k[1], b.spin}, {b.color.r, b.color.g, b.color.b, b.color.a}});
    }
  }
  size_t bytes = boardVerts.size() * sizeof(BoardVertex);
  glBindBuffer(GL_ARRAY_BUFFER, boardVbo);
  // Storage doubles past the need so that a slowly growing count does not reallocate each frame:
  // 100 billboards take 24000 bytes and reserve 48000.
  if (bytes > boardCapacity) {
    boardCapacity = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(boardCapacity), nullptr, GL_STREAM_DRAW);
  }
  // Each upload starts at offset 0 and replaces the previous list, so drawBoards must draw one
  // list before uploading the next.
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), boardVerts.data());
}

void GlRenderer::Impl::drawBoards() {
  stats.billboards = int(blendBoards.size() + addBoards.size());
  if (blendBoards.empty() && addBoards.empty()) return;
  Vec3 eye = camera.position;
  // Alpha blending depends on order, so the farthest are drawn first. The additive list is left
  // unsorted because a sum does not depend on order.
  std::sort(blendBoards.begin(), blendBoards.end(), [eye](const Billboard& a, const Billboard& b) {
    return (a.position - eye).sqrMagnitude() > (b.position - eye).sqrMagnitude();
  });
  boardShader.use();
  glUniformMatrix4fv(boardShader.uniform("uViewProj"), 1, GL_FALSE, viewProj.data());
  glBindVertexArray(boardVao);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Billboards are still tested against the scene's depth, but do not write theirs, so overlapping
  // quads do not cut holes in one another.
  glDepthMask(GL_FALSE);
  if (!blendBoards.empty()) {
    uploadBoards(blendBoards);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(boardVerts.size()));
    stats.drawCalls++;
  }
  if (!addBoards.empty()) {
    uploadBoards(addBoards);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(boardVerts.size()));
    stats.drawCalls++;
  }
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  blendBoards.clear();
  addBoards.clear();
}

void GlRenderer::Impl::drawLines() {
  const auto& v = lines.vertices();
  // Each line is two consecutive vertices.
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
  // The first pass draws only the parts behind something. The constant blend alpha mixes in 25% of
  // the line colour whatever the vertex alpha is; the second pass, with LEQUAL, draws the visible
  // parts at their own alpha.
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

// Binds the offscreen image when the render scale asks for one; false:
// drawing goes straight to the window.
bool GlRenderer::Impl::prepareScale() {
  // The clamp stops tiny scales; from 0.999 up the offscreen image would match the window, so it
  // is skipped. A 1280x720 window at 0.5 renders at 640x360, and neither side drops below 1 pixel.
  float scale = mathf::clamp(settings.renderScale, 0.1f, 1.0f);
  if (scale >= 0.999f) return false;
  int w = std::max(1, int(float(width) * scale)), h = std::max(1, int(float(height) * scale));
  // Storage is remade only when the size changes. The GL names are created once and reused, and
  // remain if the scale returns to 1.
  if (!sceneFbo || w != sceneW || h != sceneH) {
    if (!sceneFbo) {
      glGenFramebuffers(1, &sceneFbo);
      glGenRenderbuffers(1, &sceneColor);
      glGenRenderbuffers(1, &sceneDepth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    sceneW = w;
    sceneH = h;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
  glViewport(0, 0, w, h);
  return true;
}

// Draws all that was queued since beginFrame: shadow maps first, since surfaces sample them, then
// opaque items, sky, transparent items, billboards and lines. Blended passes come after the sky so
// that they mix with it, and each pass restores the depth and blend state the next one expects.
void GlRenderer::endFrame() {
  Impl& d = *impl_;
  if (!d.ready) return;
  d.applyMipLimit();
  int allLights = int(d.lights.size());
  d.setLights();
  d.stats.lights = int(d.lights.size());
  d.stats.droppedLights = allLights - d.stats.lights;

  glFrontFace(GL_CW);  // see Mat4.h: the world is left-handed
  glCullFace(GL_BACK);
  glEnable(GL_DEPTH_TEST);
  // A scissor box left on by other drawing would clip the clears and the final blit.
  glDisable(GL_SCISSOR_TEST);
  d.drawShadows();

  bool scaled = d.prepareScale();
  if (!scaled) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, d.width, d.height);
  }
  const Color4& cc = d.settings.clearColor;
  glClearColor(cc.r, cc.g, cc.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDepthFunc(GL_LESS);
  // glClear also obeys the depth mask, so any pass that turns it off must turn it on again before
  // the next frame's clear.
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);

  d.surface.use();
  glUniformMatrix4fv(d.surface.uniform("uViewProj"), 1, GL_FALSE, d.viewProj.data());
  glUniform3f(d.surface.uniform("uEye"), d.camera.position.x, d.camera.position.y, d.camera.position.z);
  const FrameSettings& s = d.settings;
  glUniform3f(d.surface.uniform("uAmbientSky"), s.ambientSky.r, s.ambientSky.g, s.ambientSky.b);
  glUniform3f(d.surface.uniform("uAmbientGround"), s.ambientGround.r, s.ambientGround.g, s.ambientGround.b);
  glUniform1i(d.surface.uniform("uFogOn"), s.fog ? 1 : 0);
  glUniform3f(d.surface.uniform("uFogColor"), s.fogColor.r, s.fogColor.g, s.fogColor.b);
  glUniform2f(d.surface.uniform("uFogRange"), s.fogStart, s.fogEnd);
  {
    int n = int(d.lights.size());
    // These arrays fit because setLights has already cut the list to kMaxLights.
    int kinds[kMaxLights];
    float pos[kMaxLights * 3], dir[kMaxLights * 3], col[kMaxLights * 3], range[kMaxLights], cone[kMaxLights * 2];
    for (int i = 0; i < n; ++i) {
      const RenderLight& l = d.lights[size_t(i)];
      // The enum's values go straight to the shader, which takes 0 as directional and 2 as spot
      // and handles others as point lights. Reordering RenderLight::Kind would break it.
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
      // Outer cosine first, then inner, the rising order smoothstep needs. A 60 degree spot sends
      // cos 30 = 0.866 and cos 24 = 0.914: no light beyond 30 degrees off the axis, full light
      // within 24.
      cone[i * 2 + 0] = std::cos(half);
      cone[i * 2 + 1] = std::cos(half * 0.8f);  // a soft edge over the outer fifth
    }
    glUniform1i(d.surface.uniform("uLightCount"), n);
    if (n > 0) {
      glUniform1iv(d.surface.uniform("uLightKind"), n, kinds);
      glUniform3fv(d.surface.uniform("uLightPos"), n, pos);
      glUniform3fv(d.surface.uniform("uLightDir"), n, dir);
      glUniform3fv(d.surface.uniform("uLightColor"), n, col);
      glUniform1fv(d.surface.uniform("uLightRange"), n, range);
      glUniform2fv(d.surface.uniform("uLightCone"), n, cone);
    }
  }
  {
    // Slots without a job keep light index -1, which makes the shader skip their maps.
    int slot[3] = {-1, -1, -1};
    float prm[12] = {};
    Mat4 mats[3];
    for (size_t k = 0; k < d.jobs.size() && k < 3; ++k) {
      const ShadowJob& j = d.jobs[k];
      if (j.light < 0) continue;
      slot[k] = j.light;
      prm[k * 4 + 0] = j.strength;
      prm[k * 4 + 1] = j.soft ? 1.0f : 0.0f;
      prm[k * 4 + 2] = 1.0f / float(std::max(j.size, 1));
      prm[k * 4 + 3] = j.normalOffset;
      mats[k] = j.viewProj;
      // Slot k samples texture unit 1 + k, as assigned in init.
      glActiveTexture(GLenum(GL_TEXTURE1 + k));
      glBindTexture(GL_TEXTURE_2D, d.shadowMaps[k].depth);
    }
    glUniform1iv(d.surface.uniform("uShadowLight"), 3, slot);
    glUniform4fv(d.surface.uniform("uShadowParam"), 3, prm);
    // Uploads all three matrices from the first one's address, which relies on Mat4 being sixteen
    // floats with no padding.
    glUniformMatrix4fv(d.surface.uniform("uShadowMat"), 3, GL_FALSE, mats[0].data());
  }

  Frustum view = Frustum::of(d.viewProj);
  std::vector<Item*> opaque, transparent;
  for (auto& it : d.items) {
    if (!it.surface.visible) continue;
    if (!view.sees(it.center, it.radius)) {
      // Counts visible items outside the camera's volume; they may already have cast shadows
      // above.
      d.stats.culled++;
      continue;
    }
    (it.surface.color.a < 0.999f ? transparent : opaque).push_back(&it);
  }
  std::sort(opaque.begin(), opaque.end(), [](const Item* a, const Item* b) {
    // Grouping by mesh saves vertex array switches. Within a group, near items go first so that
    // the depth test can reject hidden pixels before they are shaded.
    if (a->mesh != b->mesh) return a->mesh < b->mesh;
    return a->distance < b->distance;
  });
  // Farthest first, as blending requires, at the price of more mesh switches.
  std::sort(transparent.begin(), transparent.end(), [](const Item* a, const Item* b) { return a->distance > b->distance; });
  d.drawItems(opaque);
  d.drawSky();
  if (!transparent.empty()) {
    // drawSky has switched programs, so the surface one is selected again. The per-frame uniforms
    // set earlier are kept by the program and need no second upload.
    d.surface.use();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    d.drawItems(transparent);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glEnable(GL_CULL_FACE);
  d.drawBoards();
  d.drawLines();
  glBindVertexArray(0);
  glUseProgram(0);
  // Counts down so that unit 0 is the active one at the end, where texture() and applyMipLimit
  // then bind.
  for (int k = 4; k >= 0; --k) {
    glActiveTexture(GLenum(GL_TEXTURE0 + k));
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  if (scaled) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, d.sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Stretches the smaller image over the window. Only colour is copied, because GL does not
    // allow linear filtering in a blit that includes depth.
    glBlitFramebuffer(0, 0, d.sceneW, d.sceneH, 0, 0, d.width, d.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  glViewport(0, 0, d.width, d.height);
  // Meshes not drawn for a while (their owner gone) give their memory back.
  if (++d.frames % 300 == 0) d.meshes.sweep();
}

bool GlRenderer::worldToScreen(Vec3 world, float& x, float& y) const {
  const Impl& d = *impl_;
  Vec3 local = d.camera.rotation.inverse() * (world - d.camera.position);
  // A point behind the eye would project to a mirrored position, so it is refused and x and y are
  // left untouched. A point in front but off screen still returns true, with coordinates outside
  // the window.
  if (local.z <= 1e-4f) return false;
  Vec3 ndc = d.viewProj.transformPoint(world);
  x = (ndc.x * 0.5f + 0.5f) * float(d.width);
  // Flipped because normalised coordinates grow upwards while y here counts down from the top
  // edge: in a 720 pixel high window, ndc y = 0.5 becomes 180.
  y = (1 - (ndc.y * 0.5f + 0.5f)) * float(d.height);
  return true;
}

}  // namespace eng::gl
