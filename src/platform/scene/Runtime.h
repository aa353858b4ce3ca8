#pragma once
// One game runtime: the objects of the loaded scene (and the survivors of
// earlier ones), the frame loop, routines, time, random, the main-thread
// queue and the platform modules (physics, navigation, ...).
//
// A frame (step):
//   1 drain the main-thread queue (also at time scale 0)
//   2 start for components that became enabled and active
//   3 input (modules)
//   4 fixed steps due on scaled time: fixedUpdate, then each module's step
//     (physics, with its trigger and collision events)
//   5 update   6 routines due   7 lateUpdate   8 render (modules)
//   9 end of frame: pending destroys, then a pending scene load.
// While frames are held (a full-screen advert is up, as a phone suspends
// the game under it) a step only moves the unscaled clock, drains the
// main-thread queue and gives modules their whileHeld() tick.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/scene/RoutineScheduler.h"
#include "platform/scene/SceneObject.h"

namespace eng {

class Runtime;
class Content;
struct SceneDesc;
struct ObjectDesc;

// A platform service living as long as the runtime, with optional frame
// phase hooks. Modules run in `order()`, then creation order.
class RuntimeModule {
 public:
  virtual ~RuntimeModule() = default;
  virtual int order() const { return 0; }
  virtual void input() {}
  virtual void fixedStep(float /*dt*/) {}
  virtual void render() {}
  // New scene objects exist with their fields set, before any awake.
  virtual void sceneBuilt(const std::vector<SceneObject*>& /*roots*/) {}
  // After the new scene's awake/onEnable passes.
  virtual void sceneLoaded() {}
  // Before the old scene's objects are destroyed.
  virtual void sceneUnloading() {}
  // Each step while frames are held, after the main-thread queue drained.
  virtual void whileHeld() {}
};

class Runtime {
  friend class SceneObject;  // records moves in the journal
 public:
  explicit Runtime(uint64_t seed = 1);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Time& time() { return time_; }
  Random& random() { return random_; }
  MainThreadQueue& mainThread() { return mainThread_; }
  RoutineScheduler& routines() { return routines_; }

  // ---- objects --------------------------------------------------------
  // Creates an active root object. Its components' hooks run as they are added.
  SceneObject* createObject(std::string name, SceneObject* parent = nullptr);
  // Deferred to the end of the frame; the object and its subtree.
  void destroy(SceneObject* o);
  void destroy(SceneObject* o, float delaySeconds);
  void destroy(SceneComponent* c);
  // The object (a root, or detached to the root) survives scene loads.
  void keepAcrossLoads(SceneObject* o);
  bool keptAcrossLoads(const SceneObject* o) const { return o->surviveLoads_; }

