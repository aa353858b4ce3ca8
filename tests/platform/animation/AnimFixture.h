#pragma once
// Small skeletons and clips for the animation tests: a three-bone arm along
// +x (shoulder, elbow, hand) and a humanoid from the asset maker.
#include <memory>
#include <string>

#include "platform/animation/AnimatorController.h"
#include "platform/animation/ModelAsset.h"

namespace eng::test {

// Bones "Root" (at the origin), "Upper" (+1 x), "Lower" (+1 x), "Hand" (+1 x).
inline std::shared_ptr<ModelAsset> armModel() {
  auto m = std::make_shared<ModelAsset>();
  m->name = "arm";
  const char* names[] = {"Root", "Upper", "Lower", "Hand"};
  for (int i = 0; i < 4; ++i) {
    ModelBone b;
    b.name = names[i];
    b.parent = i - 1;
    b.rest.position = i == 0 ? Vec3::zero() : Vec3(1, 0, 0);
    b.inverseBind = Mat4::trs({-float(i), 0, 0}, Quat::identity(), Vec3::one());
    m->bones.push_back(b);
  }
  return m;
}

// A clip turning `bone` about y from 0 to `degrees` over `seconds`.
inline AnimationClip turnClip(const std::string& name, int bone, float degrees, float seconds) {
  AnimationClip c;
  c.name = name;
  c.duration = seconds;
  ClipChannel ch;
  ch.bone = bone;
  ch.path = ClipChannel::Path::Rotation;
  for (int k = 0; k <= 10; ++k) {
    float t = float(k) / 10;
    Quat q = Quat::euler(0, degrees * t, 0);
    ch.times.push_back(t * seconds);
    ch.values.insert(ch.values.end(), {q.x, q.y, q.z, q.w});
  }
  c.channels.push_back(ch);
  return c;
}

inline float yawOf(const BonePose& p) { return (p.rotation * Vec3::forward()).x >= 0
                                                ? Vec3::angle(Vec3::forward(), p.rotation * Vec3::forward())
                                                : -Vec3::angle(Vec3::forward(), p.rotation * Vec3::forward()); }

}  // namespace eng::test
