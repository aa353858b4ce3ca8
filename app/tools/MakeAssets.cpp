// The asset maker: writes the game's placeholder art into the build tree at
// build time, so no binary lives in the repository. Real art replaces any
// of it by a file of the same name in the content folder.
//
//   models/<humanoid variant>.gltf   a low-poly humanoid on the shared
//                                    skeleton, with its clips and a light LOD
//   models/<weapon>.gltf             weapons from primitives
//   textures/<name>.png              tiling textures from noise
//   textures/<name>_normal.png       their normal maps, from the same noise's relief
//
//   make_assets OUTPUT_DIR
//
// Sections: [meshes] shape builders, [humanoid] skeleton, body, variants,
// [clips] the poses of each clip, [weapons], [textures], [main].
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/animation/GltfModel.h"
#include "platform/animation/ModelAsset.h"
#include "platform/core/Random.h"
#include "platform/math/Mathf.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace fs = std::filesystem;
using namespace eng;

namespace {

constexpr float kPi = 3.14159265358979f;

// ---- [meshes] ---------------------------------------------------------------------

struct Builder {
  // Shape calls append here without clearing, so one builder can gather all the parts of one
  // material. addBody and weapon move the mesh out once the last shape is in.
  ModelMesh mesh;
  // Bone weights of the next vertices: up to two bones.
  int boneA = 0, boneB = 0;

  // Appends a vertex bound to the current boneA and boneB and returns its index for tri and quad.
  // wB is boneB's share and boneA gets the rest, so the weights sum to 1. The normal may have any
  // length but zero, and bone numbers must fit in 8 bits.
  uint32_t vertex(Vec3 p, Vec3 n, float u, float v, float wB = 0) {
    ModelVertex mv;
    mv.position = p;
    mv.normal = n.normalized();
    mv.uv[0] = u;
    mv.uv[1] = v;
    mv.joints[0] = uint8_t(boneA);
    mv.joints[1] = uint8_t(boneB);
    mv.weights[0] = 1 - wB;
    mv.weights[1] = wB;
    mesh.vertices.push_back(mv);
    return uint32_t(mesh.vertices.size() - 1);
  }
  // Wound so that the face normal points along the vertices' normals.
  void tri(uint32_t a, uint32_t b, uint32_t c) {
    const auto& va = mesh.vertices[a];
    const auto& vb = mesh.vertices[b];
    const auto& vc = mesh.vertices[c];
    // The corner order given by the caller does not matter. For corners (0,0,0), (1,0,0), (0,1,0)
    // the cross product is (0,0,1); if the vertex normals point to -z, the dot product is negative
    // and two corners swap. This needs the vertex normals to be right beforehand.
    Vec3 n = Vec3::cross(vb.position - va.position, vc.position - va.position);
    Vec3 want = va.normal + vb.normal + vc.normal;
    if (Vec3::dot(n, want) < 0) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
  }
  // The corners must run around the outline, since the quad is split along a to c. Each half
  // settles its own winding in tri.
  void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    tri(a, b, c);
    tri(a, c, d);
  }

  // A tube from a to b with elliptical ends (radii across x and z of the
  // tube's frame), capped. Vertices near `a` blend with `parentBone` so the
  // joint bends smoothly.
  void tube(Vec3 a, Vec3 b, Vec2 ra, Vec2 rb, int segments, int rings, int bone, int parentBone, float blend = 0.25f) {
    // The ends must differ, because the direction comes from their difference, and `rings` must be
    // at least 1, because it divides below.
    Vec3 axis = (b - a).normalized();
    Vec3 side = std::fabs(axis.y) > 0.9f ? Vec3::right() : Vec3::up();
    Vec3 ux = Vec3::cross(side, axis).normalized();
    // For a near-vertical tube the frame is pinned to the world axes, so a radius pair reads as
    // half width, then half depth: {0.16, 0.11} on the torso is wide across x and shallow along z.
    // Otherwise the frame follows from the world's up.
    if (std::fabs(axis.y) > 0.9f) ux = Vec3::right();
    Vec3 uz = Vec3::cross(ux, axis).normalized();
    if (std::fabs(axis.y) > 0.9f) uz = Vec3::forward();
    boneA = bone;
    boneB = parentBone;
    std::vector<std::vector<uint32_t>> ring(size_t(rings + 1));
    for (int r = 0; r <= rings; ++r) {
      float s = float(r) / float(rings);
      Vec3 c = Vec3::lerpUnclamped(a, b, s);
      // Radii run linearly between the ends; the rounding factor below then pulls in the ends
      // themselves. At s = 0 it is 0.55, and from about s = 0.056 it is 1, so with 5 rings (s =
      // 0.2 next) only the two end rings shrink.
      float rx = ra.x + (rb.x - ra.x) * s, rz = ra.y + (rb.y - ra.y) * s;
      // Rounded ends: the radius shrinks over the last bit of each end.
      float round = std::min(1.0f, std::min(s, 1 - s) * 8 + 0.55f);
      // The parent's share is half at `a` and fades to nothing at s = blend. With blend 0.25 and 5
      // rings, s = 0 gives 0.5, s = 0.2 gives 0.1 and the rest 0. Passing the same bone twice
      // turns blending off.
      float wB = parentBone != bone && s < blend ? 0.5f * (1 - s / blend) : 0.0f;
      // The last column repeats the first one's position with u = 1, so the texture does not run
      // backwards across the seam.
      for (int k = 0; k <= segments; ++k) {
        float ang = 2 * kPi * float(k) / float(segments);
        Vec3 dir = ux * std::cos(ang) * rx + uz * std::sin(ang) * rz;
        // An ellipse's normal leans towards its flatter side, which dividing by the radii gives;
        // the 1e-3 floor keeps a zero radius from dividing by zero.
        Vec3 nrm = ux * (std::cos(ang) / std::max(rx, 1e-3f)) + uz * (std::sin(ang) / std::max(rz, 1e-3f));
        ring[size_t(r)].push_back(vertex(c + dir * round, nrm, float(k) / float(segments), s, wB));
      }
    }
    for (int r = 0; r < rings; ++r)
      for (int k = 0; k < segments; ++k)
        quad(ring[size_t(r)][size_t(k)], ring[size_t(r)][size_t(k + 1)], ring[size_t(r + 1)][size_t(k + 1)],
             ring[size_t(r + 1)][size_t(k)]);
    // Caps.
    float wA = parentBone != bone ? 0.5f : 0.0f;
    // The centre at `a` takes the same half share of the parent as the ring around it, so the cap
    // moves with its rim when the joint bends.
    uint32_t ca = vertex(a, -axis, 0.5f, 0, wA), cb = vertex(b, axis, 0.5f, 1, 0);
    for (int k = 0; k < segments; ++k) {
      // The rim normals lie across the axis, so it is the centre's normal, along the axis, that
      // tells tri which way the cap faces. That is why the centres are created with it already
      // set.
      tri(ca, ring[0][size_t(k + 1)], ring[0][size_t(k)]);
      tri(cb, ring[size_t(rings)][size_t(k)], ring[size_t(rings)][size_t(k + 1)]);
    }
    // The caps face out along the axis.
    mesh.vertices[ca].normal = -axis;
    mesh.vertices[cb].normal = axis;
  }

  // Rows run from the top pole down. yMin, in units of the vertical radius, flattens the lower
  // rows onto one height and leaves the shell open there; -1 keeps the whole shape. The radii must
  // not be zero, since the normals divide by them.
  void ellipsoid(Vec3 c, Vec3 r, int segments, int rings, int bone, float yMin = -1) {
    boneA = boneB = bone;
    std::vector<std::vector<uint32_t>> rows;
    for (int i = 0; i <= rings; ++i) {
      float v = float(i) / float(rings);
      float phi = kPi * v;  // 0 top .. pi bottom
      float y = std::cos(phi);
      // With 7 rings and yMin 0.05, rows 0 to 3 have cosines from 1 down to about 0.22 and stay,
      // while rows 4 to 7 are negative and collapse onto the rim at 0.05. The bands between
      // collapsed rows have no area.
      if (y < yMin) y = yMin;
      // Rounding can push y a hair beyond 1, and the max keeps the square root's argument from
      // going negative.
      float s = std::sqrt(std::max(0.0f, 1 - y * y));
      std::vector<uint32_t> row;
      for (int k = 0; k <= segments; ++k) {
        float ang = 2 * kPi * float(k) / float(segments);
        Vec3 unit{std::cos(ang) * s, y, std::sin(ang) * s};
        Vec3 p{c.x + unit.x * r.x, c.y + unit.y * r.y, c.z + unit.z * r.z};
        Vec3 n{unit.x / r.x, unit.y / r.y, unit.z / r.z};
        row.push_back(vertex(p, n, float(k) / float(segments), v));
      }
      rows.push_back(row);
    }
    for (int i = 0; i < rings; ++i)
      for (int k = 0; k < segments; ++k)
        quad(rows[size_t(i)][size_t(k)], rows[size_t(i)][size_t(k + 1)], rows[size_t(i + 1)][size_t(k + 1)],
             rows[size_t(i + 1)][size_t(k)]);
  }

