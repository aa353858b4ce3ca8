#pragma once
// A designer-wired list of calls (target object, component type, operation,
// optional fixed argument) plus listeners added in code. Invoking runs the
// calls in order, then the listeners; a call whose target is gone is skipped
// and an empty event does nothing.
#include <functional>
#include <string>
#include <vector>

#include "platform/scene/Handle.h"
#include "platform/scene/Value.h"

namespace eng {

struct OperationInfo;

struct SceneEventCall {
  Ref<SceneObject> target;
  int targetLocalId = -1;  // inside descriptions, before the target exists
  // Component type name, or "SceneObject" for the object's own operations
  // (SetActive).
  std::string component;
  std::string operation;
  Value argument;  // None: the operation takes no argument
};

class SceneEvent {
 public:
  using Listener = std::function<void()>;

  void invoke() const;
  // Returns an id for removeListener.
  int addListener(Listener l);
  void removeListener(int id);
  void removeAllListeners() { listeners_.clear(); }
  bool empty() const { return calls_.empty() && listeners_.empty(); }

  const std::vector<SceneEventCall>& calls() const { return calls_; }
  void setCalls(std::vector<SceneEventCall> calls) { calls_ = std::move(calls); }
  void addCall(SceneEventCall call) { calls_.push_back(std::move(call)); }
  size_t listenerCount() const { return listeners_.size(); }

 private:
  std::vector<SceneEventCall> calls_;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextListener_ = 1;
};

// Runs one call now. False (and a logged error) when the component or
// operation is missing or the argument does not fit.
bool invokeCall(const SceneEventCall& call);

}  // namespace eng
