// The runtime: object lifetime and activation, the frame phases, deferred
// destroys, scene loads, and instantiate (copying live objects and building
// from descriptions share one builder).
#include "platform/scene/Runtime.h"

#include <algorithm>
#include <unordered_map>

#include "platform/scene/Content.h"
#include "platform/scene/Desc.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneEvent.h"

namespace eng {

// The scheduler keeps a reference to time_, so routine waits are measured on this runtime's own
// clock.
Runtime::Runtime(uint64_t seed) : random_(seed), routines_(time_) {}

// Tears down in dependency order: the roots with their hooks, then the object storage, then the
// modules from the back of the list, so the one with the highest order() goes first.
Runtime::~Runtime() {
  // Objects first: their disable and destroy hooks still talk to modules.
  std::vector<SceneObject*> rootsNow = roots();
  for (auto* r : rootsNow) destroyNow(r);
  compactObjects();
  owned_.clear();
  objects_.clear();
  while (!moduleList_.empty()) moduleList_.pop_back();
}

// ---- objects ----------------------------------------------------------------

SceneObject* Runtime::newObject(std::string name, SceneObject* parent) {
  auto o = std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name)));
  SceneObject* raw = o.get();
  touchScene();
  // owned_ holds the memory while objects_ is the plain list that lookups walk; both drop an
  // object in compactObjects.
  owned_.push_back(std::move(o));
  objects_.push_back(raw);
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(raw);
  }
  return raw;
}

// The new object has no components yet, so activating it runs no hooks. Under an inactive parent
// it stays inactive.
SceneObject* Runtime::createObject(std::string name, SceneObject* parent) {
  SceneObject* o = newObject(std::move(name), parent);
  refreshActivation(o);
  return o;
}

// Returns a copy, so callers can destroy objects while they walk it. An object detached by
// destroyNow also counts as a root until compactObjects removes it.
std::vector<SceneObject*> Runtime::roots() const {
  std::vector<SceneObject*> r;
  for (auto* o : objects_)
    if (!o->parent_) r.push_back(o);
  return r;
}

// unloadScene tests surviveLoads_ on roots alone, so a child has to leave its parent first or it
// would go down with it.
void Runtime::keepAcrossLoads(SceneObject* o) {
  if (o->parent_) o->setParent(nullptr, true);
  o->surviveLoads_ = true;
}

SceneObject* Runtime::find(std::string_view name) const {
  // A name with a slash is a path from a root: "Hud/Panel/Icon" gives first = "Hud", and
  // "Panel/Icon" goes to that root's own find. If the target is missing or inactive there, the
  // search goes on with the next root of the same name.
  if (name.find('/') != std::string_view::npos) {
    std::string_view first = name.substr(0, name.find('/'));
    for (auto* o : objects_)
      if (!o->parent_ && o->activeInHierarchy_ && !o->destroyRequested_ && o->name_ == first)
        if (auto* f = o->find(name.substr(first.size() + 1)); f && f->activeInHierarchy_) return f;
    return nullptr;
  }
  // A plain name matches at any depth; among equal names the object created first wins.
  for (auto* o : objects_)
    if (o->activeInHierarchy_ && !o->destroyRequested_ && o->name_ == name) return o;
  return nullptr;
}

SceneObject* Runtime::findWithTag(std::string_view tag) const {
  for (auto* o : objects_)
    if (o->activeInHierarchy_ && !o->destroyRequested_ && o->tag_ == tag) return o;
  return nullptr;
}

std::vector<SceneObject*> Runtime::findAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> r;
  for (auto* o : objects_)
    if (o->activeInHierarchy_ && !o->destroyRequested_ && o->tag_ == tag) r.push_back(o);
  return r;
}

// ---- activation -------------------------------------------------------------

static void collectBecomingActive(SceneObject* o, std::vector<SceneObject*>& out) {
  // An object switched off itself cuts off its whole branch, because nothing below it can become
  // active. Parents enter the list before their children.
  if (!o->activeSelf() || o->destroyed()) return;
  out.push_back(o);
  for (auto* c : o->children())
    if (!c->activeInHierarchy()) collectBecomingActive(c, out);
}