  // Each face gets four vertices of its own, because shared corners could not hold the three
  // different normals of hard edges. `half` holds half sizes, and `rot` turns the box about its
  // centre `c`.
  void box(Vec3 c, Vec3 half, int bone, Quat rot = Quat::identity()) {
    boneA = boneB = bone;
    const Vec3 axes[3] = {Vec3::right(), Vec3::up(), Vec3::forward()};
    for (int f = 0; f < 6; ++f) {
      // Pairs of faces share an axis, with the odd one facing backwards: f = 3 picks the up axis
      // with sign -1, and u and v are then forward and right.
      Vec3 n = axes[f / 2] * (f % 2 ? -1.0f : 1.0f);
      Vec3 u = axes[(f / 2 + 1) % 3], v = axes[(f / 2 + 2) % 3];
      Vec3 hn{n.x * half.x, n.y * half.y, n.z * half.z};
      Vec3 hu{u.x * half.x, u.y * half.y, u.z * half.z};
      Vec3 hv{v.x * half.x, v.y * half.y, v.z * half.z};
      // Texture coordinates equal the face's size in model units, so the texture keeps one scale
      // on large and small boxes.
      float su = (hu.magnitude() * 2), sv = (hv.magnitude() * 2);
      uint32_t a = vertex(c + rot * (hn - hu - hv), rot * n, 0, 0);
      uint32_t b = vertex(c + rot * (hn + hu - hv), rot * n, su, 0);
      uint32_t d = vertex(c + rot * (hn + hu + hv), rot * n, su, sv);
      uint32_t e = vertex(c + rot * (hn - hu + hv), rot * n, 0, sv);
      quad(a, b, d, e);
    }
  }

  // A cylinder along an axis (for weapons): from a to b, radius r.
  void cylinder(Vec3 a, Vec3 b, float r, int segments, int bone) { tube(a, b, {r, r}, {r, r}, segments, 1, bone, bone); }
};

// Must run after the last shape is added and before the mesh is moved out. The bounds cover the
// vertices as built, not as a clip later poses them.
void finish(ModelMesh& m) {
  if (m.vertices.empty()) return;
  // Starting from a real vertex keeps the origin out of the bounds of a part that does not contain
  // it.
  m.boundsMin = m.boundsMax = m.vertices[0].position;
  for (auto& v : m.vertices) {
    m.boundsMin = Vec3::min(m.boundsMin, v.position);
    m.boundsMax = Vec3::max(m.boundsMax, v.position);
  }
}

// ---- [humanoid] -------------------------------------------------------------------

enum Bone {
  // The order is shared by kBoneNames, kParents and kOffsets, and the numbers go into vertex
  // joints and clip channels, so a bone added or moved here must be added or moved in all three
  // tables. Parents come before their children.
  Hips, Spine, Chest, Neck, Head, ShoulderL, UpperArmL, LowerArmL, HandL, ShoulderR, UpperArmR, LowerArmR, HandR,
  UpperLegL, LowerLegL, FootL, UpperLegR, LowerLegR, FootR, BoneCount
};
const char* kBoneNames[BoneCount] = {"Hips",       "Spine",      "Chest",      "Neck",       "Head",
                                     "Shoulder_L", "UpperArm_L", "LowerArm_L", "Hand_L",     "Shoulder_R",
                                     "UpperArm_R", "LowerArm_R", "Hand_R",     "UpperLeg_L", "LowerLeg_L",
                                     "Foot_L",     "UpperLeg_R", "LowerLeg_R", "Foot_R"};
// The -1 marks the root, and restWorld stops climbing on it.
const int kParents[BoneCount] = {-1, Hips, Spine, Chest, Neck, Chest, ShoulderL, UpperArmL, LowerArmL, Chest,
                                 ShoulderR, UpperArmR, LowerArmR, Hips, UpperLegL, LowerLegL, Hips, UpperLegR,
                                 LowerLegR};
// Local offsets from the parent (the character faces +z, its left is -x).
const Vec3 kOffsets[BoneCount] = {
    {0, 1.0f, 0},      {0, 0.10f, 0},     {0, 0.20f, 0},     {0, 0.22f, 0},     {0, 0.08f, 0},
    {-0.05f, 0.15f, 0}, {-0.14f, 0, 0},    {0, -0.28f, 0},    {0, -0.25f, 0},    {0.05f, 0.15f, 0},
    {0.14f, 0, 0},     {0, -0.28f, 0},    {0, -0.25f, 0},    {-0.10f, -0.06f, 0}, {0, -0.43f, 0},
    {0, -0.42f, 0},    {0.10f, -0.06f, 0}, {0, -0.43f, 0},    {0, -0.42f, 0}};

// Adds the offsets up the parent chain, which is enough because the rest pose has no rotations.
// The head comes out at 1.0 + 0.10 + 0.20 + 0.22 + 0.08 = 1.60 high, a foot joint at 1.0 - 0.06 -
// 0.43 - 0.42 = 0.09.
Vec3 restWorld(int b) {
  Vec3 p;
  for (int i = b; i >= 0; i = kParents[i]) p += kOffsets[i];
  return p;
}

// What sets one character apart: the name becomes the model's name and its file name, the colours
// fill the materials, and the flags add shapes to the gear mesh. Skeleton, proportions and clips
// are the same for each look.
struct Look {
  std::string name;
  Color4 skin, shirt, pants, boots, gear;
  bool helmet = false, cap = false, vest = false;
};

void addSkeleton(ModelAsset& m) {
  for (int b = 0; b < BoneCount; ++b) {
    ModelBone bone;
    bone.name = kBoneNames[b];
    bone.parent = kParents[b];
    bone.rest.position = kOffsets[b];
    Vec3 w = restWorld(b);
    // Moves a vertex from model space into the bone's own space. A plain shift is its full
    // inverse, since the bones rest unrotated; a rest rotation would have to be undone here as
    // well.
    bone.inverseBind = Mat4::trs(-w, Quat::identity(), Vec3::one());
    m.bones.push_back(bone);
  }
}

