#pragma once
// A model as the game holds it once loaded: its skeleton (bones in parent
// order, each with its rest pose and inverse bind matrix), its meshes (one
// material each; skinned to at most four bones per vertex), its materials
// and its animation clips. Everything is in the game's left-handed world
// (x right, y up, z forward), a character standing at its origin facing +z.
// Files are glTF 2.0 (GltfModel.h), converted at that edge.
//
// A mesh of a rigid part under a bone (a helmet on the head, a weapon in a
// hand) is stored skinned with weight 1 to that bone, so every mesh of a
// model is posed the one way. A model without bones is static.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Color4.h"
#include "platform/math/Mat4.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

namespace eng {

struct BonePose {
  Vec3 position;
  Quat rotation;
  Vec3 scale{1, 1, 1};
};

struct ModelVertex {
  Vec3 position;
  Vec3 normal;
  float uv[2] = {0, 0};
  // +u along the surface and the handedness w (+v = w * cross(normal,
  // tangent)); meaningful when the mesh has tangents.
  float tangent[4] = {1, 0, 0, 1};
  uint8_t joints[4] = {0, 0, 0, 0};
  float weights[4] = {1, 0, 0, 0};
};

struct ModelMesh {
  std::string name;
  std::vector<ModelVertex> vertices;
  std::vector<uint32_t> indices;  // three per triangle
  int material = -1;              // index into the model's materials; -1: plain white
  bool skinned = false;
  bool tangents = false;  // the file gave them (else the renderer works them out from the uv)
  int lod = 0;  // 0 full detail; 1 a lighter stand-in for far away (names ending "_LOD1")
  Vec3 boundsMin, boundsMax;  // of the rest pose, model space
};

struct ModelMaterial {
  std::string name;
  Color4 baseColor = Color4::white();
  std::string texture;  // texture asset name (the image file's stem); empty: none
  float roughness = 1;  // [0..1]
  float metallic = 0;   // [0..1]
  std::string normalTexture;  // a tangent-space normal map's asset name; empty: none
  float normalScale = 1;      // how far the map bends the normals
};

struct ModelBone {
  std::string name;
  int parent = -1;  // index of an earlier bone; -1 for a root of the skeleton
  BonePose rest;    // local to the parent bone (a root: local to the model)
  Mat4 inverseBind;
};

// One channel: the keys of one bone's position, rotation or scale.
struct ClipChannel {
  enum class Path { Position, Rotation, Scale };
  int bone = 0;
  Path path = Path::Rotation;
  bool step = false;          // hold each key until the next (else linear; rotations slerp)
  std::vector<float> times;   // ascending [s]
  std::vector<float> values;  // 3 per key (position, scale) or 4 (rotation x, y, z, w)
};

struct AnimationClip {
  std::string name;
  float duration = 0;  // [s], the last key's time
  std::vector<ClipChannel> channels;

  // Writes the animated channels at `time` (clamped to [0, duration]) into
  // `poses` (one per bone); bones the clip does not move keep their value.
  void sample(float time, std::span<BonePose> poses) const;
};

struct ModelAsset {
  std::string name;  // asset name
  std::string file;  // where it was read from
  std::vector<ModelBone> bones;
  std::vector<ModelMesh> meshes;
  std::vector<ModelMaterial> materials;
  std::vector<AnimationClip> clips;

  int findBone(std::string_view name) const;
  const AnimationClip* findClip(std::string_view name) const;
  int triangleCount(int lod = 0) const;
  bool hasLod(int lod) const;
  // The rest pose of every bone.
  std::vector<BonePose> restPose() const;
};

// Model-space matrices of a pose (parents before children, as bones are
// stored), and the skinning matrices (model-space pose × inverse bind).
void poseToModelSpace(const ModelAsset& model, std::span<const BonePose> local, std::span<Mat4> out);
void skinningMatrices(const ModelAsset& model, std::span<const Mat4> modelSpace, std::span<Mat4> out);

// Pose blending: a + (b - a) × t per bone, rotations by shortest slerp.
void blendPoses(std::span<BonePose> inout, std::span<const BonePose> other, float t);
// Adds `delta` (a pose relative to `reference`) onto `inout` with weight t.
void addPose(std::span<BonePose> inout, std::span<const BonePose> delta, std::span<const BonePose> reference, float t);

}  // namespace eng
