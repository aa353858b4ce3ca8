/*
 * Implements scene objects: lazily computed world poses, parent and child links, components,
 * messages by name and contact hooks. Pose setters write the local pose and mark the subtree
 * dirty; the world pose is rebuilt from the parents on the next read. Activation, component
 * registration and destruction go through the Runtime, which also holds the journal of changed
 * objects. Message and contact dispatch collect Refs to the receivers before calling any of them,
 * because a handler may change the very lists being walked.
 */
#include "platform/scene/SceneObject.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace eng {

SceneObject::SceneObject(Runtime& rt, std::string name) : runtime_(&rt), name_(std::move(name)) {
  creationSeq_ = rt.nextObjectSeq();
}

SceneObject::~SceneObject() = default;

void SceneObject::setLayer(int layer) {
  if (layer < 0 || layer > 31) {
    log::error("Layer {} for \"{}\" is outside 0..31; kept {}", layer, name_, layer_);
    return;
  }
  if (layer == layer_) return;
  layer_ = layer;
  // Queries read the layer as it is, but physics drops the contacts a new
  // layer no longer makes: it looks at what the journal holds.
  noteInJournal();
}

// ---- activation -------------------------------------------------------------

void SceneObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // An object already marked for destruction records the flag but is not activated again;
  // switching it off still goes through the runtime.
  if (destroyRequested_ && active) return;
  runtime_->refreshActivation(this);
}

// ---- transform --------------------------------------------------------------

void SceneObject::markTransformDirty() {
  // Does not stop at objects that are already dirty: transformVersion_ must rise in the whole
  // subtree on every change, or a reader comparing versions would miss a move. One setter call
  // therefore costs time in proportion to the subtree.
  worldDirty_ = true;
  ++transformVersion_;
  ++poseEpoch_;
  noteInJournal();
  for (auto* c : children_) c->markTransformDirty();
}

void SceneObject::noteInJournal() {
  // The flag keeps an object from being listed twice, so whoever empties movedObjects_ must also
  // reset it, or later moves go unrecorded. Freed objects stay out because the journal holds raw
  // pointers.
  if (!inMoveJournal_ && !freed_ && runtime_->trackingMoves_) {
    inMoveJournal_ = true;
    runtime_->movedObjects_.push_back(this);
  }
}

void SceneObject::refreshWorld() const {
  // A clean object returns without looking at its parents. That is right only because
  // markTransformDirty reaches every descendant, so a clean object has no dirty ancestor.
  if (!worldDirty_) return;
  if (parent_) {
    parent_->refreshWorld();
    worldRotation_ = (parent_->worldRotation_ * localRotation_).normalized();
    worldScale_ = Vec3::scale(parent_->worldScale_, localScale_);
    // Scale, rotate, then offset: under an unrotated parent at x = 10 with scale 2, local x = 1
    // lands at world x = 12.
    worldPosition_ = parent_->worldPosition_ + parent_->worldRotation_ * Vec3::scale(parent_->worldScale_, localPosition_);
  } else {
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
    worldPosition_ = localPosition_;
  }
  worldDirty_ = false;
}

void SceneObject::setLocalPosition(Vec3 p) {
  localPosition_ = p;
  markTransformDirty();
}
void SceneObject::setLocalRotation(Quat q) {
  localRotation_ = q.normalized();
  markTransformDirty();
}
void SceneObject::setLocalScale(Vec3 s) {
  localScale_ = s;
  markTransformDirty();
}

// Divides per axis and gives 0 where the divisor is 0, so (6, 4, 5) by (2, 0, 1) is (3, 0, 5). No
// infinity arises from a flattened parent, but the position along that axis is lost.
static Vec3 safeDivide(Vec3 a, Vec3 s) {
  auto d = [](float x, float y) { return y != 0 ? x / y : 0.0f; };
  return {d(a.x, s.x), d(a.y, s.y), d(a.z, s.z)};
}

void SceneObject::setPosition(Vec3 p) {
  if (parent_) {
    parent_->refreshWorld();
    // Undoes refreshWorld's steps in reverse: subtract, unrotate, divide. With the parent at x =
    // 10 and scale 2, world x = 12 becomes local x = 1.
    localPosition_ = safeDivide(parent_->worldRotation_.inverse() * (p - parent_->worldPosition_), parent_->worldScale_);
  } else {
    localPosition_ = p;
  }
  markTransformDirty();
}

