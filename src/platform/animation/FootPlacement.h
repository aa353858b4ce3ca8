#pragma once
// Feet on the ground for a walking character on slopes and steps: after the
// animation, each foot looks down for the ground under it; the hips drop by
// what the lower foot needs, each leg's limb solver puts its foot at the
// ground height it found (keeping the lift the animation gave it), and the
// foot tilts to the ground's slope. Rests while the bones are a ragdoll's.
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

class SkinnedModel;

class FootPlacement : public SceneComponent {
 public:
  Ref<SkinnedModel> model;   // unset: the SkinnedModel on this object or under it
  float weight = 1;          // [0..1]
  float maxStep = 0.45f;     // highest step or deepest drop a foot follows [m, > 0]
  float rayStart = 0.6f;     // how far above the character's origin the ground is looked for [m, > 0]
  float footHeight = 0.09f;  // ankle above the sole [m, >= 0]
  float hipsSpeed = 8;       // how fast the hips settle [1/s, > 0]
  int groundMask = ~(1 << 13);  // layers that count as ground (not NPC body parts)

  void lateUpdate() override;

  // Last frame's hips drop [m] and each foot's correction (left, right).
  float hipsOffset() const { return hipsOffset_; }
  float footOffset(int side) const { return side == 0 ? offsets_[0] : offsets_[1]; }

 private:
  SkinnedModel* skinned() const;
  float hipsOffset_ = 0;
  float offsets_[2] = {0, 0};
};

}  // namespace eng
