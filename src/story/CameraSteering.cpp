/*
 * Steers cameras in several independent ways. One component picks the live virtual camera by
 * priority, and another sets the default blend on the camera brain. A third moves its object along
 * a waypoint loop and can turn it toward a target, with its waypoint list and leg index carried
 * from frame to frame. The last two gather waypoints from child objects and repeat another
 * object's displacement.
 */
#include "story/CameraSteering.h"

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/WorldLimits.h"
#include "story/WaypointMover.h"

namespace game {

using eng::CameraBlendStyle;

ENG_COMPONENT(CameraManager) {
  t.field("cameras", &CameraManager::cameras, "the virtual cameras it switches")
      .field("activePriority", &CameraManager::activePriority, "of the live one")
      .field("inactivePriority", &CameraManager::inactivePriority, "of the others")
      .op("ActivateCamera", &CameraManager::ActivateCamera)
      .op("ActivateCameraByIndex", &CameraManager::ActivateCameraByIndex)
      .op("ActivateCameraByName", &CameraManager::ActivateCameraByName);
}

ENG_COMPONENT(CameraBlendController) {
  t.field("brain", &CameraBlendController::brain, "the main camera's when unset")
      .field("curve", &CameraBlendController::curve, "for SetCustom")
      .op("SetCut", &CameraBlendController::SetCut)
      .op("SetEaseInOut", &CameraBlendController::SetEaseInOut)
      .op("SetLinear", &CameraBlendController::SetLinear)
      .op("SetCustom", &CameraBlendController::SetCustomCurve);
}

ENG_COMPONENT(CamSystem) {
  t.field("waypoints", &CamSystem::waypoints, "the loop")
      .field("speed", &CamSystem::speed, "[m/s]; 0 stops").range(0, eng::kMaxSpeed)
      .field("speedToFaceWaypoint", &CamSystem::speedToFaceWaypoint, "[1/s]")
      .field("FaceToWaypoint", &CamSystem::FaceToWaypoint)
      .field("targetObject", &CamSystem::targetObject, "look-at target")
      .field("rotationSpeed", &CamSystem::rotationSpeed, "[1/s]")
      .field("IgnoreY", &CamSystem::IgnoreY)
      .op("NewSpeed", &CamSystem::NewSpeed)
      .op("NewSpeedToFaceWaypoint", &CamSystem::NewSpeedToFaceWaypoint)
      .op("NewRotationSpeed", &CamSystem::NewRotationSpeed)
      .op("NewtargetObject", &CamSystem::NewtargetObject)
      .op("NewtargetObjectNull", &CamSystem::NewtargetObjectNull)
      .op("NewtargetWayPoint", &CamSystem::NewtargetWayPoint);
}

ENG_COMPONENT(CameraWaypoint) {
  t.field("drawWaypoints", &CameraWaypoint::drawWaypoints, "the debug overlay draws the loop")
      .field("wayPoints", &CameraWaypoint::wayPoints, "rebuilt from the children on the first frame");
}

ENG_COMPONENT(CopyMovement) { t.field("target", &CopyMovement::target, "the object whose displacement is copied"); }

// ---- CameraManager ----------------------------------------------------------

void CameraManager::ActivateCamera(eng::VirtualCamera* cam) {
  // All listed cameras are lowered before the chosen one is raised. The chosen camera is usually
  // in the list, so the reverse order would lower it again. Passing null leaves every listed
  // camera at the inactive priority.
  for (auto& c : cameras)
    if (auto* v = c.get()) v->setPriority(inactivePriority);
  if (cam) cam->setPriority(activePriority);
}

void CameraManager::ActivateCameraByIndex(int index) {
  // A bad index returns before any priority changes, so the current camera stays live.
  if (index < 0 || index >= int(cameras.size())) {
    eng::log::warning("Índice de câmera inválido!");
    return;
  }
  // An unset entry passes the range check and arrives as null, which lowers the listed cameras and
  // raises none.
  ActivateCamera(cameras[size_t(index)].get());
}

void CameraManager::ActivateCameraByName(std::string name) {
  for (auto& c : cameras)
    if (auto* v = c.get(); v && v->object().name() == name) {
      ActivateCamera(v);
      // The first match wins when names repeat. Without a match the loop ends with all priorities
      // untouched.
      return;
    }
  eng::log::warning("Câmera não encontrada: {}", name);
}

// ---- CameraBlendController ----------------------------------------------------

void CameraBlendController::start() {
  if (!brain.get()) brain = eng::CameraBrain::ofMainCamera(runtime());
}

// Looks the brain up again whenever the reference is empty, so one that was not there at start can
// still be found by a later call. Returns null after logging the skipped operation, which is why
// each setter tests the result.
eng::CameraBrain* CameraBlendController::findBrain(const char* operation) {
  if (!brain.get()) brain = eng::CameraBrain::ofMainCamera(runtime());
  auto* b = brain.get();
  if (!b)
    eng::log::warning("CameraBlendController on '{}': no blend controller on the main camera; {} skipped",
                      object().name(), operation);
  return b;
}

void CameraBlendController::SetCut() {
  if (auto* b = findBrain("SetCut")) b->defaultBlend = {CameraBlendStyle::Cut, 0, {}};
}

void CameraBlendController::SetEaseInOut(float duration) {
  if (auto* b = findBrain("SetEaseInOut")) b->defaultBlend = {CameraBlendStyle::EaseInOut, duration, {}};
}

void CameraBlendController::SetLinear(float duration) {
  if (auto* b = findBrain("SetLinear")) b->defaultBlend = {CameraBlendStyle::Linear, duration, {}};
}

void CameraBlendController::SetCustom(const eng::Curve& c, float duration) {
  if (auto* b = findBrain("SetCustom")) {
    // Only the custom style also empties the brain's customBlends; the other setters replace just
    // defaultBlend.
    b->customBlends.clear();
    b->defaultBlend = {CameraBlendStyle::Custom, duration, c};
  }
}

// ---- CamSystem ----------------------------------------------------------------

void CamSystem::NewtargetWayPoint(eng::SceneObject* waypoint) {
  redirectCurrentLeg(waypoints, currentWaypointIndex_, waypoint);
}

void CamSystem::update() {
  float dt = time().deltaTime();
  travelStep(object(),
             {waypoints, currentWaypointIndex_, speed, speedToFaceWaypoint, FaceToWaypoint, true, false,
              unusedLeftLast_},
             dt, *this);
  // Runs after the travel step, so the object turns toward the target from its new position, and
  // this rotation comes after any turn made to face the waypoint.
  if (auto* t = targetObject.get()) lookAtStep(object(), *t, rotationSpeed, IgnoreY, dt);
}

// ---- CameraWaypoint -----------------------------------------------------------

void CameraWaypoint::start() { collect(); }

void CameraWaypoint::collect() {
  // Cleared first, so collecting again does not duplicate entries; the loop follows the order of
  // the children.
  wayPoints.clear();
  for (auto* child : object().children()) wayPoints.push_back(child);
}

// ---- CopyMovement -------------------------------------------------------------

void CopyMovement::start() {
  // Takes the baseline for the first update, which then copies only movement made since start and
  // not the target's distance from the origin.
  if (auto* t = target.get()) lastPosition_ = t->position();
}

void CopyMovement::update() {
  auto* t = target.get();
  if (!t) return;
  float dt = time().deltaTime();
  eng::Vec3 now = t->position();
  // A frame without time (time scale 0) drops the target's displacement
  // rather than dividing by zero.
  if (dt > 0) {
    // A target that moves 0.3 m in a 0.02 s frame gives 15 m/s, and multiplying by the same dt
    // yields the 0.3 m step again.
    velocity_ = (now - lastPosition_) / dt;
    object().translate(velocity_ * dt);
  }
  // Refreshed even when dt is zero; otherwise the skipped displacement would be caught up in one
  // jump on the next timed frame.
  lastPosition_ = now;
}

}  // namespace game