// Brings the active state in line with the parent, the object's own switch and any destroy
// request. It does nothing when the state already fits, so it can be called after any change to
// one of these. A destroy request counts as off, so such an object cannot be activated again.
void Runtime::refreshActivation(SceneObject* o) {
  bool parentActive = o->parent_ ? o->parent_->activeInHierarchy_ : true;
  bool should = parentActive && o->activeSelf_ && !o->destroyRequested_;
  if (should == o->activeInHierarchy_) return;
  touchScene();
  if (!should) {
    deactivate(o);
    return;
  }
  activateBatch({o});
}

// Works in three passes over all roots together: set the flags, run the awakes, run the enables. A
// root that is already active or sits under an inactive parent adds nothing.
void Runtime::activateBatch(const std::vector<SceneObject*>& roots) {
  std::vector<SceneObject*> objs;
  for (auto* r : roots) {
    bool parentActive = r->parent_ ? r->parent_->activeInHierarchy_ : true;
    if (parentActive && !r->activeInHierarchy_) collectBecomingActive(r, objs);
  }
  if (!objs.empty()) touchScene();
  // Weak handles, because a hook may remove components that come later in the batch; those then
  // read as null and are skipped.
  std::vector<Ref<SceneComponent>> comps;
  // The flags are set for the whole batch before the first hook runs, so an awake that looks at
  // another object of the batch already sees it active.
  for (auto* ob : objs) {
    ob->activeInHierarchy_ = true;
    for (auto& c : ob->components_) {
      c->activeInHierarchy_ = true;
      c->refreshRunnable();
      comps.emplace_back(c.get());
    }
  }
  // Every awake of the batch before any onEnable, so what one component
  // registers in awake is there for the others' onEnable.
  for (auto& r : comps)
    if (SceneComponent* c = r.get()) awaken(c);
  for (auto& r : comps)
    if (SceneComponent* c = r.get()) notifyEnabled(c);
}

void Runtime::awaken(SceneComponent* c) {
  // Checked again here because an earlier awake in the batch may have deactivated or destroyed
  // this component. A component skipped now gets its awake on a later activation.
  if (c->awoken_ || !c->activeInHierarchy_ || c->destroyRequested_) return;
  // Set before the call, so an awake that triggers another activation cannot run itself a second
  // time.
  c->awoken_ = true;
  c->awake();
}

void Runtime::notifyEnabled(SceneComponent* c) {
  // enabledNotified_ pairs the hooks: onEnable runs only when the flag is clear, and onDisable
  // only when it is set, so neither comes twice in a row.
  if (!c->isActiveAndEnabled() || c->enabledNotified_ || c->destroyRequested_) return;
  c->enabledNotified_ = true;
  c->onEnable();
  // Queued even if onEnable has just disabled the component: ensureStarted tests the state again
  // when its turn comes.
  queueStart(c);
}

void Runtime::notifyDisabled(SceneComponent* c) {
  if (!c->enabledNotified_) return;
  c->enabledNotified_ = false;
  c->onDisable();
}

static void collectActive(SceneObject* o, std::vector<SceneObject*>& out) {
  // Branches that are already inactive are left out, since their components have had their
  // onDisable.
  if (!o->activeInHierarchy()) return;
  out.push_back(o);
  for (auto* c : o->children()) collectActive(c, out);
}

void Runtime::deactivate(SceneObject* o) {
  std::vector<SceneObject*> objs;
  collectActive(o, objs);
  touchScene();
  std::vector<Ref<SceneComponent>> comps;
  // As in activation, the flags of the whole subtree change before any hook, so an onDisable sees
  // all of it inactive.
  for (auto* ob : objs) {
    ob->activeInHierarchy_ = false;
    for (auto& c : ob->components_) {
      c->activeInHierarchy_ = false;
      c->refreshRunnable();
      comps.emplace_back(c.get());
    }
  }
  for (auto& r : comps) {
    if (SceneComponent* c = r.get()) notifyDisabled(c);
    // Stopping after onDisable also ends routines which that hook started. The handle is read a
    // second time because the hook may have removed the component.
    if (SceneComponent* c = r.get()) routines_.stopAll(c);
  }
}

// The activation steps for a single component, outside a batch: flags, awake, then onEnable and
// the start queue. The handle guards against an awake that removes its own component.
void Runtime::activateComponent(SceneComponent* c) {
  Ref<SceneComponent> r(c);
  c->activeInHierarchy_ = true;
  c->refreshRunnable();
  touchScene();
  awaken(c);
  if (r) notifyEnabled(c);
}