// One mesh per material, at a detail level (0 full, 1 light).
void addBody(ModelAsset& m, const Look& look, int lod) {
  // Small tubes use seg / 2 + 2 sides, which is 8 at full detail and 5 at light.
  int seg = lod == 0 ? 12 : 6, rings = lod == 0 ? 5 : 2, headSeg = lod == 0 ? 16 : 8, headRings = lod == 0 ? 12 : 6;
  std::string suffix = lod ? "_LOD1" : "";
  auto W = [](int b) { return restWorld(b); };
  // One builder for each material; what goes into the same builder ends up in the same mesh.
  Builder skin, shirt, pants, boots, gear, dark;
  // Torso.
  shirt.tube(W(Hips) + Vec3(0, 0.02f, 0), W(Spine) + Vec3(0, 0.05f, 0), {0.16f, 0.11f}, {0.15f, 0.10f}, seg, rings,
             Spine, Hips, 0.6f);
  // Starts 0.01 below the top of the tube under it, so the two shirt pieces overlap and no gap
  // opens when the spine bends.
  shirt.tube(W(Spine) + Vec3(0, 0.04f, 0), W(Neck) - Vec3(0, 0.01f, 0), {0.15f, 0.10f}, {0.19f, 0.115f}, seg, rings,
             Chest, Spine, 0.35f);
  // Slightly wider than the shirt at the hips (0.17 against 0.16) and reaching above its lower
  // edge, so the waist covers the end of the shirt.
  pants.tube(W(Hips) - Vec3(0, 0.10f, 0), W(Hips) + Vec3(0, 0.06f, 0), {0.17f, 0.11f}, {0.165f, 0.11f}, seg, 2, Hips,
             Hips);
  skin.tube(W(Neck) - Vec3(0, 0.02f, 0), W(Head) + Vec3(0, 0.02f, 0), {0.05f, 0.05f}, {0.045f, 0.045f}, seg / 2 + 2,
            2, Neck, Chest, 0.4f);
  skin.ellipsoid(W(Head) + Vec3(0, 0.11f, 0.01f), {0.095f, 0.12f, 0.105f}, headSeg, headRings, Head);
  // The eyes' band, so a face reads at a distance.
  dark.box(W(Head) + Vec3(0, 0.125f, 0.095f), {0.065f, 0.014f, 0.012f}, Head);
  for (int s = 0; s < 2; ++s) {
    int sh = s ? ShoulderR : ShoulderL, ua = s ? UpperArmR : UpperArmL, la = s ? LowerArmR : LowerArmL,
        hd = s ? HandR : HandL, ul = s ? UpperLegR : UpperLegL, ll = s ? LowerLegR : LowerLegL, ft = s ? FootR : FootL;
    // This tube lies sideways, so its radii are depth first and then height, unlike those of the
    // upright limbs.
    shirt.tube(W(sh) + Vec3(0, 0.0f, 0), W(ua), {0.06f, 0.06f}, {0.065f, 0.06f}, seg / 2 + 2, 2, sh, Chest, 0.5f);
    // Along a limb, each tube begins at a joint and blends there with the bone above, which rounds
    // the bend of shoulder, elbow, hip and knee.
    shirt.tube(W(ua), W(la), {0.06f, 0.06f}, {0.05f, 0.05f}, seg, rings, ua, sh);
    skin.tube(W(la), W(hd), {0.048f, 0.048f}, {0.038f, 0.035f}, seg, rings, la, ua);
    // Centred half its height below the wrist, so the top face sits on the joint and the hand
    // swings from there.
    skin.box(W(hd) - Vec3(0, 0.055f, 0), {0.03f, 0.055f, 0.045f}, hd);
    pants.tube(W(ul), W(ll), {0.085f, 0.085f}, {0.06f, 0.06f}, seg, rings, ul, Hips, 0.3f);
    pants.tube(W(ll), W(ft), {0.06f, 0.06f}, {0.045f, 0.045f}, seg, rings, ll, ul);
    // The foot joint is 0.09 high; 0.04 lower with a half height of 0.05 puts the sole at 0. The
    // forward shift makes the toe reach 0.17 ahead and the heel 0.07 behind.
    boots.box(W(ft) + Vec3(0, -0.04f, 0.05f), {0.05f, 0.05f, 0.12f}, ft);
  }
  // Its radii exceed the shirt's all the way up, or the shirt would show through the vest.
  if (look.vest) gear.tube(W(Spine) + Vec3(0, 0.06f, 0), W(Neck) - Vec3(0, 0.06f, 0), {0.17f, 0.125f}, {0.2f, 0.13f},
                           seg, 2, Chest, Spine, 0.3f);
  if (look.helmet) {
    // The rim ends 0.14 + 0.05 * 0.1 = 0.145 above the head joint, just over the eye band's top
    // edge at 0.139, so the face stays visible.
    gear.ellipsoid(W(Head) + Vec3(0, 0.14f, 0.0f), {0.115f, 0.1f, 0.125f}, headSeg, headRings / 2 + 1, Head, 0.05f);
  }
  if (look.cap) {
    gear.ellipsoid(W(Head) + Vec3(0, 0.16f, 0.0f), {0.1f, 0.07f, 0.11f}, headSeg, headRings / 2, Head, 0.1f);
    // The peak begins inside the crown, at z 0.07, and ends at 0.17, past the crown's front at
    // 0.11.
    gear.box(W(Head) + Vec3(0, 0.17f, 0.12f), {0.08f, 0.008f, 0.05f}, Head);
  }
  struct Part {
    Builder* b;
    const char* mat;
  } parts[] = {{&skin, "Skin"}, {&shirt, "Shirt"}, {&pants, "Pants"}, {&boots, "Boots"}, {&gear, "Gear"},
               {&dark, "Eyes"}};
  for (auto& p : parts) {
    // A look without helmet, cap or vest has no gear triangles and so gets no gear mesh.
    if (p.b->mesh.indices.empty()) continue;
    p.b->mesh.name = std::string("Body_") + p.mat + suffix;
    p.b->mesh.skinned = true;
    p.b->mesh.lod = lod;
    // Materials are matched by name, so addMaterials must have run first and its names must equal
    // those in `parts`.
    for (size_t i = 0; i < m.materials.size(); ++i)
      if (m.materials[i].name == p.mat) p.b->mesh.material = int(i);
    finish(p.b->mesh);
    m.meshes.push_back(std::move(p.b->mesh));
  }
}

void addMaterials(ModelAsset& m, const Look& look) {
  // The names are the keys addBody searches for. The texture names are those of the recipes in
  // textures(), with "_normal" added as main does when it writes the files.
  m.materials = {{"Skin", look.skin, "", 0.8f, 0},
                 {"Shirt", look.shirt, "cloth", 0.9f, 0, "cloth_normal"},
                 {"Pants", look.pants, "cloth", 0.9f, 0, "cloth_normal"},
                 {"Boots", look.boots, "", 0.7f, 0},
                 {"Gear", look.gear, "metal", 0.5f, 0.3f, "metal_normal"},
                 {"Eyes", {0.05f, 0.05f, 0.06f, 1}, "", 0.3f, 0}};
}

// ---- [clips] ------------------------------------------------------------------------

// A pose as turns (degrees, Euler: z, then x, then y) of each bone from its
// rest, and a shift of the hips.
struct Pose {
  // Starts at rest, and the pose functions mostly add to it, so they can be layered: crouch first,
  // then the steps of the crouched walk.
  Vec3 turn[BoneCount];
  Vec3 hips;
  // Left and right are given separately because sideways turns need opposite signs to mirror: -7
  // and 7 about z open both arms alike.
  void both(int l, int r, Vec3 lv, Vec3 rv) {
    turn[l] += lv;
    turn[r] += rv;
  }
};

using PoseFn = std::function<void(float t, Pose& p)>;  // t: 0..1 through the clip

// `seconds` is the clip's length; the pose function itself sees only the fraction 0..1, so a clip
// can be slowed down without touching its pose.
struct ClipDef {
  const char* name;
  float seconds;
  PoseFn pose;
};

// The phase is counted in cycles, so 0.25 starts at the peak. A whole number of cycles makes t = 0
// and t = 1 equal, which a looping clip needs.
float wave(float t, float cycles = 1, float phase = 0) { return std::sin(2 * kPi * (t * cycles + phase)); }
// Starts and stops with zero speed: 0.25 gives about 0.16, 0.5 gives 0.5. It expects 0..1, so
// callers that speed t up clamp it first.
float ease(float t) { return t * t * (3 - 2 * t); }

void idleBase(float t, Pose& p) {
  p.turn[Spine].x += 1.5f * wave(t);
  p.turn[Chest].x += 1.0f * wave(t, 1, 0.1f);
  p.both(UpperArmL, UpperArmR, {0, 0, -7}, {0, 0, 7});
  p.both(LowerArmL, LowerArmR, {-10, 0, 0}, {-10, 0, 0});
  p.turn[Head].y += 3 * wave(t);
  // Runs between -0.01 and 0, so the hips sink with the breath and do not rise above their rest
  // height.
  p.hips.y += -0.005f + 0.005f * wave(t);
}

// One cycle is two steps, with the legs half a cycle apart and each arm swinging against the leg
// on its side. Angles are in degrees and `bob` is in metres. A negative x turn brings a limb
// forward. walk_back passes 1 - t, which runs the steps in reverse.
void gait(float t, Pose& p, float thigh, float knee, float arm, float elbow, float lean, float bob) {
  float ph = t;
  p.turn[UpperLegL].x += -thigh * wave(ph);
  p.turn[UpperLegR].x += thigh * wave(ph);
  // The knee keeps 8 degrees of bend and folds further for half of the cycle. For the left leg
  // that is t = 0.6 to 1.1, with the peak at 0.85, while the thigh comes forward from its rearmost
  // point at 0.75, so the foot lifts as it swings through.
  auto kneeBend = [&](float off) { return 8 + knee * std::max(0.0f, std::sin(2 * kPi * (ph + off) - 1.2f * kPi)); };
  p.turn[LowerLegL].x += kneeBend(0);
  p.turn[LowerLegR].x += kneeBend(0.5f);
  p.turn[FootL].x += -0.25f * thigh * wave(ph, 1, 0.15f);
  p.turn[FootR].x += 0.25f * thigh * wave(ph, 1, 0.15f);
  p.turn[UpperArmL].x += arm * wave(ph);
  p.turn[UpperArmR].x += -arm * wave(ph);
  p.both(UpperArmL, UpperArmR, {0, 0, -6}, {0, 0, 6});
  p.both(LowerArmL, LowerArmR, {-elbow, 0, 0}, {-elbow, 0, 0});
  p.turn[Spine].x += lean;
  // Hips and chest twist in opposite directions, so the shoulders counter the stride.
  p.turn[Hips].y += 5 * wave(ph);
  p.turn[Chest].y += -7 * wave(ph);
  // Dips twice a cycle, once for each step: 0 at t = 0 and 0.5, and -2 * bob at 0.25 and 0.75. A
  // run with bob 0.04 sinks 0.08.
  p.hips.y += -bob + bob * std::cos(4 * kPi * ph);
}

