/*
 * On each lateUpdate the brain notes where the rig has put the main camera, picks the live virtual
 * camera and writes the blended view over the rig's. It tells the rig's movement from its own by
 * comparing the object with written_, its last output, so the pose must be read before it is
 * overwritten. A change of live camera goes through begin, which fixes the starting view and takes
 * a blend from blendFor; weight then turns elapsed time into a share of the way.
 */
#include "platform/camera/VirtualCamera.h"

#include <cmath>

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace eng {

ENG_COMPONENT(VirtualCamera) {
  t.field("priority", &VirtualCamera::priority, "highest is live")
      .field("priorityEnabled", &VirtualCamera::priorityEnabled, "off: never live")
      .field("fieldOfView", &VirtualCamera::fieldOfView, "vertical [deg, 1..179]").range(1, 179)
      .op("SetPriority", &VirtualCamera::setPriority);
}

ENG_COMPONENT(CameraBrain) {
  t.field("defaultBlend", &CameraBrain::defaultBlend, "style, duration [s] and curve of unlisted switches")
      .field("customBlends", &CameraBrain::customBlends, "per pair of camera names (\"*\" any)")
      .field("logSwitches", &CameraBrain::logSwitches)
      .executionOrder(10000);  // after every rig has placed the camera
}

namespace {
// One counter serves all virtual cameras, so their stamps can be compared; the first is 1, above
// the 0 of a camera not yet stamped.
uint64_t nextStamp() {
  static uint64_t stamp = 0;
  return ++stamp;
}
const char* styleText(CameraBlendStyle s) {
  switch (s) {
    case CameraBlendStyle::Cut: return "cut";
    case CameraBlendStyle::EaseInOut: return "ease-in-out";
    case CameraBlendStyle::Linear: return "linear";
    case CameraBlendStyle::Custom: return "custom";
  }
  return "?";
}
// The negated comparison makes a NaN duration a cut too, like zero and negative ones.
bool isCut(const CameraBlend& b) { return b.style == CameraBlendStyle::Cut || !(b.duration > 0); }
}  // namespace

// Assigning the priority field directly leaves the stamp alone. Calling this wins ties even when
// the value stays the same.
void VirtualCamera::setPriority(int p) {
  priority = p;
  priorityEnabled = true;
  stamp_ = nextStamp();
}

void VirtualCamera::onEnable() { stamp_ = nextStamp(); }

float CameraBlend::weight(float t) const {
  if (isCut(*this)) return 1;
  t = mathf::clamp01(t);
  switch (style) {
    case CameraBlendStyle::Cut: return 1;
    case CameraBlendStyle::Linear: return t;
    case CameraBlendStyle::EaseInOut: return t * t * (3 - 2 * t);
    case CameraBlendStyle::Custom: return curve.evaluate(t);
  }
  return 1;
}

CameraBrain* CameraBrain::ofMainCamera(const Runtime& runtime) {
  Camera* cam = Camera::main(runtime);
  return cam ? cam->object().getComponent<CameraBrain>() : nullptr;
}

VirtualCamera* CameraBrain::pickLive() const {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* v : runtime().findObjectsOfType<VirtualCamera>()) {
    if (!v->isActiveAndEnabled() || !v->priorityEnabled || v->priority <= 0) continue;
    if (!best || v->priority > best->priority ||
        (v->priority == best->priority && v->priorityStamp() > best->priorityStamp()))
      best = v;
  }
  return best;
}

CameraBlend CameraBrain::blendFor(const VirtualCamera* from, const VirtualCamera* to) const {
  std::string fromName = from ? from->object().name() : std::string();
  std::string toName = to ? to->object().name() : std::string();
  // An exact name beats "*"; among equals the first entry wins.
  const CameraPairBlend* best = nullptr;
  int bestScore = -1;
  for (const auto& e : customBlends) {
    bool fromAny = e.from == "*", toAny = e.to == "*";
    if ((!fromAny && e.from != fromName) || (!toAny && e.to != toName)) continue;
    // An exact "from" outweighs an exact "to": both exact score 3, "from" alone 2, "to" alone 1,
    // and two "*" 0, which still beats the initial -1.
    int score = (fromAny ? 0 : 2) + (toAny ? 0 : 1);
    if (score > bestScore) {
      best = &e;
      bestScore = score;
    }
  }
  return best ? best->blend : defaultBlend;
}

// Seeds the shown view, so the view accessors hold the camera's real pose before the first
// lateUpdate.
void CameraBrain::awake() {
  outPos_ = object().position();
  outRot_ = object().rotation();
  if (auto* cam = object().getComponent<Camera>()) outFov_ = cam->fieldOfView;
}

