#include "platform/animation/Animator.h"

#include "platform/animation/AssetLibrary.h"
#include "platform/animation/SkinnedModel.h"
#include "platform/core/Log.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace eng {

ENG_COMPONENT(Animator) {
  t.field("controller", &Animator::controller, "controller asset; empty: the AnimParams' controller")
      .field("parameters", &Animator::parameters, "unset: the AnimParams on this object")
      .field("model", &Animator::model, "unset: the SkinnedModel here or under this object")
      .field("applyRootMotion", &Animator::applyRootMotion)
      .executionOrder(-1000);  // before the late updates that correct its pose
}

namespace {
struct ParamsOf : AnimParamSource {
  AnimParams* p;
  explicit ParamsOf(AnimParams* a) : p(a) {}
  float getFloat(const std::string& n) const override { return p ? p->GetFloat(n) : 0.0f; }
  int getInt(const std::string& n) const override { return p ? p->GetInteger(n) : 0; }
  bool getBool(const std::string& n) const override { return p && p->GetBool(n); }
  bool consumeTrigger(const std::string& n, bool consume) override {
    if (!p || !p->GetTrigger(n)) return false;
    if (consume) p->ResetTrigger(n);
    return true;
  }
  bool layerWeight(int layer, float& w) const override {
    if (!p || !p->hasLayerWeight(layer)) return false;
    w = p->GetLayerWeight(layer);
    return true;
  }
  float speed() const override { return p ? p->speed : 1.0f; }
};

SkinnedModel* findSkinned(SceneObject& o) {
  if (auto* s = o.getComponent<SkinnedModel>()) return s;
  for (SceneObject* c : o.children())
    if (auto* s = findSkinned(*c)) return s;
  return nullptr;
}
}  // namespace

AnimParams* Animator::params() const {
  if (auto* p = parameters.get()) return p;
  return object().getComponent<AnimParams>();
}

SkinnedModel* Animator::skinned() const {
  if (auto* m = model.get()) return m;
  return findSkinned(object());
}

void Animator::start() { ensureBound(); }

bool Animator::ensureBound() {
  AnimParams* p = params();
  SkinnedModel* sm = skinned();
  if (!sm) {
    if (!warned_) log::warning("Animator on \"{}\": no SkinnedModel here or below; nothing is animated", object().name());
    warned_ = true;
    return false;
  }
  sm->awake();  // binds its bones if it has not yet
  std::string name = controller.empty() && p ? p->controller : controller;
  int changes = p ? p->controllerChanges() : 0;
  if (instance_.bound() && name == boundController_ && changes == boundChanges_) return true;
  boundController_ = name;
  boundChanges_ = changes;
  if (name.empty() || !sm->sharedAsset()) {
    if (!warned_ && name.empty())
      log::warning("Animator on \"{}\": no controller named (here or in its AnimParams)", object().name());
    warned_ = true;
    instance_.bind(nullptr, nullptr);
    return false;
  }
  auto c = AssetLibrary::of(runtime()).controller(name);
  std::vector<std::string> warnings;
  instance_.bind(c, c ? sm->sharedAsset() : nullptr, &warnings);
  for (auto& w : warnings)
    log::warning("Animator on \"{}\": controller \"{}\" on model \"{}\": {}", object().name(), name, sm->model, w);
  pose_ = sm->asset()->restPose();
  return instance_.bound();
}

bool Animator::bonesDynamic() const {
  SkinnedModel* sm = skinned();
  if (!sm) return false;
  for (auto& b : sm->bones())
    if (SceneObject* o = b.get())
      if (auto* rb = o->getComponent<RigidBody>(); rb && rb->isActiveAndEnabled() && !rb->isKinematic) return true;
  return false;
}

void Animator::lateUpdate() { evaluate(time().deltaTime()); }

void Animator::evaluate(float dt) {
  if (!ensureBound()) return;
  ragdoll_ = bonesDynamic();
  if (ragdoll_) return;
  ParamsOf source(params());
  instance_.update(dt, source, pose_);
  SkinnedModel* sm = skinned();
  const auto& bones = sm->bones();
  size_t n = std::min(bones.size(), pose_.size());
  int root = -1;
  for (size_t i = 0; i < n; ++i) {
    SceneObject* o = bones[i].get();
    if (!o) continue;
    if (root < 0 && sm->asset()->bones[i].parent < 0) root = int(i);
    Vec3 p = pose_[i].position;
    if (applyRootMotion && int(i) == root) {
      // The travel over the ground goes to this object; the bone keeps its height.
      Vec3 flat{p.x, 0, p.z};
      if (haveRoot_) object().translate(object().rotation() * (flat - lastRoot_));
      lastRoot_ = flat;
      haveRoot_ = true;
      p = {sm->asset()->bones[i].rest.position.x, p.y, sm->asset()->bones[i].rest.position.z};
    }
    o->setLocalPosition(p);
    o->setLocalRotation(pose_[i].rotation);
    if (o->localScale() != pose_[i].scale) o->setLocalScale(pose_[i].scale);
  }
}

}  // namespace eng