// The ground a cycle covers (its root motion, metres over the whole clip):
// the game plays it in place unless root motion is on.
void travel(float t, Pose& p, float x, float z) {
  // x and z are the distance of the whole clip, so callers pass speed times length: the walk's 1.5
  // * 1.05 covers 1.5 metres a second. A change of a clip's length has to be made in that product
  // too.
  p.hips.x += x * t;
  p.hips.z += z * t;
}

// `side` is -1 for left and 1 for right. The half-cycle phase gives the thighs opposite turns, so
// the legs open and close, while the knees lift in turn: the left most at t = 0, the right at 0.5.
void strafe(float t, Pose& p, float side) {
  p.turn[UpperLegL].z += -16 * side * wave(t);
  p.turn[UpperLegR].z += -16 * side * wave(t, 1, 0.5f);
  p.turn[LowerLegL].x += 10 + 20 * std::max(0.0f, wave(t, 1, 0.25f));
  p.turn[LowerLegR].x += 10 + 20 * std::max(0.0f, wave(t, 1, 0.75f));
  p.both(UpperArmL, UpperArmR, {0, 0, -8}, {0, 0, 8});
  p.both(LowerArmL, LowerArmR, {-20, 0, 0}, {-20, 0, 0});
  p.hips.y += -0.02f + 0.015f * std::cos(4 * kPi * t);
}

// The drop of the hips has to suit the leg angles, or the feet leave the floor. A 0.43 thigh at 75
// degrees and a 0.42 shin at 105 - 75 = 30 span about 0.11 + 0.36 = 0.47 instead of 0.85, close to
// the 0.36 drop. The foot's -28 nearly levels the sole.
void crouch(Pose& p) {
  p.hips.y += -0.36f;
  p.both(UpperLegL, UpperLegR, {-75, 0, -4}, {-75, 0, 4});
  p.both(LowerLegL, LowerLegR, {105, 0, 0}, {105, 0, 0});
  p.both(FootL, FootR, {-28, 0, 0}, {-28, 0, 0});
  p.turn[Spine].x += 18;
  p.turn[Chest].x += 6;
  p.turn[Head].x += -18;
  p.both(UpperArmL, UpperArmR, {-20, 0, -8}, {-20, 0, 8});
  p.both(LowerArmL, LowerArmR, {-40, 0, 0}, {-40, 0, 0});
}

void prone(Pose& p) {
  // Leaves the hips 0.14 above the ground; the 88 degree turn below then lays the body face down,
  // and the head bends back to look ahead.
  p.hips.y += -0.86f;
  p.turn[Hips].x += 88;
  p.turn[Head].x += -60;
  p.both(UpperArmL, UpperArmR, {165, 0, 20}, {165, 0, -20});
  p.both(LowerArmL, LowerArmR, {-70, 0, 0}, {-70, 0, 0});
  p.both(UpperLegL, UpperLegR, {0, 0, -6}, {0, 0, 6});
}

// The rifle's grip in the right hand sits before the right shoulder with
// the barrel level and forward (the prefabs' rifle is turned in the hand to
// match); the left hand goes onto the handguard by the limb solver, so its
// pose here is only where the solver starts from.
void aimRifle(Pose& p) {
  p.turn[Spine].y += 12;
  p.turn[Chest].y += 10;
  // Takes back most of the torso's 12 + 10 degrees of turn, so the face stays on the target.
  p.turn[Head].y += -18;
  p.turn[Head].x += 4;
  // The right arm is assigned, not added to, because the grip depends on these exact angles.
  // Whatever an earlier layer put there is lost, so clips add their recoil or sway after this
  // call.
  p.turn[UpperArmR] = {-7.8f, -7.8f, 31.5f};
  p.turn[LowerArmR] = {-124.9f, -26.3f, 0};
  p.turn[HandR] = {-12.0f, -3.7f, -8.7f};
  p.turn[UpperArmL] += {-60, 30, 0};
  p.turn[LowerArmL].x += -70;
  p.both(UpperLegL, UpperLegR, {-4, 0, -4}, {6, 0, 4});
}

// Low ready: the same grip before the right hip, the barrel forward and
// down across the body.
void holdRifle(float t, Pose& p) {
  // The handguard lies a few centimetres past the left arm's reach from a
  // square shoulder: the left shoulder comes forward and in to meet it.
  p.turn[ShoulderL] += {0, 30, 8};
  // Set outright, as in aimRifle; the small sway at the end must therefore come after these lines.
  p.turn[UpperArmR] = {3.6f, -17.9f, 19.9f};
  p.turn[LowerArmR] = {-89.2f, -23.2f, 0};
  p.turn[HandR] = {-42.7f, -7.0f, -17.0f};
  p.turn[UpperArmL] += {-35, 25, 0};
  p.turn[LowerArmL].x += -75;
  p.turn[UpperArmR].x += 1.0f * wave(t);
}

void aimPistol(Pose& p) {
  p.turn[UpperArmR].x += -86;
  // The arms turn inwards, right by 16 and left by 28, so the hands meet in front of the chest.
  p.turn[UpperArmR].y += -16;
  p.turn[UpperArmL].x += -84;
  p.turn[UpperArmL].y += 28;
  p.both(LowerArmL, LowerArmR, {-8, 0, 0}, {-6, 0, 0});
  p.both(UpperLegL, UpperLegR, {-5, 0, -4}, {5, 0, 4});
}

void aimBow(Pose& p) {
  p.turn[Spine].y += -30;
  p.turn[Chest].y += -25;
  // The torso turns 30 + 25 = 55 degrees side-on and the head turns 50 back. The bow arm's 58
  // below also cancels the torso's turn, leaving it 3 degrees off straight ahead.
  p.turn[Head].y += 50;
  p.turn[UpperArmL].x += -88;
  p.turn[UpperArmL].y += 58;
  p.turn[UpperArmR].x += -88;
  p.turn[UpperArmR].y += 30;
  p.turn[LowerArmR].x += -130;
  p.both(UpperLegL, UpperLegR, {-6, 0, -8}, {6, 0, 8});
}

// `bend` is the spine's turn at the height of the blow; chest and head follow with a part of it.
// The swing peaks at about t = 0.38 and is over by 0.77, so the clip ends upright.
void hit(float t, Pose& p, Vec3 bend) {
  float k = std::sin(kPi * std::min(1.0f, t * 1.3f));
  p.turn[Spine] += bend * k;
  p.turn[Chest] += bend * (0.6f * k);
  p.turn[Head] += bend * (0.9f * k);
}

// `dir` 1 falls forwards onto the face, -1 backwards onto the back. The fall is complete at about
// t = 0.71 and the lying pose holds until the end.
void death(float t, Pose& p, float dir) {
  float k = ease(std::min(1.0f, t * 1.4f));
  // A pulse that peaks near t = 0.31 and is gone by 0.63: the knees buckle first and straighten
  // again as the body reaches the ground.
  float knees = std::sin(kPi * std::min(1.0f, t * 1.6f));
  p.turn[Hips].x += dir * 88 * k;
  p.hips.y += -0.86f * k;
  // The hips slide against the direction of the fall, which keeps the body nearer to where it
  // stood.
  p.hips.z += -dir * 0.35f * k;
  p.both(LowerLegL, LowerLegR, {60 * knees, 0, 0}, {45 * knees, 0, 0});
  p.both(UpperLegL, UpperLegR, {-40 * knees, 0, -8 * k}, {-30 * knees, 0, 10 * k});
  p.both(UpperArmL, UpperArmR, {-30 * k, 0, -55 * k}, {-20 * k, 0, 65 * k});
  p.both(LowerArmL, LowerArmR, {-30 * k, 0, 0}, {-20 * k, 0, 0});
  p.turn[Head].x += -dir * 20 * k;
}

