/*
 * Samples keyframed clips into bone poses, mixes poses and turns them into the matrices that
 * deform a mesh. Poses stay local to the parent bone through sample, blendPoses and addPose;
 * poseToModelSpace then chains them down the skeleton, and skinningMatrices applies the inverse
 * bind matrices to that result. Bones are matched by index throughout, and where spans differ in
 * length the extra entries are left alone. Nothing is kept between calls: the caller owns the
 * buffers.
 */
#include "platform/animation/ModelAsset.h"

#include <algorithm>
#include <cmath>

namespace eng {

namespace {
// The key interval holding `t`: keys i and i + 1 with the fraction between.
void findKeys(const std::vector<float>& times, float t, size_t& i, float& f) {
  // With no key, a single key, or a time before the first one, the first index holds.
  if (times.size() < 2 || t <= times.front()) {
    i = 0;
    f = 0;
    return;
  }
  if (t >= times.back()) {
    i = times.size() - 1;
    f = 0;
    return;
  }
  // The returns above leave t strictly inside the track, so key i + 1 exists. For times 0, 0.5, 1
  // and t = 0.75 the search stops at index 2, giving i = 1 and f = 0.5.
  auto it = std::upper_bound(times.begin(), times.end(), t);
  i = size_t(it - times.begin()) - 1;
  float span = times[i + 1] - times[i];
  f = span > 1e-9f ? (t - times[i]) / span : 0.0f;
}

Quat nlerpShortest(Quat a, Quat b, float t) {
  // q and -q are the same rotation; flipping b makes the blend take the shorter way round.
  if (Quat::dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
  Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
  float n = std::sqrt(Quat::dot(r, r));
  return n > 1e-12f ? Quat{r.x / n, r.y / n, r.z / n, r.w / n} : a;
}
}  // namespace

void AnimationClip::sample(float time, std::span<BonePose> poses) const {
  float t = std::clamp(time, 0.0f, duration);
  for (const ClipChannel& c : channels) {
    if (c.bone < 0 || size_t(c.bone) >= poses.size() || c.times.empty()) continue;
    size_t i = 0;
    float f = 0;
    findKeys(c.times, t, i, f);
    if (c.step) f = 0;
    // On the last key j equals i, which keeps the reads below inside values.
    size_t j = std::min(i + 1, c.times.size() - 1);
    BonePose& p = poses[size_t(c.bone)];
    if (c.path == ClipChannel::Path::Rotation) {
      const float* a = &c.values[i * 4];
      const float* b = &c.values[j * 4];
      Quat qa{a[0], a[1], a[2], a[3]}, qb{b[0], b[1], b[2], b[3]};
      // Keys are close together: a normalised lerp is slerp to well within
      // what the eye sees, at a fraction of the cost.
      p.rotation = f == 0 ? qa : nlerpShortest(qa, qb, f);
    } else {
      const float* a = &c.values[i * 3];
      const float* b = &c.values[j * 3];
      Vec3 v{a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f};
      if (c.path == ClipChannel::Path::Position) p.position = v;
      else p.scale = v;
    }
  }
}

int ModelAsset::findBone(std::string_view n) const {
  for (size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == n) return int(i);
  return -1;
}

const AnimationClip* ModelAsset::findClip(std::string_view n) const {
  for (auto& c : clips)
    if (c.name == n) return &c;
  return nullptr;
}

int ModelAsset::triangleCount(int lod) const {
  size_t n = 0;
  for (auto& m : meshes)
    if (m.lod == lod) n += m.indices.size() / 3;
  return int(n);
}

bool ModelAsset::hasLod(int lod) const {
  for (auto& m : meshes)
    if (m.lod == lod) return true;
  return false;
}

std::vector<BonePose> ModelAsset::restPose() const {
  std::vector<BonePose> r(bones.size());
  for (size_t i = 0; i < bones.size(); ++i) r[i] = bones[i].rest;
  return r;
}

void poseToModelSpace(const ModelAsset& model, std::span<const BonePose> local, std::span<Mat4> out) {
  size_t n = std::min({model.bones.size(), local.size(), out.size()});
  for (size_t i = 0; i < n; ++i) {
    const BonePose& p = local[i];
    Mat4 m = Mat4::trs(p.position, p.rotation, p.scale);
    int parent = model.bones[i].parent;
    // An earlier parent's entry is already in model space here, which is why bone order matters. A
    // parent index of i or later is treated as a root, not read before it is written.
    out[i] = parent >= 0 && size_t(parent) < i ? out[size_t(parent)] * m : m;
  }
}

void skinningMatrices(const ModelAsset& model, std::span<const Mat4> modelSpace, std::span<Mat4> out) {
  size_t n = std::min({model.bones.size(), modelSpace.size(), out.size()});
  for (size_t i = 0; i < n; ++i) out[i] = modelSpace[i] * model.bones[i].inverseBind;
}

void blendPoses(std::span<BonePose> inout, std::span<const BonePose> other, float t) {
  if (t <= 0) return;
  size_t n = std::min(inout.size(), other.size());
  // Copying at full weight is exact and keeps a t above 1 from extrapolating.
  if (t >= 1) {
    for (size_t i = 0; i < n; ++i) inout[i] = other[i];
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    BonePose& a = inout[i];
    const BonePose& b = other[i];
    a.position = Vec3::lerpUnclamped(a.position, b.position, t);
    a.rotation = nlerpShortest(a.rotation, b.rotation, t);
    a.scale = Vec3::lerpUnclamped(a.scale, b.scale, t);
  }
}

void addPose(std::span<BonePose> inout, std::span<const BonePose> delta, std::span<const BonePose> reference,
             float t) {
  if (t <= 0) return;
  size_t n = std::min({inout.size(), delta.size(), reference.size()});
  for (size_t i = 0; i < n; ++i) {
    // The turn from reference to delta in the bone's own frame, so it is multiplied on the right
    // below. Scale is not touched.
    Quat d = reference[i].rotation.inverse() * delta[i].rotation;
    if (t < 1) d = nlerpShortest(Quat::identity(), d, t);
    inout[i].rotation = (inout[i].rotation * d).normalized();
    inout[i].position += (delta[i].position - reference[i].position) * t;
  }
}

}  // namespace eng
