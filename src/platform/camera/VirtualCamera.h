#pragma once
// Virtual cameras and the blend controller that shows them.
//
// A VirtualCamera is a placed view (its object's pose and a field of view)
// with a priority. The CameraBrain on the main camera makes the main camera
// follow the live virtual camera: of the active, enabled ones with their
// priority switch on and a priority above 0, the highest priority; on a
// tie, the one whose priority was written (or that was enabled) last, so
// the camera a scene has just raised wins over an equal one. Cameras at 0
// or below stand by: a scene full of placed cutscene cameras leaves the
// player's view alone until one of them is raised.
//
// Who drives the main camera: its rig (CameraControl, a fixed pose, ...)
// runs first; the brain runs after every other lateUpdate and, while a
// virtual camera is live or a blend is under way, overwrites the main
// camera's pose and field of view with the blended view. When no virtual
// camera is live any more, the brain blends back to the pose the rig keeps
// writing (or the one the camera had before the brain took it over) and then
// leaves the camera alone, restoring its own field of view.
//
// A switch blends from the view shown at that moment (which may itself be
// mid-blend) to the new live camera, by the per-pair table when it lists the
// pair (camera object names, "*" for any) or else by the default blend.
// Blends run on scaled time: at time scale 0 they hold.
#include <array>
#include <cstdint>
#include <string_view>
#include <string>
#include <vector>

#include "platform/camera/Curve.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/render/EnumNames.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

class Camera;

class VirtualCamera : public SceneComponent {
 public:
  int priority = 0;             // highest is live; 0 or below stands by
  bool priorityEnabled = true;  // off: the camera is never live
  float fieldOfView = 60;       // vertical [deg, 1..179]

  // Writes the priority with its switch on.
  void setPriority(int p);
  // Order of the last priority write or enable; ties go to the latest.
  uint64_t priorityStamp() const { return stamp_; }

  void onEnable() override;

 private:
  uint64_t stamp_ = 0;
};

enum class CameraBlendStyle { Cut, EaseInOut, Linear, Custom };
inline constexpr std::array<std::string_view, 4> kCameraBlendStyleNames{"cut", "easeInOut", "linear", "custom"};
template <>
struct ValueTraits<CameraBlendStyle> : EnumByName<CameraBlendStyle, kCameraBlendStyleNames> {};

struct CameraBlend {
  CameraBlendStyle style = CameraBlendStyle::EaseInOut;
  float duration = 2;  // [s, >= 0]; 0 cuts whatever the style
  Curve curve;         // for "custom": progress 0..1 over time 0..1
  // Share of the way from the old view to the new one at `t` of 0..1.
  float weight(float t) const;
  static void describe(RecordBuilder<CameraBlend>& r) {
    r.name("CameraBlend")
        .field("style", &CameraBlend::style)
        .field("duration", &CameraBlend::duration)
        .field("curve", &CameraBlend::curve);
  }
};

struct CameraPairBlend {
  std::string from;  // camera object name, "*" for any (the rig's own view is "")
  std::string to;
  CameraBlend blend;
  static void describe(RecordBuilder<CameraPairBlend>& r) {
    r.name("CameraPairBlend")
        .field("from", &CameraPairBlend::from)
        .field("to", &CameraPairBlend::to)
        .field("blend", &CameraPairBlend::blend);
  }
};

class CameraBrain : public SceneComponent {
 public:
  CameraBlend defaultBlend;                  // switches the table does not list
  std::vector<CameraPairBlend> customBlends;  // per pair, first match wins
  bool logSwitches = true;                    // "Camera: ..." lines when the live camera changes

  // The brain on the main camera's object, or null.
  static CameraBrain* ofMainCamera(const Runtime& runtime);
  // The camera that wins by priority now (null: the rig's own view).
  VirtualCamera* pickLive() const;
  VirtualCamera* liveCamera() const { return live_.get(); }
  bool blending() const { return blendTime_ < blend_.duration && blend_.duration > 0 && blend_.style != CameraBlendStyle::Cut; }
  // The blend of the latest switch, and the scaled time it has run.
  const CameraBlend& currentBlend() const { return blend_; }
  float blendTime() const { return blendTime_; }
  // The blend in force for a switch between these (either may be null).
  CameraBlend blendFor(const VirtualCamera* from, const VirtualCamera* to) const;
  // The view shown this frame.
  Vec3 viewPosition() const { return outPos_; }
  Quat viewRotation() const { return outRot_; }
  float viewFieldOfView() const { return outFov_; }
  bool driving() const { return driving_; }

  void awake() override;
  void lateUpdate() override;

 private:
  struct Pose {
    Vec3 position;
    Quat rotation;
    float fov = 60;
  };
  Pose poseOf(const VirtualCamera* cam) const;  // null: the rig's view
  void begin(VirtualCamera* to);

  Ref<VirtualCamera> live_;
  bool hadLive_ = false;  // live_ was set (it may be gone since)
  Pose from_;             // the view when the blend started (a snapshot)
  Ref<VirtualCamera> fromCamera_;  // followed while alive, when the blend started on a settled camera
  bool fromIsCamera_ = false;
  bool fromIsRig_ = false;
  bool started_ = false;  // the first switch (scene start) is a cut
  CameraBlend blend_{CameraBlendStyle::Cut, 0, {}};  // none under way until the first switch
  float blendTime_ = 0;
  bool driving_ = false;
  Pose rig_;             // the rig's latest view
  Pose written_;         // what the brain wrote last frame
  Vec3 outPos_;
  Quat outRot_;
  float outFov_ = 60;
};

}  // namespace eng