// ---- phase lists ------------------------------------------------------------

void Runtime::registerComponent(SceneComponent* c) {
  // hooks is a bit mask of the type, and a component joins just the lists whose bit is set. It
  // goes into `added`, not `items`, because a phase may be walking `items` now; mergePhase takes
  // it over before the next walk.
  uint32_t hooks = c->type_->hooks;
  for (PhaseList* l : {&fixedList_, &updateList_, &lateList_})
    if (hooks & l->hook) l->added.push_back(c);
}

void Runtime::unregisterComponent(SceneComponent* c) {
  uint32_t hooks = c->type_->hooks;
  for (PhaseList* l : {&fixedList_, &updateList_, &lateList_}) {
    if (!(hooks & l->hook)) continue;
    // The binary search only supplies a place to start scanning. If the scan from there misses the
    // component, the full scan below decides whether it is in the list at all.
    auto it = std::lower_bound(l->items.begin(), l->items.end(), c->orderKey_,
                               [](SceneComponent* const& a, uint64_t key) { return a == nullptr || a->orderKey_ < key; });
    // Nulls sit where removed entries were; fall back to a scan past them.
    auto hit = std::find(it == l->items.end() ? l->items.begin() : it, l->items.end(), c);
    if (hit == l->items.end()) hit = std::find(l->items.begin(), l->items.end(), c);
    if (hit != l->items.end()) {
      *hit = nullptr;
      // The slot is emptied, not erased, so a phase that is walking the list keeps its positions;
      // the flag makes the next mergePhase sweep the slot out.
      l->dirty = true;
    }
    std::erase(l->added, c);
  }
  // The start queue holds raw pointers, so the component must leave it before its memory is freed.
  std::erase(startQueue_, c);
}

void Runtime::mergePhase(PhaseList& l) {
  // Nulls must go first, because the merge below reads orderKey_ through each entry.
  if (l.dirty) {
    std::erase(l.items, nullptr);
    l.dirty = false;
  }
  if (!l.added.empty()) {
    std::sort(l.added.begin(), l.added.end(),
              [](SceneComponent* a, SceneComponent* b) { return a->orderKey_ < b->orderKey_; });
    size_t mid = l.items.size();
    l.items.insert(l.items.end(), l.added.begin(), l.added.end());
    l.added.clear();
    // Both halves are sorted, so one merge restores the order: items with keys 1, 4, 9 and added
    // keys 7, 2 become 1, 2, 4, 7, 9.
    std::inplace_merge(l.items.begin(), l.items.begin() + mid, l.items.end(),
                       [](SceneComponent* a, SceneComponent* b) { return a->orderKey_ < b->orderKey_; });
  }
}

template <void (SceneComponent::*Hook)()>
void Runtime::runPhase(PhaseList& l) {
  mergePhase(l);
  // Indexing, not iterators: new components wait in `added` and removed ones
  // become null, so the vector never moves while it is walked.
  // Components are scattered on the heap; fetching ahead hides most of the
  // miss on each one's first line (its vtable pointer and run flag).
  constexpr size_t kAhead = 12;
  SceneComponent** items = l.items.data();
  for (size_t i = 0, n = l.items.size(); i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(items[i + kAhead]);
    SceneComponent* c = items[i];
    // The run flag is read at the component's turn, so one disabled earlier in the same phase is
    // already skipped.
    if (c && c->runnable_) (c->*Hook)();
  }
}

void Runtime::queueStart(SceneComponent* c) {
  // A component disabled and enabled again before its start is queued twice; runStarts drops the
  // duplicate.
  if (!c->started_) startQueue_.push_back(c);
}

void Runtime::ensureStarted(SceneComponent* c) {
  // An inactive component loses its place in the queue here, but started_ stays false, so its next
  // onEnable queues it again.
  if (c->started_ || !c->isActiveAndEnabled()) return;
  c->started_ = true;
  c->refreshRunnable();
  c->start();
}