// The full clip list, each with its length and pose function. For a seamless loop, use whole
// cycles of wave, so that the last key repeats the first; only the distance from travel may
// differ.
std::vector<ClipDef> clipDefs() {
  return {
      {"rest", 1.0f, [](float, Pose&) {}},
      {"idle", 2.4f, idleBase},
      {"look_around", 4.0f,
       [](float t, Pose& p) {
         idleBase(t, p);
         // Idle, head, neck and chest turn in step, so at t = 0.25 the gaze is 3 + 55 + 15 + 8 =
         // 81 degrees to one side.
         p.turn[Head].y += 55 * wave(t);
         p.turn[Neck].y += 15 * wave(t);
         p.turn[Chest].y += 8 * wave(t);
       }},
      {"walk", 1.05f, [](float t, Pose& p) { gait(t, p, 26, 45, 18, 12, 2, 0.02f); travel(t, p, 0, 1.5f * 1.05f); }},
      {"walk_back", 1.1f, [](float t, Pose& p) { gait(1 - t, p, 20, 40, 12, 12, -2, 0.015f); travel(t, p, 0, -1.2f * 1.1f); }},
      {"run", 0.72f, [](float t, Pose& p) { gait(t, p, 42, 85, 38, 75, 10, 0.04f); travel(t, p, 0, 4.0f * 0.72f); }},
      {"sprint", 0.6f, [](float t, Pose& p) { gait(t, p, 52, 100, 50, 85, 18, 0.05f); travel(t, p, 0, 6.0f * 0.6f); }},
      {"strafe_left", 0.9f, [](float t, Pose& p) { strafe(t, p, -1); travel(t, p, -1.5f * 0.9f, 0); }},
      {"strafe_right", 0.9f, [](float t, Pose& p) { strafe(t, p, 1); travel(t, p, 1.5f * 0.9f, 0); }},
      {"crouch_idle", 2.4f,
       [](float t, Pose& p) {
         crouch(p);
         p.turn[Spine].x += 1.5f * wave(t);
       }},
      {"crouch_walk", 1.3f,
       [](float t, Pose& p) {
         crouch(p);
         // These add to the crouch, so the left thigh moves between -95 and -55 degrees and does
         // not straighten.
         p.turn[UpperLegL].x += -20 * wave(t);
         p.turn[UpperLegR].x += 20 * wave(t);
         p.turn[LowerLegL].x += -15 * wave(t, 1, 0.25f);
         p.turn[LowerLegR].x += 15 * wave(t, 1, 0.25f);
         travel(t, p, 0, 0.9f * 1.3f);
       }},
      {"prone_idle", 3.0f, [](float, Pose& p) { prone(p); }},
      {"prone_crawl", 1.6f,
       [](float t, Pose& p) {
         prone(p);
         p.turn[UpperArmL].x += 20 * wave(t);
         p.turn[UpperArmR].x += -20 * wave(t);
         // Splitting the wave by sign gives each leg its own half of the cycle: the left draws up
         // while the wave is positive, the right while it is negative.
         p.turn[UpperLegL].z += -15 * std::max(0.0f, wave(t));
         p.turn[UpperLegR].z += 15 * std::max(0.0f, -wave(t));
         p.turn[LowerLegL].x += 40 * std::max(0.0f, wave(t));
         p.turn[LowerLegR].x += 40 * std::max(0.0f, -wave(t));
         travel(t, p, 0, 0.5f * 1.6f);
       }},
      {"jump", 0.5f,
       [](float t, Pose& p) {
         // Tucks the limbs up to t = 0.42 and has them back at rest by 0.83, so the clip ends with
         // straight legs.
         float k = std::sin(kPi * std::min(1.0f, t * 1.2f));
         p.both(UpperLegL, UpperLegR, {-45 * k, 0, 0}, {-35 * k, 0, 0});
         p.both(LowerLegL, LowerLegR, {70 * k, 0, 0}, {60 * k, 0, 0});
         p.both(UpperArmL, UpperArmR, {-60 * k, 0, -25 * k}, {-60 * k, 0, 25 * k});
       }},
      {"fall", 0.8f,
       [](float t, Pose& p) {
         // The right arm mirrors the left, so both swing between 60 and 80 degrees out to the
         // side.
         p.both(UpperArmL, UpperArmR, {-20, 0, -70 + 10 * wave(t)}, {-20, 0, 70 - 10 * wave(t)});
         p.both(LowerArmL, LowerArmR, {-25, 0, 0}, {-25, 0, 0});
         p.both(UpperLegL, UpperLegR, {-20 + 8 * wave(t), 0, 0}, {-5 - 8 * wave(t), 0, 0});
         p.both(LowerLegL, LowerLegR, {35, 0, 0}, {20, 0, 0});
       }},
      {"climb", 1.0f,
       [](float t, Pose& p) {
         // Arm and leg of one side rise and fall together, while the other side does the opposite.
         p.turn[UpperArmL].x += -150 + 25 * wave(t);
         p.turn[UpperArmR].x += -150 - 25 * wave(t);
         p.both(LowerArmL, LowerArmR, {-30, 0, 0}, {-30, 0, 0});
         p.turn[UpperLegL].x += -50 + 30 * wave(t);
         p.turn[UpperLegR].x += -50 - 30 * wave(t);
         p.both(LowerLegL, LowerLegR, {75, 0, 0}, {75, 0, 0});
         p.turn[Head].x += -20;
       }},
      {"swim", 1.6f,
       [](float t, Pose& p) {
         p.turn[Hips].x += 65;
         p.hips.y += -0.55f;
         p.turn[Head].x += -45;
         p.turn[UpperArmL].x += -150 + 25 * wave(t);
         p.turn[UpperArmR].x += -150 + 25 * wave(t);
         // A quarter cycle ahead of the forward swing, which turns the two straight motions into a
         // circling stroke. Both arms pull together while the legs kick alternately, twice a
         // stroke.
         p.turn[UpperArmL].z += -40 - 35 * wave(t, 1, 0.25f);
         p.turn[UpperArmR].z += 40 + 35 * wave(t, 1, 0.25f);
         p.turn[UpperLegL].x += 15 * wave(t, 2);
         p.turn[UpperLegR].x += -15 * wave(t, 2);
       }},
      {"hold_rifle", 2.4f, holdRifle},
      {"aim_rifle", 1.5f,
       [](float t, Pose& p) {
         aimRifle(p);
         p.turn[Spine].x += 0.8f * wave(t);
       }},
      {"fire_rifle", 0.25f,
       [](float t, Pose& p) {
         aimRifle(p);
         // Recoil is strongest on the first key, a quarter of that at half time and zero at the
         // end, where the pose equals the first key of aim_rifle.
         float k = (1 - t) * (1 - t);
         p.turn[Chest].x += -5 * k;
         p.turn[UpperArmR].x += 6 * k;
         p.turn[UpperArmL].x += 6 * k;
       }},
      {"aim_pistol", 1.5f,
       [](float t, Pose& p) {
         aimPistol(p);
         p.turn[Spine].x += 0.8f * wave(t);
       }},
      {"fire_pistol", 0.25f,
       [](float t, Pose& p) {
         aimPistol(p);
         float k = (1 - t) * (1 - t);
         p.both(LowerArmL, LowerArmR, {-22 * k, 0, 0}, {-25 * k, 0, 0});
       }},
      {"aim_bow", 1.5f, [](float, Pose& p) { aimBow(p); }},
      {"fire_bow", 0.4f,
       [](float t, Pose& p) {
         aimBow(p);
         // The release is finished at a third of the clip and then holds: the drawing elbow opens
         // from -130 to -60 degrees and stays there.
         float k = ease(std::min(1.0f, t * 3));
         p.turn[LowerArmR].x += 70 * k;
         p.turn[UpperArmR].y += 25 * k;
       }},
      {"reload", 1.6f,
       [](float t, Pose& p) {
         aimRifle(p);
         // Zero at both ends, so the clip starts and finishes in the aiming pose, with the hands
         // and head lowest halfway.
         float k = std::sin(kPi * t);
         p.turn[UpperArmL].x += 45 * k;
         p.turn[LowerArmL].x += -40 * k;
         p.turn[UpperArmR].x += 20 * k;
         p.turn[Head].x += 22 * k;
       }},
      {"melee_swing", 0.7f,
       [](float t, Pose& p) {
         float k = ease(t);
         // An overhead blow: the arm comes down from -150 to -40 degrees while the chest unwinds
         // from 25 to -30.
         p.turn[UpperArmR].x += -150 + 110 * k;
         p.turn[UpperArmR].y += -40 * k;
         p.turn[LowerArmR].x += -40 + 30 * k;
         p.turn[Chest].y += 25 - 55 * k;
         p.turn[Spine].x += 10 * k;
         p.both(UpperLegL, UpperLegR, {-15, 0, 0}, {12, 0, 0});
       }},
      {"melee_swing2", 0.7f,
       [](float t, Pose& p) {
         float k = ease(t);
         p.turn[UpperArmR].x += -85;
         // A flat sweep at shoulder height, from 70 to -50 degrees, with the chest turning the
         // same way from 40 to -40.
         p.turn[UpperArmR].y += 70 - 120 * k;
         p.turn[LowerArmR].x += -20;
         p.turn[Chest].y += 40 - 80 * k;
         p.both(UpperLegL, UpperLegR, {-12, 0, 0}, {10, 0, 0});
       }},
      {"block", 1.0f,
       [](float t, Pose& p) {
         p.both(UpperArmL, UpperArmR, {-70, 30, 0}, {-70, -30, 0});
         p.both(LowerArmL, LowerArmR, {-110, 0, 0}, {-110, 0, 0});
         p.turn[Spine].x += 8 + 0.8f * wave(t);
         p.turn[Head].x += 8;
         p.both(UpperLegL, UpperLegR, {-10, 0, -4}, {10, 0, 4});
         p.both(LowerLegL, LowerLegR, {15, 0, 0}, {15, 0, 0});
       }},
      {"hit_front", 0.5f, [](float t, Pose& p) { hit(t, p, {-22, 0, 0}); }},
      {"hit_back", 0.5f, [](float t, Pose& p) { hit(t, p, {22, 0, 0}); }},
      {"hit_left", 0.5f, [](float t, Pose& p) { hit(t, p, {0, 10, -18}); }},
      {"hit_right", 0.5f, [](float t, Pose& p) { hit(t, p, {0, -10, 18}); }},
      {"death_front", 1.4f, [](float t, Pose& p) { death(t, p, -1); }},
      {"death_back", 1.4f, [](float t, Pose& p) { death(t, p, 1); }},
      {"wave", 2.0f,
       [](float t, Pose& p) {
         idleBase(t, p);
         p.turn[UpperArmR].z += 150;
         // Three whole cycles, so the hand is back where it began when the clip repeats.
         p.turn[LowerArmR].z += 25 * wave(t, 3);
       }},
      {"point", 1.5f,
       [](float t, Pose& p) {
         idleBase(t, p);
         p.turn[UpperArmR].x += -88;
         p.turn[LowerArmR].x += 10;
         p.turn[Head].y += 5;
       }},
      {"talk", 3.0f,
       [](float t, Pose& p) {
         idleBase(t, p);
         p.both(UpperArmL, UpperArmR, {-15, 20, 0}, {-15, -20, 0});
         // The forearms beat 2 and 3 times a clip, so the gestures do not mirror each other, yet
         // the whole counts let the clip loop.
         p.turn[LowerArmL].x += -50 + 15 * wave(t, 2);
         p.turn[LowerArmR].x += -50 + 15 * wave(t, 3, 0.3f);
         p.turn[Head].x += 4 * wave(t, 4);
       }},
      {"nod", 1.0f,
       [](float t, Pose& p) {
         idleBase(t, p);
         // Keeping only the positive half gives two dips with a pause after each, and the head
         // does not tip back.
         p.turn[Head].x += 14 * std::max(0.0f, wave(t, 2));
       }},
  };
}

