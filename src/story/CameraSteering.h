#pragma once
// The small camera components cutscene entries call: switching the live
// virtual camera of a list (CameraManager), setting the blend controller's
// default blend (CameraBlendController), moving a camera or dolly round a
// loop of waypoints (CamSystem), collecting a loop from child objects
// (CameraWaypoint) and carrying an object along with a moving target
// (CopyMovement). The live-camera choice and the blending itself are the
// platform's (platform/camera).
#include <string>
#include <vector>

#include "platform/camera/VirtualCamera.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace game {

class CameraManager : public eng::SceneComponent {
 public:
  std::vector<eng::Ref<eng::VirtualCamera>> cameras;  // the cameras it switches
  int activePriority = 1;    // given to the camera made live
  int inactivePriority = 0;  // given to every other camera of the list

  // Lowers every camera of the list, then raises `cam` (listed or not).
  void ActivateCamera(eng::VirtualCamera* cam);
  void ActivateCameraByIndex(int index);
  // The first camera of the list whose object has this exact name.
  void ActivateCameraByName(std::string name);
};

class CameraBlendController : public eng::SceneComponent {
 public:
  eng::Ref<eng::CameraBrain> brain;  // the main camera's when unset
  eng::Curve curve;                  // what the scene's SetCustom follows

  void SetCut();
  void SetEaseInOut(float duration);
  void SetLinear(float duration);
  // Drops the per-pair table, then blends by `c` over `duration` seconds.
  void SetCustom(const eng::Curve& c, float duration);
  // From a scene event (which carries one value): the same with `curve`.
  void SetCustomCurve(float duration) { SetCustom(curve, duration); }

  void start() override;

 private:
  eng::CameraBrain* findBrain(const char* operation);
};

class CamSystem : public eng::SceneComponent {
 public:
  std::vector<eng::Ref<eng::SceneObject>> waypoints;  // the loop
  float speed = 2;                   // [m/s]; 0 stops travel
  float speedToFaceWaypoint = 0.2f;  // [1/s]
  bool FaceToWaypoint = true;
  eng::Ref<eng::SceneObject> targetObject;  // look-at target
  float rotationSpeed = 5;           // [1/s]
  bool IgnoreY = true;

  void NewSpeed(float NewSpeedOnWaypoint) { speed = NewSpeedOnWaypoint; }
  void NewSpeedToFaceWaypoint(float NewSpeedToFaceWaypoint) { speedToFaceWaypoint = NewSpeedToFaceWaypoint; }
  void NewRotationSpeed(float NewRotationSpeed) { rotationSpeed = NewRotationSpeed; }
  void NewtargetObject(eng::SceneObject* NewtargetObject) { targetObject = NewtargetObject; }
  void NewtargetObjectNull() { targetObject = nullptr; }
  void NewtargetWayPoint(eng::SceneObject* NewtargetWayPoint);

  int currentWaypointIndex() const { return currentWaypointIndex_; }
  void update() override;

 private:
  int currentWaypointIndex_ = 0;
  bool unusedLeftLast_ = false;  // the camera loop never stops at its last waypoint
};

class CameraWaypoint : public eng::SceneComponent {
 public:
  bool drawWaypoints = true;                       // the debug overlay draws the loop
  std::vector<eng::Ref<eng::SceneObject>> wayPoints;  // the children, in order

  void start() override;
  // Clears the list and appends every direct child in order.
  void collect();
};

class CopyMovement : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> target;

  eng::Vec3 velocity() const { return velocity_; }  // the target's last measured [m/s]
  void start() override;
  void update() override;

 private:
  eng::Vec3 lastPosition_;
  eng::Vec3 velocity_;
};

}  // namespace game
