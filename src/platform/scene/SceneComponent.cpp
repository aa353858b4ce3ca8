/*
 * Implements a component's switching on and off, its routines and its delayed calls by handing the
 * work to the runtime that owns it. Enabling updates the cached runnable flag here, then lets the
 * runtime run the hooks. Routines started by name are looked up in the type's registry and end in
 * the same scheduler call as those passed in directly. Delayed calls are built on top as routines
 * under a prefixed name, so starting, stopping and querying them needs no separate timer list.
 */
#include "platform/scene/SceneComponent.h"

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace eng {

SceneComponent::~SceneComponent() = default;

Runtime& SceneComponent::runtime() const { return *runtime_; }
Time& SceneComponent::time() const { return runtime_->time(); }
Random& SceneComponent::random() const { return runtime_->random(); }
const std::string& SceneComponent::typeName() const { return type_->name; }

void SceneComponent::setEnabled(bool enabled) {
  bool changed = enabled_ != enabled;
  enabled_ = enabled;
  // Refreshed before the hooks run, so code inside them already sees the new state.
  refreshRunnable();
  // Comes before the early return: a switch on an inactive object runs no hook but still outdates
  // kept lookups.
  if (changed && object_) runtime().touchScene();
  if (!changed || destroyRequested_ || !activeInHierarchy_) return;
  if (enabled) runtime().notifyEnabled(this);
  else runtime().notifyDisabled(this);
}

RoutineHandle SceneComponent::startRoutine(std::string_view name, Routine routine) {
  // Tests the object, not enabled(), so a disabled component on an active object may still start
  // routines.
  if (!object_ || !object_->activeInHierarchy() || destroyRequested_) {
    log::warning("Routine \"{}\" of {} on \"{}\" not started: the object is inactive", name,
                 type_ ? type_->name : std::string("component"), object_ ? object_->name() : std::string());
    return {};
  }
  return runtime().routines().start(this, std::string(name), std::move(routine));
}

RoutineHandle SceneComponent::startRoutine(std::string_view name) {
  const RoutineInfo* info = type_ ? type_->routine(name) : nullptr;
  if (!info) {
    log::error("{} on \"{}\" has no routine \"{}\"", typeName(), object_->name(), name);
    return {};
  }
  return startRoutine(name, info->create(*this));
}

void SceneComponent::stopRoutine(std::string_view name) { runtime().routines().stopByName(this, name); }
void SceneComponent::stopRoutine(RoutineHandle handle) { runtime().routines().stop(handle); }
void SceneComponent::stopAllRoutines() {
  if (object_) runtime().routines().stopAll(this);
}
bool SceneComponent::isRoutineRunning(std::string_view name) const {
  return object_ && object_->runtime().routines().isRunning(this, name);
}

// Invokes are routines named "invoke:<operation>", so they stop with the
// rest when the object is deactivated or destroyed.
static std::string invokeName(std::string_view op) { return "invoke:" + std::string(op); }

// The name is taken by value because the coroutine outlives the caller's string view.
Routine SceneComponent::invokeRoutine(std::string name, float delay, float repeatRate) {
  co_await waitSeconds(delay);
  for (;;) {
    // Looked up after the wait, so an unknown name is logged when the call falls due, not when it
    // is requested. With delay 2 and repeatRate 0.5, calls fall due at about 2, 2.5 and 3 seconds.
    const OperationInfo* op = type_->operation(name, 0);
    if (!op) {
      log::error("{} on \"{}\" has no operation \"{}\" to invoke", typeName(), object_->name(), name);
      co_return;
    }
    op->call(*this, {});
    if (repeatRate <= 0) co_return;
    co_await waitSeconds(repeatRate);
  }
}

void SceneComponent::invoke(std::string_view name, float delay) {
  startRoutine(invokeName(name), invokeRoutine(std::string(name), delay, 0));
}
void SceneComponent::invokeRepeating(std::string_view name, float delay, float repeatRate) {
  startRoutine(invokeName(name), invokeRoutine(std::string(name), delay, repeatRate));
}
void SceneComponent::cancelInvoke(std::string_view name) { stopRoutine(invokeName(name)); }
void SceneComponent::cancelInvoke() { runtime().routines().stopByPrefix(this, "invoke:"); }
bool SceneComponent::isInvoking(std::string_view name) const { return isRoutineRunning(invokeName(name)); }

}  // namespace eng
