/*
 * Stores animation parameters in one flat list searched by name. A parameter has no fixed type:
 * each entry holds an int, a float, a bool and a trigger count side by side. Writers go through
 * slot(), which creates the entry on first use, while readers go through find(), which creates
 * nothing and lets them fall back to 0 or false. Layer weights live apart, by index, with a second
 * list marking the ones set explicitly.
 */
#include "platform/scene/AnimParams.h"

#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace eng {

ENG_COMPONENT(AnimParams) {
  t.field("controller", &AnimParams::controller, "state machine asset name")
      .field("speed", &AnimParams::speed, "playback speed [0..100]").range(0, 100)
      .field("applyRootMotion", &AnimParams::applyRootMotion, "root motion moves the object");
}

AnimParams::Param& AnimParams::slot(std::string_view name) {
  for (auto& p : params_)
    if (p.name == name) return p;
  // The reference handed back points into the vector and the next new name may move it, so callers
  // use it at once and do not keep it.
  params_.push_back(Param{std::string(name)});
  return params_.back();
}

const AnimParams::Param* AnimParams::find(std::string_view name) const {
  for (auto& p : params_)
    if (p.name == name) return &p;
  return nullptr;
}

void AnimParams::SetInteger(std::string_view name, int value) { slot(name).i = value; }
void AnimParams::SetFloat(std::string_view name, float value) {
  Param& p = slot(name);
  p.f = value;
  // A plain set ends damping under way; a leftover velocity would carry into the next damped call.
  p.velocity = 0;
}
void AnimParams::SetFloat(std::string_view name, float value, float dampTime, float deltaTime) {
  Param& p = slot(name);
  p.f = mathf::smoothDamp(p.f, value, p.velocity, dampTime, deltaTime);
}
void AnimParams::SetBool(std::string_view name, bool value) { slot(name).b = value; }
void AnimParams::SetTrigger(std::string_view name) {
  Param& p = slot(name);
  p.b = true;
  ++p.fired;
}
void AnimParams::ResetTrigger(std::string_view name) { slot(name).b = false; }

int AnimParams::GetInteger(std::string_view name) const {
  const Param* p = find(name);
  return p ? p->i : 0;
}
float AnimParams::GetFloat(std::string_view name) const {
  const Param* p = find(name);
  return p ? p->f : 0.0f;
}
bool AnimParams::GetBool(std::string_view name) const {
  const Param* p = find(name);
  return p && p->b;
}
bool AnimParams::GetTrigger(std::string_view name) const { return GetBool(name); }
int AnimParams::triggerCount(std::string_view name) const {
  const Param* p = find(name);
  return p ? p->fired : 0;
}

void AnimParams::SetLayerWeight(int layer, float weight) {
  if (layer < 0 || layer > 63) {
    log::warning("AnimParams on \"{}\": layer {} is out of range 0..63; weight not set", object().name(), layer);
    return;
  }
  if (layerWeights_.empty()) layerWeights_.push_back(1.0f);  // the base layer plays fully
  // Setting layer 2 first gives the weights 1, 0, w; layerSet_ then marks layer 2 alone.
  if (int(layerWeights_.size()) <= layer) layerWeights_.resize(size_t(layer) + 1, 0.0f);
  layerWeights_[size_t(layer)] = weight;
  if (layerSet_.size() <= size_t(layer)) layerSet_.resize(size_t(layer) + 1, false);
  layerSet_[size_t(layer)] = true;
}
float AnimParams::GetLayerWeight(int layer) const {
  if (layer >= 0 && layer < int(layerWeights_.size())) return layerWeights_[size_t(layer)];
  return layer == 0 ? 1.0f : 0.0f;
}

void AnimParams::setController(std::string_view name) {
  controller = std::string(name);
  ++controllerChanges_;
}

}  // namespace eng