void addClips(ModelAsset& m) {
  for (auto& def : clipDefs()) {
    AnimationClip clip;
    clip.name = def.name;
    // About 30 keys a second plus the closing one: 2.4 s gives 73 keys, 0.25 s gives 9. At least
    // two are needed, because the key time divides by keys - 1.
    int keys = std::max(2, int(std::round(def.seconds * 30)) + 1);
    std::vector<ClipChannel> rot(BoneCount);
    ClipChannel hipsPos;
    hipsPos.bone = Hips;
    hipsPos.path = ClipChannel::Path::Position;
    // Every bone gets a rotation channel, even one a clip leaves at rest, so each clip states the
    // full pose.
    for (int b = 0; b < BoneCount; ++b) {
      rot[size_t(b)].bone = b;
      rot[size_t(b)].path = ClipChannel::Path::Rotation;
    }
    for (int k = 0; k < keys; ++k) {
      float t = float(k) / float(keys - 1);
      // A fresh pose for each key; the functions add to it, so a reused one would pile up turns
      // from key to key.
      Pose p;
      def.pose(t, p);
      float time = t * def.seconds;
      for (int b = 0; b < BoneCount; ++b) {
        Quat q = Quat::euler(p.turn[b]);
        auto& c = rot[size_t(b)];
        c.times.push_back(time);
        c.values.insert(c.values.end(), {q.x, q.y, q.z, q.w});
      }
      // The channel holds the hips' complete local position, so the rest offset is added back to
      // the shift. The other bones keep their offsets and need no position channel.
      Vec3 hp = kOffsets[Hips] + p.hips;
      hipsPos.times.push_back(time);
      hipsPos.values.insert(hipsPos.values.end(), {hp.x, hp.y, hp.z});
    }
    for (auto& c : rot) clip.channels.push_back(std::move(c));
    clip.channels.push_back(std::move(hipsPos));
    clip.duration = def.seconds;
    m.clips.push_back(std::move(clip));
  }
}

// The materials must come before the bodies, which look up their material index by name.
ModelAsset humanoid(const Look& look) {
  ModelAsset m;
  m.name = look.name;
  addSkeleton(m);
  addMaterials(m, look);
  addBody(m, look, 0);
  addBody(m, look, 1);
  addClips(m);
  return m;
}

// ---- [weapons] ----------------------------------------------------------------------

// Weapons lie along +z (the barrel), grip at the origin.
ModelAsset weapon(const std::string& name) {
  ModelAsset m;
  m.name = name;
  // The order must match `parts` at the end of this function, where the same index picks builder
  // and material.
  m.materials = {{"Metal", {0.32f, 0.33f, 0.36f, 1}, "metal", 0.35f, 0.8f},
                 {"Wood", {0.55f, 0.36f, 0.2f, 1}, "wood", 0.7f, 0},
                 {"Polymer", {0.12f, 0.12f, 0.13f, 1}, "", 0.6f, 0},
                 {"Accent", {0.7f, 0.55f, 0.15f, 1}, "", 0.4f, 0.5f}};
  Builder metal, wood, poly, accent;
  Quat tiltGrip = Quat::euler(15, 0, 0);
  if (name == "knife") {
    poly.box({0, 0, 0.0f}, {0.015f, 0.02f, 0.055f}, 0);
    // The blade covers z 0.06 to 0.26 and so starts at the guard, placed at 0.06.
    metal.box({0, 0.005f, 0.16f}, {0.004f, 0.018f, 0.1f}, 0);
    accent.box({0, 0, 0.06f}, {0.025f, 0.03f, 0.006f}, 0);
  } else if (name == "pistol") {
    metal.box({0, 0.07f, 0.07f}, {0.016f, 0.022f, 0.1f}, 0);
    poly.box({0, 0, 0}, {0.014f, 0.06f, 0.025f}, 0, tiltGrip);
    // The muzzle continues from the slide's front face, at 0.07 + 0.1 = 0.17.
    metal.cylinder({0, 0.075f, 0.17f}, {0, 0.075f, 0.19f}, 0.007f, 8, 0);
  } else if (name == "rifle" || name == "shotgun") {
    bool shot = name == "shotgun";
    metal.box({0, 0.05f, 0.12f}, {0.025f, 0.04f, 0.16f}, 0);
    // The barrel starts at the receiver's front, 0.12 + 0.16 = 0.28; the shotgun's is longer and
    // thicker.
    metal.cylinder({0, 0.065f, 0.28f}, {0, 0.065f, shot ? 0.72f : 0.66f}, shot ? 0.016f : 0.011f, 10, 0);
    (shot ? wood : poly).box({0, 0.03f, -0.16f}, {0.022f, 0.045f, 0.13f}, 0);
    poly.box({0, -0.03f, 0.02f}, {0.014f, 0.05f, 0.022f}, 0, tiltGrip);
    if (!shot) poly.box({0, -0.04f, 0.13f}, {0.012f, 0.06f, 0.025f}, 0, Quat::euler(-10, 0, 0));
    if (shot) wood.cylinder({0, 0.035f, 0.32f}, {0, 0.035f, 0.5f}, 0.022f, 10, 0);
    else metal.box({0, 0.105f, 0.1f}, {0.012f, 0.012f, 0.05f}, 0);
  } else if (name == "bow") {
    for (int i = 0; i < 8; ++i) {
      // Eight straight pieces of 15 degrees approximate the arc from -60 to 60.
      float a0 = -60 + 15 * float(i), a1 = a0 + 15;
      auto at = [](float deg) {
        float r = deg * mathf::kDeg2Rad;
        return Vec3(0, 0.55f * std::sin(r), 0.12f * std::cos(r) - 0.06f);
      };
      wood.cylinder(at(a0), at(a1), 0.012f, 6, 0);
    }
    auto end = [](float deg) {
      float r = deg * mathf::kDeg2Rad;
      return Vec3(0, 0.55f * std::sin(r), 0.12f * std::cos(r) - 0.06f);
    };
    // At 60 degrees z is 0.12 * 0.5 - 0.06 = 0, so the string runs upright through the origin
    // while the limbs bulge forward to 0.06, where the handle sits.
    accent.cylinder(end(-60), end(60), 0.002f, 4, 0);
    poly.box({0, 0, 0.06f}, {0.016f, 0.05f, 0.016f}, 0);
  } else if (name == "grenade") {
    metal.ellipsoid({0, 0.0f, 0}, {0.032f, 0.042f, 0.032f}, 10, 8, 0);
    accent.cylinder({0, 0.04f, 0}, {0, 0.06f, 0}, 0.012f, 8, 0);
    metal.box({0.012f, 0.03f, 0}, {0.004f, 0.03f, 0.01f}, 0);
  } else if (name == "flamethrower") {
    metal.cylinder({0, 0.06f, -0.1f}, {0, 0.06f, 0.5f}, 0.02f, 10, 0);
    accent.cylinder({0, -0.02f, -0.05f}, {0, -0.02f, 0.18f}, 0.045f, 12, 0);
    poly.box({0, -0.02f, 0.22f}, {0.014f, 0.05f, 0.022f}, 0, tiltGrip);
    metal.cylinder({0, 0.06f, 0.5f}, {0, 0.06f, 0.56f}, 0.03f, 10, 0);
  }
  Builder* parts[] = {&metal, &wood, &poly, &accent};
  for (int i = 0; i < 4; ++i) {
    // Most weapons use only some of the materials, and a builder left empty gives no mesh. An
    // unknown weapon name therefore ends in a model without meshes.
    if (parts[i]->mesh.indices.empty()) continue;
    parts[i]->mesh.name = name + "_" + m.materials[size_t(i)].name;
    parts[i]->mesh.material = i;
    parts[i]->mesh.skinned = false;
    finish(parts[i]->mesh);
    m.meshes.push_back(std::move(parts[i]->mesh));
  }
  return m;
}