void SceneObject::setRotation(Quat q) {
  q = q.normalized();
  localRotation_ = parent_ ? (parent_->rotation().inverse() * q).normalized() : q;
  markTransformDirty();
}

void SceneObject::setPositionAndRotation(Vec3 p, Quat q) {
  setPosition(p);
  setRotation(q);
}

void SceneObject::lookAt(Vec3 worldPoint, Vec3 up) {
  Vec3 d = worldPoint - position();
  // Closer than about 1e-6 units (the limit is squared) there is no usable direction, so the
  // rotation is kept.
  if (d.sqrMagnitude() < 1e-12f) return;
  setRotation(Quat::lookRotation(d, up));
}

Vec3 SceneObject::transformPoint(Vec3 local) const {
  refreshWorld();
  return worldPosition_ + worldRotation_ * Vec3::scale(worldScale_, local);
}

Vec3 SceneObject::inverseTransformPoint(Vec3 world) const {
  refreshWorld();
  return safeDivide(worldRotation_.inverse() * (world - worldPosition_), worldScale_);
}

// ---- hierarchy --------------------------------------------------------------

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
  if (parent == parent_) return;
  // Walking up from the new parent also catches an object parented to itself. A cycle would make
  // markTransformDirty recurse without end.
  for (SceneObject* p = parent; p; p = p->parent_)
    if (p == this) {
      log::error("Cannot parent \"{}\" under its own descendant \"{}\"", name_, parent->name_);
      return;
    }
  // Read while the old parent is still linked; after relinking, a dirty pose would be computed
  // against the new one.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
    surviveLoads_ = false;  // only roots survive loads
  }
  if (keepWorld) {
    if (parent_) {
      // World scale 6 under a parent of scale 2 gives local scale 3. Where the parent's scale is 0
      // the local value becomes 0, so keepWorld cannot hold on that axis.
      localScale_ = safeDivide(ws, parent_->lossyScale());
      localRotation_ = (parent_->rotation().inverse() * wr).normalized();
      localPosition_ = safeDivide(parent_->rotation().inverse() * (wp - parent_->position()), parent_->lossyScale());
    } else {
      localScale_ = ws;
      localRotation_ = wr;
      localPosition_ = wp;
    }
  }
  markTransformDirty();
  // New ancestors can change whether this object is active in the hierarchy although activeSelf_
  // is untouched.
  runtime_->refreshActivation(this);
}

SceneObject* SceneObject::child(int index) const {
  if (index < 0 || index >= int(children_.size())) return nullptr;
  return children_[index];
}

int SceneObject::siblingIndex() const {
  // A root reports 0, the same as a first child.
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return int(std::find(s.begin(), s.end(), this) - s.begin());
}

void SceneObject::setSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  std::erase(s, this);
  // Clamped after the removal, so the index counts places among the other siblings: in A, B, C,
  // moving A to 1 gives B, A, C, and 2 or more puts it last.
  index = std::clamp(index, 0, int(s.size()));
  s.insert(s.begin() + index, this);
}

