/*
 * Keeps code listeners under numeric ids and runs wired calls through reflection. invoke hands its
 * stored calls to invokeCall, which resolves the target and then either handles the object's own
 * SetActive or looks up a component and an operation by name. A call that fails is logged or
 * skipped, and the ones after it still run.
 */
#include "platform/scene/SceneEvent.h"

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace eng {

int SceneEvent::addListener(Listener l) {
  int id = nextListener_++;
  listeners_.emplace_back(id, std::move(l));
  return id;
}

void SceneEvent::removeListener(int id) {
  std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}

void SceneEvent::invoke() const {
  // Copies: a call may rewire this very event.
  auto calls = calls_;
  // A listener removed while this invoke runs is still called, and one added now waits for the
  // next invoke.
  auto listeners = listeners_;
  for (const auto& call : calls) invokeCall(call);
  for (auto& [id, l] : listeners) l();
}

bool invokeCall(const SceneEventCall& call) {
  SceneObject* target = call.target.get();
  if (!target) return false;  // gone: skipped on purpose
  if (call.component == "SceneObject") {
    if (call.operation == "SetActive" && call.argument.kind == ValueKind::Bool) {
      target->setActive(call.argument.b);
      return true;
    }
    log::error("Event call to unknown object operation \"{}\" on \"{}\"", call.operation, target->name());
    return false;
  }
  SceneComponent* c = target->getComponent(call.component);
  if (!c) {
    log::error("Event call {}.{}: \"{}\" has no {}", call.component, call.operation, target->name(), call.component);
    return false;
  }
  // Arity is part of the lookup: a None argument finds only a zero-argument operation.
  int arity = call.argument.isNone() ? 0 : 1;
  const OperationInfo* op = c->type().operation(call.operation, arity);
  if (!op) {
    log::error("Event call {}.{}: no such operation taking {} argument(s)", call.component, call.operation, arity);
    return false;
  }
  if (!op->call(*c, arity ? std::span<const Value>(&call.argument, 1) : std::span<const Value>())) {
    log::error("Event call {}.{} on \"{}\": the argument does not fit", call.component, call.operation, target->name());
    return false;
  }
  return true;
}

}  // namespace eng