void Runtime::runStarts() {
  // A start may activate further components. Those land in the emptied queue and form the next
  // batch, so the loop ends only when a batch queues nothing more.
  while (!startQueue_.empty()) {
    std::vector<SceneComponent*> batch;
    batch.swap(startQueue_);
    std::sort(batch.begin(), batch.end(),
              [](SceneComponent* a, SceneComponent* b) { return a->orderKey_ < b->orderKey_; });
    // Removes just neighbouring duplicates, so it depends on the sort above to bring equal
    // pointers together.
    batch.erase(std::unique(batch.begin(), batch.end()), batch.end());
    std::vector<Ref<SceneComponent>> refs(batch.begin(), batch.end());
    for (auto& r : refs)
      if (SceneComponent* c = r.get()) ensureStarted(c);
  }
}

// ---- the frame ----------------------------------------------------------------

void Runtime::addModule(std::type_index t, std::unique_ptr<RuntimeModule> m) {
  modules_[t] = m.get();
  moduleList_.push_back(std::move(m));
  // The sort is stable, so modules with the same order() run in the order they were added.
  std::stable_sort(moduleList_.begin(), moduleList_.end(),
                   [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

void Runtime::fixedSteps() {
  double dt = time_.fixedDeltaTime();
  // Time left over is carried to later frames: with a step of 0.02, a frame of 0.05 runs two steps
  // and keeps 0.01. The step must be above zero, or the loop would never use the accumulator up.
  fixedAccumulator_ += double(time_.deltaTime());
  // A hair of tolerance so a frame of exactly one step length runs one step.
  while (fixedAccumulator_ >= dt - 1e-7) {
    fixedAccumulator_ -= dt;
    // Advanced before the hooks, so a step sees the time at its end. Components run before the
    // modules' fixedStep, which can thus act on what fixedUpdate has set.
    fixedTime_ += dt;
    time_.beginFixedStep(fixedTime_);
    runPhase<&SceneComponent::fixedUpdate>(fixedList_);
    for (size_t i = 0; i < moduleList_.size(); ++i) moduleList_[i]->fixedStep(float(dt));
    time_.endFixedStep();
    dt = time_.fixedDeltaTime();  // a step may change it (bullet time)
  }
}

void Runtime::step(double unscaledDt) {
  // A held frame runs no component phases, routines, destroys or scene loads. inFrame_ stays false
  // here, so a loadScene called during it is applied at once.
  if (framesHeld_) {
    time_.beginHeldFrame(unscaledDt);
    mainThread_.drain();
    for (size_t i = 0; i < moduleList_.size(); ++i) moduleList_[i]->whileHeld();
    return;
  }
  // While this is set, loadScene only stores its request, so the scene is not replaced under a
  // phase that is walking its lists.
  inFrame_ = true;
  time_.beginFrame(unscaledDt);
  mainThread_.drain();
  // Starts come before the update phases; a component first enabled during update therefore gets
  // its start in the next frame.
  runStarts();
  for (size_t i = 0; i < moduleList_.size(); ++i) moduleList_[i]->input();
  fixedSteps();
  runPhase<&SceneComponent::update>(updateList_);
  // Routines resume between the two updates, so they see the results of update, and lateUpdate
  // sees theirs.
  routines_.resumeDue();
  runPhase<&SceneComponent::lateUpdate>(lateList_);
  for (size_t i = 0; i < moduleList_.size(); ++i) moduleList_[i]->render();
  endOfFrame();
  inFrame_ = false;
}

void Runtime::endOfFrame() {
  // destroy() only marks and queues, so delayedDestroys_ does not change under this loop. Entries
  // that have been acted on, or whose object is gone, are erased after it.
  for (auto& [when, obj] : delayedDestroys_)
    if (obj && when <= time_.now()) destroy(obj.get());
  std::erase_if(delayedDestroys_, [&](auto& d) { return !d.second || d.second->destroyed(); });
  processDestroys();
  // Comes last, when all phases of the frame are done and its destroys have run their hooks.
  if (pendingScene_) applySceneLoad();
}

// ---- destroy ----------------------------------------------------------------

void Runtime::destroy(SceneObject* o) {
  if (!o || o->destroyRequested_) return;
  // From here on the find functions skip the object, but it stays active and its hooks run only in
  // processDestroys. A second request returns above, so it is queued once.
  o->destroyRequested_ = true;
  touchScene();
  pendingDestroyObjects_.emplace_back(o);
}

void Runtime::destroy(SceneObject* o, float delaySeconds) {
  if (!o) return;
  if (delaySeconds <= 0) return destroy(o);
  // With now() at 10 and a delay of 2.5, the object goes in the first endOfFrame where now() has
  // reached 12.5. The weak handle lets it be destroyed earlier by other means.
  delayedDestroys_.emplace_back(time_.now() + delaySeconds, Ref<SceneObject>(o));
}

void Runtime::destroy(SceneComponent* c) {
  if (!c || c->destroyRequested_) return;
  c->destroyRequested_ = true;
  touchScene();
  pendingDestroyComponents_.emplace_back(c);
}

void Runtime::processDestroys() {
  // Destroy hooks may ask for more destroys; those go in the same pass.
  while (!pendingDestroyObjects_.empty() || !pendingDestroyComponents_.empty()) {
    // The list is taken out whole, so requests made by the hooks below collect in a fresh one for
    // the next round of the loop.
    auto comps = std::move(pendingDestroyComponents_);
    pendingDestroyComponents_.clear();
    for (auto& r : comps) {
      SceneComponent* c = r.get();
      if (!c) continue;
      notifyDisabled(c);
      routines_.stopAll(c);
      // A component whose awake never ran gets no onDestroy. The hook comes before unregistering
      // and erasing, since erasing frees the component.
      if (c->awoken_) c->onDestroy();
      unregisterComponent(c);
      auto& list = c->object_->components_;
      auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
      if (it != list.end()) list.erase(it);
    }
    // Objects follow the components, so a component queued along with its own object is already
    // gone here and its hook does not run twice.
    auto objs = std::move(pendingDestroyObjects_);
    pendingDestroyObjects_.clear();
    for (auto& r : objs)
      if (SceneObject* o = r.get()) destroyNow(o);
  }
  compactObjects();
}

// Unlike collectActive this takes inactive branches too, since they are freed with the rest.
static void collectSubtree(SceneObject* o, std::vector<SceneObject*>& out) {
  out.push_back(o);
  for (auto* c : o->children()) collectSubtree(c, out);
}

void Runtime::destroyNow(SceneObject* o) {
  touchScene();
  std::vector<SceneObject*> subtree;
  collectSubtree(o, subtree);
  // Runs the onDisable hooks while the subtree is still attached and not yet marked below its top.
  if (o->activeInHierarchy_) deactivate(o);
  for (auto* ob : subtree) ob->destroyRequested_ = true;
  for (auto* ob : subtree)
    for (size_t i = 0; i < ob->components_.size(); ++i) {
      SceneComponent* c = ob->components_[i].get();
      // deactivate covered active objects only; this also stops routines owned by components in
      // inactive branches.
      routines_.stopAll(c);
      // A component already marked has its own queued destroy and is passed over, so its onDestroy
      // is not called from both places.
      if (c->awoken_ && !c->destroyRequested_) {
        c->destroyRequested_ = true;
        c->onDestroy();
      }
      c->destroyRequested_ = true;
    }
  // Detached after the hooks, so an onDestroy can still reach the parent.
  if (o->parent_) std::erase(o->parent_->children_, o);
  o->parent_ = nullptr;
  // Phase lists and the start queue hold raw pointers, which must be gone before compactObjects
  // frees the components.
  for (auto* ob : subtree)
    for (auto& c : ob->components_) unregisterComponent(c.get());
  // Freed in one sweep later (compactObjects): hooks of other destroys in
  // the same pass may still look at this subtree.
  for (auto* ob : subtree) {
    ob->freed_ = true;
    // The journal must never hand out an object about to be freed.
    if (ob->inMoveJournal_) {
      // The entry becomes null instead of being erased, so other entries keep their positions;
      // readers of the journal have to skip nulls.
      std::replace(movedObjects_.begin(), movedObjects_.end(), ob, static_cast<SceneObject*>(nullptr));
      ob->inMoveJournal_ = false;
    }
  }
  needsCompaction_ = true;
}

void Runtime::trackMovedObjects(bool on) {
  trackingMoves_ = on;
  // Switching off empties the journal and clears each listed object's flag, so flag and list stay
  // in agreement. Switching on leaves both as they are.
  if (on) return;
  for (SceneObject* o : movedObjects_)
    if (o) o->inMoveJournal_ = false;
  movedObjects_.clear();
}

void Runtime::compactObjects() {
  if (!needsCompaction_) return;
  needsCompaction_ = false;
  // The raw list goes first: its test reads freed_ through the pointers, and the erase on owned_
  // frees the objects behind them.
  std::erase_if(objects_, [](SceneObject* x) { return x->freed_; });
  std::erase_if(owned_, [](const std::unique_ptr<SceneObject>& x) { return x->freed_; });
}

// ---- scenes -----------------------------------------------------------------

void Runtime::setContent(std::shared_ptr<Content> content) { content_ = std::move(content); }

bool Runtime::loadScene(int number) {
  // Valid numbers run from 0 to sceneCount() - 1. On any failure the current scene stays loaded
  // and nothing is pending from this call.
  if (!content_ || number < 0 || number >= content_->sceneCount()) {
    log::error("Scene number {} is not in the scene list", number);
    return false;
  }
  std::vector<ContentError> errors;
  auto scene = content_->scene(number, errors);
  if (!scene) {
    logContentErrors(errors);
    return false;
  }
  return loadScene(scene);
}

bool Runtime::loadScene(std::string_view name) {
  if (!content_ || content_->sceneNumber(name) < 0) {
    log::error("Scene \"{}\" is not in the scene list", name);
    return false;
  }
  return loadScene(content_->sceneNumber(name));
}

bool Runtime::loadScene(std::shared_ptr<const SceneDesc> scene) {
  if (!scene) return false;
  pendingScene_ = std::move(scene);  // the last request of a frame wins
  // During a frame the request waits for endOfFrame, so true means accepted, not yet built.
  if (!inFrame_) applySceneLoad();
  return true;
}

// Does not wait for the end of the frame. The scene must not be null, because applySceneLoad reads
// it without a check.
void Runtime::loadSceneNow(std::shared_ptr<const SceneDesc> scene) {
  pendingScene_ = std::move(scene);
  applySceneLoad();
}

void Runtime::unloadScene() {
  // Modules are told while the old objects still exist.
  for (size_t i = 0; i < moduleList_.size(); ++i) moduleList_[i]->sceneUnloading();
  for (auto* r : roots())
    if (!r->surviveLoads_) destroyNow(r);
  compactObjects();
  startQueue_.clear();
  delayedDestroys_.clear();
}

void Runtime::applySceneLoad() {
  // Taken out first, so a loadScene made by a hook during this load is kept as a new request. The
  // local pointer also keeps the description alive while pending fields point into it.
  auto scene = std::move(pendingScene_);
  pendingScene_.reset();
  processDestroys();
  unloadScene();
  // Number and name change before the build, so the awakes of the new scene already read them.
  sceneNumber_ = scene->number;
  sceneName_ = scene->name;
  time_.markLevelLoad();
  buildScene(*scene);
  // At this point awake and onEnable of the new objects have run, but their starts wait for the
  // next runStarts.
  for (size_t i = 0; i < moduleList_.size(); ++i) moduleList_[i]->sceneLoaded();
}

// ---- building from descriptions ---------------------------------------------

struct Runtime::BuildContext {
  // Built objects by their id in the description; references are looked up here once everything is
  // built.
  std::unordered_map<int, SceneObject*> objects;
  struct PendingField {
    Ref<SceneComponent> component;
    // field and value are borrowed, and value points into the description, which must therefore
    // outlive resolveReferences.
    const FieldInfo* field;
    const Value* value;
  };
  std::vector<PendingField> fields;
};

// Builds the subtree without activating it and only notes the field values, because a reference
// may name an object that is built later.
SceneObject* Runtime::buildObject(const ObjectDesc& d, SceneObject* parent, BuildContext& ctx) {
  SceneObject* o = newObject(d.name, parent);
  o->tag_ = d.tag;
  o->layer_ = d.layer;
  o->activeSelf_ = d.active;
  o->localPosition_ = d.position;
  o->localRotation_ = d.rotation;
  o->localScale_ = d.scale;
  // Needed because the local transform members were written directly above.
  o->markTransformDirty();
  // A negative id means the object has none and cannot be referred to by id.
  if (d.localId >= 0) ctx.objects[d.localId] = o;
  for (const ComponentDesc& cd : d.components) {
    if (!cd.type || !cd.type->create) continue;
    auto c = cd.type->create();
    c->enabled_ = cd.enabled;
    c->refreshRunnable();
    SceneComponent* raw = o->addComponentOfType(*cd.type, std::move(c));  // no hooks: not active yet
    for (auto& [f, v] : cd.fields) ctx.fields.push_back({Ref<SceneComponent>(raw), f, &v});
  }
  for (const ObjectDesc& ch : d.children) buildObject(ch, o, ctx);
  return o;
}

static Value resolveValue(const Value& v, const std::unordered_map<int, SceneObject*>& objects) {
  // An id that was not built resolves to null, not to an error.
  auto lookup = [&](int id) -> SceneObject* {
    auto it = objects.find(id);
    return it == objects.end() ? nullptr : it->second;
  };
  switch (v.kind) {
    case ValueKind::Object:
      if (v.localId >= 0) return Value::fromObject(lookup(v.localId));
      return v;
    case ValueKind::Component:
      // The target is an object id plus a component index: localId 3 with i = 1 is the second
      // component of object 3. An index out of range gives null. Without an id the value already
      // holds its reference and passes through.
      if (v.localId >= 0) {
        SceneObject* o = lookup(v.localId);
        SceneComponent* c = nullptr;
        if (o && v.i >= 0 && size_t(v.i) < o->components().size()) c = o->components()[size_t(v.i)].get();
        return Value::fromComponent(c);
      }
      return v;
    case ValueKind::Event: {
      Value r = v;
      // Calls go into a new event, so the description's own event keeps its ids and can be built
      // from again.
      r.event = std::make_shared<SceneEvent>();
      if (v.event)
        for (SceneEventCall call : v.event->calls()) {
          if (call.targetLocalId >= 0) {
            call.target = lookup(call.targetLocalId);
            call.targetLocalId = -1;
          }
          call.argument = resolveValue(call.argument, objects);
          r.event->addCall(std::move(call));
        }
      return r;
    }
    case ValueKind::List:
    case ValueKind::Record: {
      Value r = v;
      // Lists and records may nest, so references are resolved at any depth.
      for (auto& e : r.list) e = resolveValue(e, objects);
      return r;
    }
    default:
      return v;
  }
}

void Runtime::resolveReferences(BuildContext& ctx) {
  for (auto& pf : ctx.fields) {
    SceneComponent* c = pf.component.get();
    // The component may be gone by now. A field that refuses its value is logged, and the
    // remaining ones are still set.
    if (!c) continue;
    if (!pf.field->set(*c, resolveValue(*pf.value, ctx.objects)))
      log::error("Field \"{}\" of {} on \"{}\" could not take its value", pf.field->name, c->typeName(),
                 c->object().name());
  }
}

void Runtime::activateBuilt(const std::vector<SceneObject*>& roots) { activateBatch(roots); }

void Runtime::buildScene(const SceneDesc& scene) {
  BuildContext ctx;
  std::vector<SceneObject*> built;
  // All roots are built and wired before any is activated, so an awake can use references to every
  // part of the scene, and modules see the objects in sceneBuilt before their first hook.
  for (const ObjectDesc& d : scene.roots) built.push_back(buildObject(d, nullptr, ctx));
  resolveReferences(ctx);
  for (size_t i = 0; i < moduleList_.size(); ++i) moduleList_[i]->sceneBuilt(built);
  activateBuilt(built);
}

SceneObject* Runtime::instantiate(const ObjectDesc& desc, SceneObject* parent) {
  BuildContext ctx;
  SceneObject* o = buildObject(desc, parent, ctx);
  resolveReferences(ctx);
  refreshActivation(o);
  return o;
}

SceneObject* Runtime::instantiate(const PrefabRef& prefab, Vec3 position, Quat rotation, SceneObject* parent) {
  if (!prefab) {
    log::error("Instantiate called with no prefab");
    return nullptr;
  }
  BuildContext ctx;
  SceneObject* o = buildObject(*prefab, parent, ctx);
  // Placed before activation, so awake already sees the final position; the description's scale is
  // kept.
  o->setPositionAndRotation(position, rotation);
  resolveReferences(ctx);
  refreshActivation(o);
  return o;
}

// Live object -> description. References into the copied subtree become
// local ids; references elsewhere stay as they are.
namespace {
struct Snapshotter {
  std::unordered_map<const SceneObject*, int> ids;

  void assign(const SceneObject* o) {
    // The id is read before the insertion, which changes the size. Numbering is parent first: A
    // with children B and D, where B has child C, gives A 0, B 1, C 2, D 3.
    int id = int(ids.size());
    ids[o] = id;
    for (auto* c : o->children())
      if (!c->destroyed()) assign(c);
  }

  // Counts as snap does, leaving out destroyed components: in a list of a destroyed X, then Y and
  // Z, the index of Z is 1. The result matches the component's place in the copy.
  static int liveIndex(const SceneComponent* c) {
    int i = 0;
    for (auto& x : c->object().components()) {
      if (x.get() == c) return i;
      if (!x->destroyed()) ++i;
    }
    return -1;
  }

  // The reverse of resolveValue: a live reference into the subtree is cleared and replaced by an
  // id, which the build turns into a reference to the copy.
  Value remap(const Value& v) const {
    switch (v.kind) {
      case ValueKind::Object:
        if (auto it = ids.find(v.object.get()); v.object && it != ids.end()) {
          Value r = v;
          r.object.reset();
          r.localId = it->second;
          return r;
        }
        return v;
      case ValueKind::Component:
        if (SceneComponent* c = v.component.get()) {
          if (auto it = ids.find(&c->object()); it != ids.end()) {
            Value r = v;
            r.component.reset();
            r.localId = it->second;
            r.i = liveIndex(c);
            return r;
          }
        }
        return v;
      case ValueKind::Event: {
        Value r = v;
        r.event = std::make_shared<SceneEvent>();
        if (v.event)
          for (SceneEventCall call : v.event->calls()) {
            if (auto it = ids.find(call.target.get()); call.target && it != ids.end()) {
              call.targetLocalId = it->second;
              call.target.reset();
            }
            call.argument = remap(call.argument);
            r.event->addCall(std::move(call));
          }
        return r;
      }
      case ValueKind::List:
      case ValueKind::Record: {
        Value r = v;
        for (auto& e : r.list) e = remap(e);
        return r;
      }
      default:
        return v;
    }
  }

  ObjectDesc snap(const SceneObject* o) const {
    ObjectDesc d;
    // assign must have run on the same root first, since at() throws for an unknown object. Both
    // skip destroyed children, so they cover the same objects.
    d.localId = ids.at(o);
    d.name = o->name();
    d.tag = o->tag();
    d.layer = o->layer();
    d.active = o->activeSelf();
    d.position = o->localPosition();
    d.rotation = o->localRotation();
    d.scale = o->localScale();
    for (auto& c : o->components()) {
      if (c->destroyed()) continue;
      ComponentDesc cd;
      cd.type = &c->type();
      cd.enabled = c->enabled();
      // Stores a pointer into the type's field table, so the table must outlive the description.
      for (const FieldInfo& f : cd.type->fields) cd.fields.emplace_back(&f, remap(f.get(*c)));
      d.components.push_back(std::move(cd));
    }
    for (auto* ch : o->children())
      if (!ch->destroyed()) d.children.push_back(snap(ch));
    return d;
  }
};
}  // namespace

SceneObject* Runtime::instantiate(SceneObject* original, SceneObject* parent) {
  if (!original) {
    log::error("Instantiate called with no object");
    return nullptr;
  }
  Snapshotter s;
  s.assign(original);
  ObjectDesc d = s.snap(original);
  // Example without rotation or scale: an original at local x 1 under a parent at x 10 is copied
  // to x 11. With a parent given, the local values are used under it unchanged.
  if (!parent) {  // a root copy keeps the original's world placement
    d.position = original->position();
    d.rotation = original->rotation();
    d.scale = original->lossyScale();
  }
  return instantiate(d, parent);
}

SceneObject* Runtime::instantiate(SceneObject* original, Vec3 position, Quat rotation, SceneObject* parent) {
  if (!original) {
    log::error("Instantiate called with no object");
    return nullptr;
  }
  Snapshotter s;
  s.assign(original);
  ObjectDesc d = s.snap(original);
  BuildContext ctx;
  // Builds here instead of calling the description overload, because that one activates before the
  // placement could be set.
  SceneObject* o = buildObject(d, parent, ctx);
  o->setPositionAndRotation(position, rotation);
  resolveReferences(ctx);
  refreshActivation(o);
  return o;
}

}  // namespace eng