// Follows the first live child that matches each part and does not backtrack: with two children
// named A, only the first is searched for "A/B". An empty path returns this object, a trailing
// slash changes nothing, and a leading slash looks for a child with an empty name.
SceneObject* SceneObject::find(std::string_view path) const {
  const SceneObject* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const SceneObject* next = nullptr;
    for (auto* c : cur->children_)
      if (!c->destroyRequested_ && c->name_ == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(cur);
}

bool SceneObject::isChildOf(const SceneObject* ancestor) const {
  // Starts at the object itself, so an object counts as its own child here.
  for (const SceneObject* p = this; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

SceneObject* SceneObject::root() {
  SceneObject* r = this;
  while (r->parent_) r = r->parent_;
  return r;
}

// ---- components -------------------------------------------------------------

SceneComponent* SceneObject::addComponent(std::string_view typeName) {
  const TypeInfo* t = types::find(typeName);
  if (!t || !t->create) {
    log::error("Cannot add unknown component \"{}\" to \"{}\"", typeName, name_);
    return nullptr;
  }
  return addComponentOfType(*t, t->create());
}

void SceneObject::setTag(std::string t) {
  tag_ = std::move(t);
  runtime_->touchScene();
}

SceneComponent* SceneObject::addComponentOfType(const TypeInfo& type, std::unique_ptr<SceneComponent> c) {
  SceneComponent* raw = c.get();
  runtime_->touchScene();
  // Owner, runtime, type and order key are filled in before the runtime receives the component.
  // Registration comes before activation, which happens right away only if the object is active in
  // the hierarchy.
  raw->object_ = this;
  raw->runtime_ = runtime_;
  raw->type_ = &type;
  raw->creationSeq_ = runtime_->nextComponentSeq();
  // Flipping the top bit makes signed orders compare correctly as unsigned: -1 becomes 0x7fffffff,
  // 0 becomes 0x80000000 and 1 becomes 0x80000001. The low half breaks ties by creation order.
  raw->orderKey_ = (uint64_t(uint32_t(type.executionOrder) ^ 0x80000000u) << 32) | (raw->creationSeq_ & 0xffffffffu);
  components_.push_back(std::move(c));
  runtime_->registerComponent(raw);
  if (activeInHierarchy_) runtime_->activateComponent(raw);
  return raw;
}

void SceneObject::removeComponent(SceneComponent* c) { runtime_->destroy(c); }

SceneComponent* SceneObject::getComponent(std::string_view typeName) const {
  // Compares the exact type name, so a base type's name does not find a derived component, unlike
  // the template version with its dynamic_cast.
  for (auto& c : components_)
    if (!c->destroyRequested_ && c->type_->name == typeName) return c.get();
  return nullptr;
}

SceneComponent* findComponentMatching(SceneObject* object, bool (*match)(const SceneComponent*)) {
  if (!object) return nullptr;
  for (auto& c : object->components())
    if (!c->destroyed() && match(c.get())) return c.get();
  return nullptr;
}

// ---- messages ---------------------------------------------------------------

int SceneObject::deliver(std::vector<SceneObject*> targets, std::string_view name, const Value* arg, Receivers r) {
  // Snapshot the receivers first: a handler may deactivate or destroy things.
  struct Receiver {
    Ref<SceneComponent> component;
    // Points into the type's own operations list, which must not change while handlers run.
    const OperationInfo* op;
  };
  std::vector<Receiver> receivers;
  for (SceneObject* o : targets) {
    if (!o->activeInHierarchy_) continue;
    for (auto& c : o->components_) {
      if (c->destroyRequested_) continue;
      for (const auto& op : c->type_->operations) {
        if (op.name != name) continue;
        // A component that has both a zero-argument and a one-argument form of the name is called
        // twice when an argument is given. Without one, the one-argument form is passed over.
        if (op.arity == 0 || (arg && op.arity == 1)) receivers.push_back({Ref<SceneComponent>(c.get()), &op});
      }
    }
  }
  if (receivers.empty()) {
    if (r == Receivers::Required) log::error("Message \"{}\" sent to \"{}\" has no receiver", name, name_);
    return 0;
  }
  int delivered = 0;
  for (auto& rc : receivers) {
    SceneComponent* c = rc.component.get();
    // Gone since the snapshot. Active state is not tested again, so a handler that deactivates an
    // object does not by that alone stop its later receivers.
    if (!c) continue;
    if (rc.op->arity == 0) {
      rc.op->call(*c, {});
    } else if (!rc.op->call(*c, std::span<const Value>(arg, 1))) {
      log::error("Message \"{}\" to {} on \"{}\": argument of kind {} does not fit", name, c->typeName(),
                 c->object().name(), valueKindName(arg->kind));
      // A receiver whose argument did not fit is left out of the returned count.
      continue;
    }
    ++delivered;
  }
  return delivered;
}

int SceneObject::sendMessage(std::string_view name, Receivers r) { return deliver({this}, name, nullptr, r); }
int SceneObject::sendMessage(std::string_view name, const Value& arg, Receivers r) {
  return deliver({this}, name, &arg, r);
}

static std::vector<SceneObject*> selfAndAncestors(SceneObject* o) {
  std::vector<SceneObject*> v;
  for (; o; o = o->parent()) v.push_back(o);
  return v;
}
static void selfAndDescendants(SceneObject* o, std::vector<SceneObject*>& out) {
  out.push_back(o);
  for (auto* c : o->children()) selfAndDescendants(c, out);
}

int SceneObject::sendMessageUpwards(std::string_view name, Receivers r) {
  return deliver(selfAndAncestors(this), name, nullptr, r);
}
int SceneObject::sendMessageUpwards(std::string_view name, const Value& arg, Receivers r) {
  return deliver(selfAndAncestors(this), name, &arg, r);
}
int SceneObject::broadcastMessage(std::string_view name, const Value& arg, Receivers r) {
  std::vector<SceneObject*> all;
  selfAndDescendants(this, all);
  // A None argument is turned into no argument, reaching only zero-argument handlers. sendMessage
  // with an explicit None still offers it to one-argument handlers.
  return deliver(all, name, arg.isNone() ? nullptr : &arg, r);
}

// ---- contacts ---------------------------------------------------------------

template <class F>
static void forEachLiveComponent(SceneObject& o, Runtime& rt, F&& f) {
  std::vector<Ref<SceneComponent>> snapshot;
  for (auto& c : o.components()) snapshot.emplace_back(c.get());
  for (auto& r : snapshot) {
    SceneComponent* c = r.get();
    if (!c || !c->isActiveAndEnabled() || c->destroyed()) continue;
    rt.ensureStarted(c);
    // Starting can run component code that disables it, hence the second test.
    if (c->isActiveAndEnabled()) f(*c);
  }
}

void SceneObject::dispatchTriggerEnter(Collider& other) {
  forEachLiveComponent(*this, *runtime_, [&](SceneComponent& c) { c.onTriggerEnter(other); });
}
void SceneObject::dispatchTriggerExit(Collider& other) {
  forEachLiveComponent(*this, *runtime_, [&](SceneComponent& c) { c.onTriggerExit(other); });
}
void SceneObject::dispatchCollisionEnter(const Collision& col) {
  forEachLiveComponent(*this, *runtime_, [&](SceneComponent& c) { c.onCollisionEnter(col); });
}

// ---- values -----------------------------------------------------------------

Value Value::fromObject(SceneObject* o) {
  Value r;
  r.kind = ValueKind::Object;
  r.object = o;
  return r;
}
Value Value::fromComponent(SceneComponent* c) {
  Value r;
  r.kind = ValueKind::Component;
  r.component = c;
  return r;
}

bool ValueTraits<Ref<SceneObject>>::from(const Value& v, Ref<SceneObject>& out) {
  if (v.kind == ValueKind::None) {
    out = nullptr;
    return true;
  }
  if (v.kind == ValueKind::Object) {
    out = v.object;
    return true;
  }
  // A component value converts to its owning object. If the component is gone the result is null,
  // yet the conversion still succeeds; only other kinds fail.
  if (v.kind == ValueKind::Component) {
    SceneComponent* c = v.component.get();
    out = c ? &c->object() : nullptr;
    return true;
  }
  return false;
}
bool ValueTraits<SceneObject*>::from(const Value& v, SceneObject*& out) {
  Ref<SceneObject> r;
  // On a mismatch the caller's pointer is left as it was.
  if (!ValueTraits<Ref<SceneObject>>::from(v, r)) return false;
  out = r.get();
  return true;
}
// A null reference still gives a value of kind Object, so isNone() is false for it.
Value ValueTraits<Ref<SceneObject>>::to(const Ref<SceneObject>& x) { return Value::fromObject(x.get()); }

const char* valueKindName(ValueKind k) {
  // With no default case, a compiler can warn when a new kind lacks a name.
  switch (k) {
    case ValueKind::None: return "none";
    case ValueKind::Bool: return "bool";
    case ValueKind::Int: return "int";
    case ValueKind::Float: return "float";
    case ValueKind::String: return "string";
    case ValueKind::Vec3: return "vector";
    case ValueKind::Quat: return "rotation";
    case ValueKind::Color: return "colour";
    case ValueKind::Object: return "object reference";
    case ValueKind::Component: return "component reference";
    case ValueKind::Prefab: return "prefab";
    case ValueKind::Event: return "event";
    case ValueKind::List: return "list";
    case ValueKind::Record: return "record";
  }
  return "?";
}

}  // namespace eng