// ---- [textures] ---------------------------------------------------------------------

struct Noise {
  // Lattice cells after which the noise repeats; it must be positive, since the coordinates are
  // reduced by it.
  int period;
  uint32_t seed;
  // A repeatable value in 0..1 for a lattice point, hashed from its coordinates and the seed. The
  // hash relies on unsigned arithmetic, where overflow wraps.
  float lattice(int x, int y) const {
    // C++ remainders keep the sign, hence the second step: with period 4, x = -1 gives -1, then 3,
    // the same cell as x = 3.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xffff) / 65535.0f;
  }
  // Tiling value noise at (x, y) in lattice cells.
  float value(float x, float y) const {
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = x - float(ix), fy = y - float(iy);
    // Eases the fraction so that the slope is zero at lattice points; plain linear blending would
    // show the grid as creases.
    fx = fx * fx * (3 - 2 * fx);
    fy = fy * fy * (3 - 2 * fy);
    float a = lattice(ix, iy), b = lattice(ix + 1, iy), c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
  }
};

// Fractal noise over a tile of `size` pixels, `cells` lattice cells across at
// the base octave (each octave doubles them, so the tile still wraps).
float fbm(uint32_t seed, int cells, float u, float v, int octaves = 5) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // Cells and coordinates grow by the same factor, so u = 1 lands on the cell of u = 0 at each
    // octave. The seed changes as well, or the octaves would be scaled copies of one another.
    Noise n{cells << o, seed + uint32_t(o) * 17u};
    sum += amp * n.value(u * float(cells << o), v * float(cells << o));
    norm += amp;
    amp *= 0.5f;
  }
  // Dividing by the summed amplitudes keeps the result in 0..1 for any number of octaves, so
  // thresholds keep their meaning.
  return sum / norm;
}

bool writeTexture(const fs::path& file, int size, const std::function<Color4(float, float)>& f) {
  std::vector<unsigned char> px(size_t(size) * size_t(size) * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Sampled at pixel centres, so the first and last pixels lie half a pixel inside the tile's
      // edges.
      Color4 c = f((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size));
      unsigned char* p = &px[(size_t(y) * size_t(size) + size_t(x)) * 4];
      // Clamped before the cast, because 256 would wrap to 0 and turn an overbright pixel black.
      p[0] = (unsigned char)std::clamp(int(c.r * 255 + 0.5f), 0, 255);
      p[1] = (unsigned char)std::clamp(int(c.g * 255 + 0.5f), 0, 255);
      p[2] = (unsigned char)std::clamp(int(c.b * 255 + 0.5f), 0, 255);
      p[3] = 255;
    }
  // Written beside the target and then renamed, so an interrupted write does not leave a broken
  // image under the final name. writeNormalMap does the same.
  fs::path tmp = file;
  tmp += ".tmp";
  if (!stbi_write_png(tmp.string().c_str(), size, size, 4, px.data(), size * 4)) return false;
  std::error_code ec;
  fs::rename(tmp, file, ec);
  return !ec;
}

Color4 grey(float v, float r = 1, float g = 1, float b = 1) { return {v * r, v * g, v * b, 1}; }

