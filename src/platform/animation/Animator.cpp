/*
 * Turns a controller asset into bone poses once a frame. lateUpdate() calls evaluate(), which lets
 * instance_ advance pose_ with values read through ParamsOf, then copies pose_ onto the bone
 * objects and, with root motion on, moves the character. ensureBound() must come first, because it
 * settles the model, the controller and the starting pose that the rest relies on.
 */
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
      .executionOrder(-1000);  // before the late updates that correct its pose
}

namespace {
// Works without AnimParams too: values then read as 0 or false and the speed as 1, so time still
// advances.
struct ParamsOf : AnimParamSource {
  AnimParams* p;
  explicit ParamsOf(AnimParams* a) : p(a) {}
  float getFloat(const std::string& n) const override { return p ? p->GetFloat(n) : 0.0f; }
  int getInt(const std::string& n) const override { return p ? p->GetInteger(n) : 0; }
  bool getBool(const std::string& n) const override { return p && p->GetBool(n); }
  // Tells whether the trigger is set; it is reset only when consume is true, so a caller can look
  // without using it up.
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

// Depth first, the object itself before its children, so the first model met wins.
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
  // A change count going from 3 to 4 rebinds even under the same name. While nothing is bound this
  // test fails, so the next call tries again.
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
  // Gives pose_ the new model's bones and a defined start before the first update writes to it.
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
  // One active, non-kinematic body on a bone is enough to stop here: physics moves the bones then,
  // and writing a pose would fight it. instance_ isn't advanced either.
  if (ragdoll_) return;
  AnimParams* p = params();
  ParamsOf source(p);
  const bool rootMotion = p && p->applyRootMotion;
  Vec3 travel;
  instance_.update(dt, source, pose_, rootMotion ? &travel : nullptr);
  SkinnedModel* sm = skinned();
  const auto& bones = sm->bones();
  size_t n = std::min(bones.size(), pose_.size());
  for (size_t i = 0; i < n; ++i) {
    SceneObject* o = bones[i].get();
    if (!o) continue;
    o->setLocalPosition(pose_[i].position);
    o->setLocalRotation(pose_[i].rotation);
    if (o->localScale() != pose_[i].scale) o->setLocalScale(pose_[i].scale);
  }
  if (rootMotion && travel.sqrMagnitude() > 0) {
    // From the skeleton's space (the root bone's parent) to the world.
    SceneObject* frame = &sm->object();
    for (size_t i = 0; i < n; ++i)
      if (sm->asset()->bones[i].parent < 0) {
        if (SceneObject* r = bones[i].get(); r && r->parent()) frame = r->parent();
        break;
      }
    // Travel is scaled before it is turned: 0.5 along x under a scale of 2 gives 1 unit. Height is
    // left out, and cleared again after the rotation, since a tilted frame can turn x or z into y.
    Vec3 s = frame->lossyScale();
    Vec3 world = frame->rotation() * Vec3{travel.x * s.x, 0, travel.z * s.z};
    world.y = 0;
    // p is set here, because rootMotion requires it. The object that moves is the one with the
    // AnimParams, which need not be the Animator's.
    p->object().translate(world);
  }
}

}  // namespace eng
