#pragma once
// Base of every component. The runtime calls the hooks only while the
// component is enabled and its object active in the hierarchy:
//   awake      once, at the object's first activation (creation hook)
//   onEnable   synchronously whenever it becomes enabled and active
//   start      once, at phase 2 of the first frame after it became so
//   fixedUpdate / update / lateUpdate   every fixed step / frame
//   onTriggerEnter/Exit, onCollisionEnter   after a fixed step (physics)
//   onDisable  whenever it stops being enabled and active; always before
//   onDestroy  once, when the component or its object is destroyed.
// The base takes no operation names of its own beyond these hooks, so game
// components are free to expose scene operations such as Enable or Destroy.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/SmallPool.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Routine.h"

namespace eng {

class SceneObject;
class Runtime;
class Time;
class Random;
struct TypeInfo;
class Collider;    // platform/physics
struct Collision;  // platform/physics

class SceneComponent : public Handled {
 public:
  SceneComponent() = default;
  ~SceneComponent() override;
  // Components of one size share chunks: the frame's phase walks touch
  // thousands of them.
  ENG_POOLED_ALLOCATION

  SceneObject& object() const { return *object_; }
  Runtime& runtime() const;
  Time& time() const;
  Random& random() const;
  const TypeInfo& type() const { return *type_; }
  const std::string& typeName() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const { return enabled_ && activeInHierarchy_; }
  bool started() const { return started_; }
  bool destroyed() const { return destroyRequested_; }
  uint64_t creationSeq() const { return creationSeq_; }

  // ---- routines -------------------------------------------------------
  // Starting on an inactive object is refused (logged), as there is no frame
  // loop to resume it.
  RoutineHandle startRoutine(std::string_view name, Routine routine);
  RoutineHandle startRoutine(Routine routine) { return startRoutine({}, std::move(routine)); }
  // Starts a routine registered on this component's type by name.
  RoutineHandle startRoutine(std::string_view name);
  void stopRoutine(std::string_view name);
  void stopRoutine(RoutineHandle handle);
  void stopAllRoutines();
  bool isRoutineRunning(std::string_view name) const;
  // Calls the registered zero-argument operation `name` after `delay`
  // seconds, then every `repeatRate` seconds when that is above 0.
  void invoke(std::string_view name, float delay);
  void invokeRepeating(std::string_view name, float delay, float repeatRate);
  void cancelInvoke(std::string_view name);
  void cancelInvoke();
  bool isInvoking(std::string_view name) const;

  // ---- hooks ----------------------------------------------------------
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void fixedUpdate() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void onTriggerEnter(Collider&) {}
  virtual void onTriggerExit(Collider&) {}
  virtual void onCollisionEnter(const Collision&) {}
  virtual void onDisable() {}
  virtual void onDestroy() {}

 private:
  friend class SceneObject;
  friend class Runtime;
  friend class RoutineScheduler;
  Routine invokeRoutine(std::string name, float delay, float repeatRate);

  void refreshRunnable() { runnable_ = enabled_ && activeInHierarchy_ && started_; }

  // First, so the phase walks find it in the vtable pointer's cache line.
  bool runnable_ = false;  // enabled, active in the hierarchy and started: its phase hooks run
  bool enabled_ = true;
  bool activeInHierarchy_ = false;  // cached from the object
  bool awoken_ = false;
  bool started_ = false;
  SceneObject* object_ = nullptr;
  Runtime* runtime_ = nullptr;  // the object's, kept here: time() is asked every frame by thousands
  const TypeInfo* type_ = nullptr;
  uint64_t creationSeq_ = 0;
  uint64_t orderKey_ = 0;  // execution order then creation, for phase sorting
  bool enabledNotified_ = false;  // onEnable ran without a matching onDisable
  bool destroyRequested_ = false;
  std::vector<uint32_t> routines_;  // scheduler records owned
};

}  // namespace eng