// 0 up to e0, 1 from e1 on, with a soft ramp between; the two edges must differ. The reliefs use
// it in place of a hard threshold, whose step would give a jagged slope.
float smooth(float e0, float e1, float x) {
  float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

// A tiling texture: its colour and its relief (height, 0..1 about), both
// from the same noise so pits, grooves and chips are where they are seen.
// `bump` is how steep the relief reads in the normal map.
struct TextureRecipe {
  std::function<Color4(float, float)> color;
  std::function<float(float, float)> height;
  float bump = 1;
};

// The normal map of a height over the tile, in the renderer's tangent frame:
// red along +u, green towards the image's top (-v), blue out of the surface.
// Slopes wrap around the tile's edges, as the texture does.
bool writeNormalMap(const fs::path& file, int size, const std::function<float(float, float)>& height, float bump) {
  // Heights are worked out once for the whole tile, since each one is read again by its four
  // neighbours and the noise is costly.
  std::vector<float> h(size_t(size) * size_t(size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      h[size_t(y) * size_t(size) + size_t(x)] = height((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size));
  // Adding `size` before the remainder makes x = -1 read column size - 1, so slopes at the border
  // use the opposite edge.
  auto at = [&](int x, int y) { return h[size_t((y + size) % size) * size_t(size) + size_t((x + size) % size)]; };
  std::vector<unsigned char> px(size_t(size) * size_t(size) * 4);
  // Heights are per tile; slopes per texel, scaled so bump 1 is a gentle relief.
  const float k = bump * float(size) * 0.05f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float du = (at(x + 1, y) - at(x - 1, y)) * 0.5f, dv = (at(x, y + 1) - at(x, y - 1)) * 0.5f;
      // At size 256 and bump 1, k is 12.8: a height rising by 0.05 a texel along u gives a slope
      // of 0.64 and a red value of 59. Flat ground gives 128, 128, 255.
      Vec3 n = Vec3{-du * k, dv * k, 1}.normalized();
      unsigned char* p = &px[(size_t(y) * size_t(size) + size_t(x)) * 4];
      p[0] = (unsigned char)std::clamp(int((n.x * 0.5f + 0.5f) * 255 + 0.5f), 0, 255);
      p[1] = (unsigned char)std::clamp(int((n.y * 0.5f + 0.5f) * 255 + 0.5f), 0, 255);
      p[2] = (unsigned char)std::clamp(int((n.z * 0.5f + 0.5f) * 255 + 0.5f), 0, 255);
      p[3] = 255;
    }
  fs::path tmp = file;
  tmp += ".tmp";
  if (!stbi_write_png(tmp.string().c_str(), size, size, 4, px.data(), size * 4)) return false;
  std::error_code ec;
  fs::rename(tmp, file, ec);
  return !ec;
}

// Each recipe calls the same noise, with the same seeds, in its colour and its height. A changed
// seed, cell count or threshold must be changed in both, or the relief no longer lies under the
// marks it belongs to.
std::map<std::string, TextureRecipe> textures() {
  return {
      {"concrete",
       {[](float u, float v) {
          float n = fbm(11, 4, u, v);
          // The relief's ramp from 0.68 to 0.76 is centred on this 0.72, so the pits sink where
          // the dark specks are.
          float speck = fbm(12, 32, u, v, 2) > 0.72f ? -0.12f : 0.0f;
          return grey(0.62f + 0.32f * (n - 0.5f) + speck, 1.0f, 0.99f, 0.96f);
        },
        [](float u, float v) {
          // Pitted where the specks are, with a fine grain over the slab.
          return 0.5f * fbm(11, 4, u, v) + 0.2f * fbm(12, 32, u, v, 2) - 0.25f * smooth(0.68f, 0.76f, fbm(12, 32, u, v, 2));
        },
        1.0f}},
      {"metal",
       {[](float u, float v) {
          float brushed = fbm(21, 2, u * 0.05f + v, v, 4);  // stretched along u
          float grain = fbm(22, 64, u, v, 1);
          float scratch = fbm(23, 8, u, v, 3) > 0.7f ? 0.08f : 0.0f;
          return grey(0.7f + 0.15f * (brushed - 0.5f) + 0.06f * (grain - 0.5f) + scratch, 0.97f, 0.99f, 1.03f);
        },
        [](float u, float v) {
          // Scratches cut in; the brushing and grain barely show.
          return 0.1f * fbm(21, 2, u * 0.05f + v, v, 4) + 0.05f * fbm(22, 64, u, v, 1) -
                 0.2f * smooth(0.68f, 0.72f, fbm(23, 8, u, v, 3));
        },
        0.6f}},
      {"wood",
       {[](float u, float v) {
          float warp = fbm(31, 4, u, v, 3);
          float rings = 0.5f + 0.5f * std::sin((u * 10 + warp * 3) * 2 * kPi);
          // Four planks to a tile, each with a dark gap over 3% of its height, which is two pixel
          // rows at 256.
          float plank = std::fmod(v * 4, 1.0f) < 0.03f ? -0.35f : 0.0f;
          float k = 0.62f + 0.22f * rings + 0.1f * (fbm(32, 32, u, v, 2) - 0.5f) + plank;
          return grey(k, 1.08f, 0.95f, 0.82f);
        },
        [](float u, float v) {
          float warp = fbm(31, 4, u, v, 3);
          float rings = 0.5f + 0.5f * std::sin((u * 10 + warp * 3) * 2 * kPi);
          // The gaps between planks are grooves with rounded edges.
          float f = std::fmod(v * 4, 1.0f);
          // Measures the distance to the nearest gap, counting the next plank's gap through 1 - f.
          // Inside a gap the groove is 1; at f = 0.05 the distance is 0.02 and it is 0.5; from
          // 0.04 away it is 0.
          float groove = 1 - smooth(0.0f, 0.04f, f < 0.03f ? 0.0f : std::min(f - 0.03f, 1 - f));
          return 0.08f * rings + 0.1f * fbm(32, 32, u, v, 2) - 0.3f * groove;
        },
        0.8f}},
      {"painted_wall",
       {[](float u, float v) {
          float n = fbm(41, 4, u, v);
          // Scaling v down stretches the noise along v into streaks; only values above 0.5 darken
          // the wall.
          float streak = fbm(42, 8, u, v * 0.1f, 3);
          float chip = fbm(43, 16, u, v, 3) > 0.78f ? -0.25f : 0.0f;
          return grey(0.82f + 0.1f * (n - 0.5f) - 0.08f * std::max(0.0f, streak - 0.5f) + chip);
        },
        [](float u, float v) {
          // Plaster under the paint; the paint is chipped off in flakes.
          return 0.3f * fbm(41, 4, u, v) + 0.08f * fbm(44, 48, u, v, 2) - 0.2f * smooth(0.77f, 0.8f, fbm(43, 16, u, v, 3));
        },
        0.8f}},
      {"ground",
       {[](float u, float v) {
          float n = fbm(51, 4, u, v);
          float patches = fbm(52, 2, u, v, 4);
          float pebbles = fbm(53, 48, u, v, 1) > 0.8f ? 0.1f : 0.0f;
          Color4 dirt{0.58f, 0.5f, 0.4f, 1}, grass{0.42f, 0.55f, 0.3f, 1};
          // Fades from bare dirt at a patch value of 0.45 to full grass at 0.65.
          float g = std::clamp((patches - 0.45f) * 5, 0.0f, 1.0f);
          float k = 0.85f + 0.35f * (n - 0.5f) + pebbles;
          return Color4{(dirt.r + (grass.r - dirt.r) * g) * k, (dirt.g + (grass.g - dirt.g) * g) * k,
                        (dirt.b + (grass.b - dirt.b) * g) * k, 1} *
                 1.3f;
        },
        [](float u, float v) {
          // Lumpy soil with pebbles standing out of it.
          return 0.6f * fbm(51, 4, u, v) + 0.3f * smooth(0.78f, 0.86f, fbm(53, 48, u, v, 1));
        },
        1.0f}},
      {"cloth",
       {[](float u, float v) {
          // Each sine makes 64 whole waves over the tile, so the weave meets itself at the edges,
          // at 4 pixels a thread for size 256.
          float weave = 0.5f + 0.25f * (std::sin(u * 128 * kPi) + std::sin(v * 128 * kPi));
          float n = fbm(61, 8, u, v, 3);
          return grey(0.8f + 0.08f * (weave - 0.5f) + 0.15f * (n - 0.5f));
        },
        [](float u, float v) {
          return 0.03f * (std::sin(u * 128 * kPi) + std::sin(v * 128 * kPi)) + 0.2f * fbm(61, 8, u, v, 3);
        },
        0.5f}},
  };
}

}  // namespace

// ---- [main] ---------------------------------------------------------------------------

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_assets OUTPUT_DIR\n");
    return 2;
  }
  fs::path out(argv[1]);
  std::error_code ec;
  fs::create_directories(out / "models", ec);
  fs::create_directories(out / "textures", ec);
  if (ec) {
    std::fprintf(stderr, "make_assets: cannot make %s: %s\n", out.string().c_str(), ec.message().c_str());
    return 1;
  }
  const Color4 skinTone{0.86f, 0.68f, 0.55f, 1}, darkSkin{0.55f, 0.38f, 0.28f, 1};
  // After the name come skin, shirt, pants, boots and gear colours, then the helmet, cap and vest
  // flags. The first look sets no flag, so its gear colour reaches the material list but no mesh.
  std::vector<Look> looks = {
      {"humanoid", skinTone, {0.55f, 0.58f, 0.62f, 1}, {0.3f, 0.32f, 0.36f, 1}, {0.18f, 0.16f, 0.14f, 1},
       {0.4f, 0.4f, 0.42f, 1}},
      {"soldier_ally", darkSkin, {0.25f, 0.38f, 0.62f, 1}, {0.2f, 0.24f, 0.32f, 1}, {0.12f, 0.12f, 0.14f, 1},
       {0.3f, 0.36f, 0.45f, 1}, true, false, true},
      {"soldier_red", skinTone, {0.62f, 0.22f, 0.18f, 1}, {0.28f, 0.22f, 0.2f, 1}, {0.1f, 0.09f, 0.08f, 1},
       {0.35f, 0.3f, 0.28f, 1}, true, false, true},
      {"soldier_olive", darkSkin, {0.42f, 0.46f, 0.26f, 1}, {0.3f, 0.3f, 0.22f, 1}, {0.2f, 0.16f, 0.1f, 1},
       {0.38f, 0.4f, 0.28f, 1}, false, true, false},
      // The melee fighters of the olive side: bare-headed, a leather vest.
      {"brawler", skinTone, {0.36f, 0.34f, 0.22f, 1}, {0.22f, 0.24f, 0.16f, 1}, {0.16f, 0.12f, 0.08f, 1},
       {0.3f, 0.2f, 0.12f, 1}, false, false, true},
      {"player_body", skinTone, {0.22f, 0.24f, 0.26f, 1}, {0.26f, 0.3f, 0.36f, 1}, {0.1f, 0.1f, 0.1f, 1},
       {0.3f, 0.3f, 0.3f, 1}, false, false, true},
  };
  std::string error;
  int written = 0;
  for (auto& look : looks) {
    ModelAsset m = humanoid(look);
    if (!writeGltfModel(m, (out / "models" / (look.name + ".gltf")).string(), error)) {
      std::fprintf(stderr, "make_assets: %s\n", error.c_str());
      return 1;
    }
    ++written;
  }
  // Each name must have a branch in weapon(). It is also the file name.
  for (const char* w : {"knife", "pistol", "rifle", "shotgun", "bow", "grenade", "flamethrower"}) {
    ModelAsset m = weapon(w);
    if (!writeGltfModel(m, (out / "models" / (std::string(w) + ".gltf")).string(), error)) {
      std::fprintf(stderr, "make_assets: %s\n", error.c_str());
      return 1;
    }
    ++written;
  }
  for (auto& [name, t] : textures()) {
    // The normal map is tried only once the colour image is written. A failure ends the run with
    // code 1 and leaves the files already finished in place.
    if (!writeTexture(out / "textures" / (name + ".png"), 256, t.color) ||
        !writeNormalMap(out / "textures" / (name + "_normal.png"), 256, t.height, t.bump)) {
      std::fprintf(stderr, "make_assets: cannot write texture %s\n", name.c_str());
      return 1;
    }
    written += 2;
  }
  std::printf("make_assets: %d assets in %s\n", written, out.string().c_str());
  return 0;
}