  // Copies a live object and its subtree (fields through the type registry);
  // references inside the subtree point at the copies.
  SceneObject* instantiate(SceneObject* original, SceneObject* parent = nullptr);
  SceneObject* instantiate(SceneObject* original, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
  SceneObject* instantiate(const PrefabRef& prefab, Vec3 position, Quat rotation, SceneObject* parent = nullptr);
  SceneObject* instantiate(const ObjectDesc& desc, SceneObject* parent = nullptr);

  // Active objects only, creation order; a name may be a path "A/B".
  SceneObject* find(std::string_view name) const;
  SceneObject* findWithTag(std::string_view tag) const;
  std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const {
    for (auto* o : objects_)
      if (!o->destroyRequested_ && (includeInactive || o->activeInHierarchy_))
        if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (auto* o : objects_)
      if (!o->destroyRequested_ && (includeInactive || o->activeInHierarchy_))
        for (auto* t : o->getComponents<T>()) out.push_back(t);
    return out;
  }
  std::vector<SceneObject*> roots() const;
  const std::vector<SceneObject*>& allObjects() const { return objects_; }

  // ---- moved objects --------------------------------------------------
  // A journal of the objects whose world pose or layer changed (children of
  // a moved parent included), so a consumer such as physics resyncs only
  // those.
  // Recorded only while some consumer asked for it; each object is listed
  // once until the next drain.
  void trackMovedObjects(bool on);
  bool tracksMovedObjects() const { return trackingMoves_; }
  // Calls f(SceneObject&) for each object moved since the last drain, then
  // empties the journal. Objects destroyed since they moved are left out;
  // one whose destroy is still pending (end of frame) is listed, as its
  // components still act until then.
  template <class F>
  void drainMovedObjects(F&& f) {
    // f may move objects again: those land in the next drain.
    std::vector<SceneObject*> batch;
    batch.swap(movedObjects_);
    for (SceneObject* o : batch)
      if (o) o->inMoveJournal_ = false;
    for (SceneObject* o : batch)
      if (o && !o->freed_) f(*o);
    batch.clear();
    if (movedObjects_.empty()) movedObjects_.swap(batch);  // keep the capacity
  }

  // ---- frames ---------------------------------------------------------
  void step(double unscaledDt);
  int frame() const { return int(time_.frameCount()); }
  // Holds (or resumes) the game's frames; see the top of this file.
  void holdFrames(bool hold) { framesHeld_ = hold; }
  bool framesHeld() const { return framesHeld_; }
  bool inFrame() const { return inFrame_; }

  // ---- scenes ---------------------------------------------------------
  void setContent(std::shared_ptr<Content> content);
  Content* content() const { return content_.get(); }
  // Checks the scene now and loads it at the end of the frame (the last
  // request of a frame wins). False, with the errors logged, when the scene
  // is unknown or its file is bad; the current scene stays.
  bool loadScene(int number);
  bool loadScene(std::string_view name);
  bool loadScene(std::shared_ptr<const SceneDesc> scene);
  // Builds a scene at once, outside the frame (start-up, tests).
  void loadSceneNow(std::shared_ptr<const SceneDesc> scene);
  int activeSceneNumber() const { return sceneNumber_; }
  const std::string& activeSceneName() const { return sceneName_; }
  bool sceneLoadPending() const { return pendingScene_ != nullptr; }

  // ---- modules --------------------------------------------------------
  template <class T>
  T& module() {
    auto it = modules_.find(typeid(T));
    if (it != modules_.end()) return *static_cast<T*>(it->second);
    auto m = std::make_unique<T>(*this);
    T* raw = m.get();
    addModule(typeid(T), std::move(m));
    return *raw;
  }
  template <class T>
  T* findModule() const {
    auto it = modules_.find(typeid(T));
    return it == modules_.end() ? nullptr : static_cast<T*>(it->second);
  }
  // Services without frame hooks (localization, prefs, ads): any type.
  template <class T>
  void setService(std::shared_ptr<T> s) {
    services_[typeid(T)] = std::shared_ptr<void>(s, s.get());
  }
  template <class T>
  T* service() const {
    auto it = services_.find(typeid(T));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // ---- internal (components and objects) ------------------------------
  void registerComponent(SceneComponent* c);
  void unregisterComponent(SceneComponent* c);
  void queueStart(SceneComponent* c);
  void ensureStarted(SceneComponent* c);
  // Recomputes active-in-hierarchy below `o` and runs the hooks that follow:
  // awake (first activation), then onEnable, for all that became active;
  // onDisable (and the end of their routines) for all that stopped being so.
  void refreshActivation(SceneObject* o);
  void activateComponent(SceneComponent* c);
  // The hooks of becoming (in)active, each run at most once per change.
  void awaken(SceneComponent* c);
  void notifyEnabled(SceneComponent* c);
  void notifyDisabled(SceneComponent* c);
  uint64_t nextObjectSeq() { return ++objectSeq_; }
  uint64_t nextComponentSeq() { return ++componentSeq_; }
  // How many components were ever made: a search for a component that
  // found nothing need not run again until this moves.
  uint64_t componentsMade() const { return componentSeq_; }
  // Moves whenever objects or components come, go, switch on or off or
  // change tag: answers to "which object is ..." questions can be kept
  // until it moves.
  uint64_t sceneEpoch() const { return sceneEpoch_; }
  void touchScene() { ++sceneEpoch_; }
  // One such answer, kept by the runtime it belongs to (Camera::main's).
  struct KeptLookup {
    uint64_t epoch = 0;
    SceneComponent* found = nullptr;
  };
  KeptLookup& mainCameraLookup() const { return mainCameraLookup_; }

 private:
  struct PhaseList {
    uint32_t hook;
    std::vector<SceneComponent*> items;  // sorted by orderKey; null = removed
    std::vector<SceneComponent*> added;
    bool dirty = false;
  };
  void addModule(std::type_index t, std::unique_ptr<RuntimeModule> m);
  void runStarts();
  template <void (SceneComponent::*Hook)()>
  void runPhase(PhaseList& list);
  void mergePhase(PhaseList& list);
  void fixedSteps();
  void endOfFrame();
  void processDestroys();
  void destroyNow(SceneObject* o);
  void compactObjects();
  void applySceneLoad();
  void unloadScene();
  void buildScene(const SceneDesc& scene);
  struct BuildContext;
  SceneObject* buildObject(const ObjectDesc& d, SceneObject* parent, BuildContext& ctx);
  void resolveReferences(BuildContext& ctx);
  void activateBuilt(const std::vector<SceneObject*>& roots);
  void activateBatch(const std::vector<SceneObject*>& roots);
  void deactivate(SceneObject* o);
  SceneObject* newObject(std::string name, SceneObject* parent);

  Time time_;
  Random random_;
  MainThreadQueue mainThread_;
  RoutineScheduler routines_;
  std::shared_ptr<Content> content_;

  std::vector<SceneObject*> objects_;  // creation order; owned via owned_
  std::vector<SceneObject*> movedObjects_;  // null = destroyed since listed
  bool trackingMoves_ = false;
  std::vector<std::unique_ptr<SceneObject>> owned_;
  std::vector<SceneComponent*> startQueue_;
  PhaseList fixedList_{kHookFixedUpdate}, updateList_{kHookUpdate}, lateList_{kHookLateUpdate};
  std::vector<Ref<SceneObject>> pendingDestroyObjects_;
  std::vector<Ref<SceneComponent>> pendingDestroyComponents_;
  std::vector<std::pair<double, Ref<SceneObject>>> delayedDestroys_;

  std::unordered_map<std::type_index, RuntimeModule*> modules_;
  std::vector<std::unique_ptr<RuntimeModule>> moduleList_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;

  std::shared_ptr<const SceneDesc> pendingScene_;
  int sceneNumber_ = -1;
  std::string sceneName_;
  double fixedAccumulator_ = 0;
  double fixedTime_ = 0;
  uint64_t objectSeq_ = 0, componentSeq_ = 0;
  uint64_t sceneEpoch_ = 1;
  mutable KeptLookup mainCameraLookup_;
  bool inFrame_ = false;
  bool framesHeld_ = false;
  bool needsCompaction_ = false;
};

}  // namespace eng