CameraBrain::Pose CameraBrain::poseOf(const VirtualCamera* cam) const {
  if (!cam) return rig_;
  return {cam->object().position(), cam->object().rotation(), cam->fieldOfView};
}

void CameraBrain::begin(VirtualCamera* to) {
  VirtualCamera* was = live_.get();
  // Must be read before blend_ and blendTime_ are replaced below, since blending() depends on
  // both.
  bool settled = !blending();
  // A settled camera (or the rig) is followed through the blend; a view
  // caught mid-blend is frozen where it was.
  from_ = driving_ ? Pose{outPos_, outRot_, outFov_} : rig_;
  fromCamera_ = settled ? was : nullptr;
  fromIsCamera_ = settled && was;
  // Neither flag is set when a blend was interrupted, or when the live camera vanished while the
  // brain was driving; from_ then remains the fixed start.
  fromIsRig_ = settled && !was && !driving_;
  blend_ = started_ ? blendFor(was, to) : CameraBlend{CameraBlendStyle::Cut, 0, {}};
  blendTime_ = 0;
  live_ = to;
  hadLive_ = to != nullptr;
  if (logSwitches) {
    std::string how = isCut(blend_) ? std::string("cut")
                                    : format("{} over {} s", styleText(blend_.style), blend_.duration);
    if (to) log::info("Camera: '{}' is live ({})", to->object().name(), how);
    else log::info("Camera: back to the main camera's own view ({})", how);
  }
}

void CameraBrain::lateUpdate() {
  Camera* cam = object().getComponent<Camera>();
  Vec3 pos = object().position();
  Quat rot = object().rotation();
  // Whatever moved the camera since the brain last wrote it is the rig.
  bool moved = !driving_ || Vec3::distance(pos, written_.position) > 1e-5f ||
               std::fabs(Quat::dot(rot, written_.rotation)) < 0.999999f;
  // If nothing moved, the pose just read is the brain's own output and rig_ must keep its older
  // value. The dot product is compared by magnitude because q and -q are the same rotation.
  if (moved) {
    rig_.position = pos;
    rig_.rotation = rot;
  }
  // Tracked apart from the pose, so a rig that writes just one of them does not take the brain's
  // blended value for the other.
  if (cam && (!driving_ || std::fabs(cam->fieldOfView - written_.fov) > 1e-4f)) rig_.fov = cam->fieldOfView;

  VirtualCamera* want = pickLive();
  VirtualCamera* cur = live_.get();
  // The second test catches a live camera that has gone with none to replace it: want and cur are
  // then both null, and only hadLive_ shows that a switch is due.
  bool switched = want != cur || (!cur && hadLive_);
  // Time is not added on the frame of the switch, so a blend starts at 0, on the old view.
  if (switched) begin(want);
  else blendTime_ += time().deltaTime();
  // Set even when nothing switched, so a camera raised after the first frame blends in from the
  // rig instead of cutting.
  started_ = true;

  // With no live camera, the brain keeps driving until the blend back to the rig has run out.
  if (!live_.get() && !blending()) {
    if (driving_) {
      // Hand the camera back as the rig left it.
      object().setPositionAndRotation(rig_.position, rig_.rotation);
      if (cam) {
        cam->fieldOfView = rig_.fov;
        cam->drawAttached = true;
      }
      driving_ = false;
    }
    outPos_ = object().position();
    outRot_ = object().rotation();
    outFov_ = cam ? cam->fieldOfView : outFov_;
    return;
  }
  // Read again every frame, so the blend heads for where the target is now, not where it was at
  // the switch.
  Pose target = poseOf(live_.get());
  Pose src = from_;
  if (fromIsCamera_) {
    // If that camera has gone, src stays at the snapshot in from_.
    if (auto* f = fromCamera_.get()) src = poseOf(f);
  } else if (fromIsRig_) {
    src = rig_;
  }
  // For example, 0.5 s into a 2 s ease-in-out gives t = 0.25 and w = 0.0625 * 2.5 = 0.15625; a
  // field of view going from 60 to 40 then shows 56.875.
  float w = blending() ? blend_.weight(blendTime_ / blend_.duration) : 1;
  // A custom curve may leave 0..1: position and field of view overshoot with it, while rotation
  // stops at the end pose.
  outPos_ = Vec3::lerpUnclamped(src.position, target.position, w);
  outRot_ = Quat::slerp(src.rotation, target.rotation, mathf::clamp01(w));
  outFov_ = src.fov + (target.fov - src.fov) * w;
  object().setPositionAndRotation(outPos_, outRot_);
  if (cam) {
    cam->fieldOfView = outFov_;
    cam->drawAttached = false;  // the rig's weapon stays with the rig's view
  }
  driving_ = true;
  written_ = {outPos_, outRot_, outFov_};
}

}  // namespace eng
