#include "platform/animation/SkinnedModel.h"

#include <functional>
#include <unordered_map>

#include "platform/animation/AssetLibrary.h"
#include "platform/core/Log.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace eng {

ENG_COMPONENT(SkinnedModel) {
  t.field("model", &SkinnedModel::model, "model asset name")
      .field("color", &SkinnedModel::color, "tint over the materials' colours")
      .field("visible", &SkinnedModel::visible, "shown")
      .field("shadowCasting", &SkinnedModel::shadowCasting, "off, on or shadowsOnly")
      .field("receiveShadows", &SkinnedModel::receiveShadows)
      .field("lodDistance", &SkinnedModel::lodDistance, "lighter mesh beyond [m, > 0]")
      .field("rootBone", &SkinnedModel::rootBone, "where bones are looked for; unset: here, then the parent");
}

// Code that adds the component names its model after adding it, so a
// model not named yet at awake is bound at the first frame instead.
void SkinnedModel::awake() {
  if (bound_ || model.empty()) return;
  bound_ = true;
  asset_ = AssetLibrary::of(runtime()).model(model);
  if (asset_) bind();
}

void SkinnedModel::start() {
  if (bound_) return;
  if (model.empty()) {
    bound_ = true;
    log::error("SkinnedModel on \"{}\": no model named; nothing is drawn", object().name());
    return;
  }
  awake();
}

void SkinnedModel::setModel(const std::string& name) {
  model = name;
  bound_ = true;
  asset_ = name.empty() ? nullptr : AssetLibrary::of(runtime()).model(name);
  bones_.clear();
  if (asset_) bind();
}

void SkinnedModel::bind() {
  const ModelAsset& m = *asset_;
  bones_.assign(m.bones.size(), Ref<SceneObject>());
  if (m.bones.empty()) return;
  // Names of the objects where bones may already be, nearest first.
  std::unordered_map<std::string, SceneObject*> byName;
  std::function<void(SceneObject*)> collect = [&](SceneObject* o) {
    byName.try_emplace(o->name(), o);
    for (SceneObject* c : o->children()) collect(c);
  };
  if (SceneObject* r = rootBone.get()) {
    collect(r);
  } else {
    collect(&object());
    if (SceneObject* p = object().parent()) collect(p);
  }
  for (size_t i = 0; i < m.bones.size(); ++i) {
    const ModelBone& b = m.bones[i];
    SceneObject* parentObj = b.parent >= 0 ? bones_[size_t(b.parent)].get() : nullptr;
    if (!parentObj) parentObj = rootBone.get() ? rootBone.get()->parent() : &object();
    SceneObject* o = nullptr;
    if (auto it = byName.find(b.name); it != byName.end() && it->second != &object()) o = it->second;
    if (!o) {
      o = runtime().createObject(b.name, parentObj ? parentObj : &object());
      ++created_;
    } else if (parentObj && o->parent() != parentObj && o != parentObj) {
      // A designer's object for one bone (a hand holding a weapon) may sit
      // anywhere under the character: it joins the skeleton where it belongs.
      o->setParent(parentObj, false);
    }
    o->setLocalPosition(b.rest.position);
    o->setLocalRotation(b.rest.rotation);
    o->setLocalScale(b.rest.scale);
    bones_[i] = o->ref();
  }
}

SceneObject* SkinnedModel::bone(std::string_view name) const {
  if (!asset_) return nullptr;
  int i = asset_->findBone(name);
  return i < 0 ? nullptr : bones_[size_t(i)].get();
}

void SkinnedModel::skinMatrices(std::vector<Mat4>& out) const {
  if (!asset_) {
    out.clear();
    return;
  }
  const ModelAsset& m = *asset_;
  out.resize(m.bones.size());
  SceneObject& self = object();
  Mat4 toModel = Mat4::trs(self.position(), self.rotation(), self.lossyScale()).inverse();
  for (size_t i = 0; i < m.bones.size(); ++i) {
    SceneObject* o = bones_[i].get();
    // A bone whose object is gone keeps its bind pose.
    Mat4 world = o ? Mat4::trs(o->position(), o->rotation(), o->lossyScale()) : m.bones[i].inverseBind.inverse();
    out[i] = (o ? toModel * world : world) * m.bones[i].inverseBind;
  }
}

}  // namespace eng
