#pragma once
// An object of the loaded scene: name, tag, layer, transform hierarchy,
// active flags and components. The object is its own transform.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/Value.h"

namespace eng {

class Runtime;
struct TypeInfo;

enum class Receivers { Optional, Required };

class SceneObject : public Handled {
 public:
  ~SceneObject() override;

  Runtime& runtime() const { return *runtime_; }
  uint64_t creationSeq() const { return creationSeq_; }
  Ref<SceneObject> ref() { return Ref<SceneObject>(this); }

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t);
  bool compareTag(std::string_view t) const { return tag_ == t; }
  int layer() const { return layer_; }
  // 0..31; anything else is logged and ignored.
  void setLayer(int layer);

  // ---- activation -----------------------------------------------------
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);
  bool destroyed() const { return destroyRequested_; }

  // ---- transform ------------------------------------------------------
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalPosition(Vec3 p);
  void setLocalRotation(Quat q);
  void setLocalScale(Vec3 s);
  void setLocalEulerAngles(Vec3 deg) { setLocalRotation(Quat::euler(deg)); }

  Vec3 position() const { refreshWorld(); return worldPosition_; }
  Quat rotation() const { refreshWorld(); return worldRotation_; }
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  // Product of the scales up the hierarchy (rotation skew ignored).
  Vec3 lossyScale() const { refreshWorld(); return worldScale_; }
  void setPosition(Vec3 p);
  void setRotation(Quat q);
  void setEulerAngles(Vec3 deg) { setRotation(Quat::euler(deg)); }
  void setPositionAndRotation(Vec3 p, Quat q);
  void translate(Vec3 worldDelta) { setPosition(position() + worldDelta); }
  void rotate(Vec3 localEulerDeg) { setLocalRotation(localRotation_ * Quat::euler(localEulerDeg)); }
  void lookAt(Vec3 worldPoint, Vec3 up = Vec3::up());

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;
  Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
  Vec3 inverseTransformDirection(Vec3 world) const { return rotation().inverse() * world; }
  // Bumped whenever the world pose of this object changes (also through a
  // parent), so physics can resync only what moved.
  uint64_t transformVersion() const { return transformVersion_; }

  // One module's record for this object, opaque to the scene: the physics
  // world finds its entries for a moved object here instead of in a hash.
  // Claimed by the first module that asks; others keep their own lookup.
  // Owners are named by ids never reused, so a slot left by a module that is
  // gone is never read as another's.
  struct ModuleSlot {
    uint64_t owner = 0;
    void* record = nullptr;
  };
  ModuleSlot& moduleSlot() const { return moduleSlot_; }
  // Bumped whenever any object's world pose changes (process-wide), so a
  // module can tell in O(1) that nothing moved since it last looked.
  static uint64_t poseEpoch() { return poseEpoch_; }

  // ---- hierarchy ------------------------------------------------------
  SceneObject* parent() const { return parent_; }
  // keepWorld: the object stays where it is in the world; otherwise its
  // local pose is kept under the new parent. Cycles are refused.
  void setParent(SceneObject* parent, bool keepWorld = true);
  const std::vector<SceneObject*>& children() const { return children_; }
  int childCount() const { return int(children_.size()); }
  SceneObject* child(int index) const;
  int siblingIndex() const;
  void setSiblingIndex(int index);
  // A direct child by name, or a path of names "A/B/C".
  SceneObject* find(std::string_view path) const;
  bool isChildOf(const SceneObject* ancestor) const;
  SceneObject* root();

  // ---- components -----------------------------------------------------
  template <class T>
  T* addComponent() {
    return static_cast<T*>(addComponentOfType(TypeInfo::of<T>(), std::make_unique<T>()));
  }
  // Adds a registered type by name; null (logged) when unknown.
  SceneComponent* addComponent(std::string_view typeName);
  SceneComponent* addComponentOfType(const TypeInfo& type, std::unique_ptr<SceneComponent> c);
  // Destroys at the end of the frame, like any destroy.
  void removeComponent(SceneComponent* c);

  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (!c->destroyRequested_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyRequested_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // Depth first, self included; inactive objects only with includeInactive.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto* ch : children_)
      if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  // Self first, then up the parents.
  template <class T>
  T* getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (auto* t = o->getComponent<T>()) return t;
    return nullptr;
  }
  SceneComponent* getComponent(std::string_view typeName) const;
  const std::vector<std::unique_ptr<SceneComponent>>& components() const { return components_; }

  // ---- messages by name -----------------------------------------------
  // Calls every operation `name` on this object's components (enabled or
  // not); with an argument, handlers that take it and handlers that take
  // nothing are both reached. An inactive object receives nothing.
  // Returns the number of receivers.
  int sendMessage(std::string_view name, Receivers r = Receivers::Optional);
  int sendMessage(std::string_view name, const Value& arg, Receivers r = Receivers::Optional);
  // The same on this object and then each ancestor.
  int sendMessageUpwards(std::string_view name, Receivers r = Receivers::Optional);
  int sendMessageUpwards(std::string_view name, const Value& arg, Receivers r = Receivers::Optional);
  int broadcastMessage(std::string_view name, const Value& arg = {}, Receivers r = Receivers::Optional);

  // Runtime use: contact hooks for every enabled component (started first).
  void dispatchTriggerEnter(Collider& other);
  void dispatchTriggerExit(Collider& other);
  void dispatchCollisionEnter(const Collision& c);

 private:
  friend class Runtime;
  SceneObject(Runtime& rt, std::string name);

  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto* t : getComponents<T>()) out.push_back(t);
    for (auto* ch : children_) ch->collectInChildren<T>(out, includeInactive);
  }
  void refreshWorld() const;
  void markTransformDirty();
  void noteInJournal();  // in the runtime's journal of moved objects
  void updateHierarchyActive(bool parentActive);
  int deliver(std::vector<SceneObject*> targets, std::string_view name, const Value* arg, Receivers r);

  Runtime* runtime_;
  uint64_t creationSeq_ = 0;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroyRequested_ = false;
  bool surviveLoads_ = false;
  bool freed_ = false;  // destroyed; deleted at the runtime's next sweep

  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_ = Vec3::one();
  mutable bool worldDirty_ = true;
  mutable Vec3 worldPosition_;
  mutable Quat worldRotation_;
  mutable Vec3 worldScale_ = Vec3::one();
  uint64_t transformVersion_ = 1;
  static inline uint64_t poseEpoch_ = 1;
  bool inMoveJournal_ = false;  // listed in the runtime's moved objects
  mutable ModuleSlot moduleSlot_;

  std::vector<std::unique_ptr<SceneComponent>> components_;
};

}  // namespace eng

