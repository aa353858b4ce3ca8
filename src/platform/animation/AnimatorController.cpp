// The controller's file format and one character's run of it:
//   [parsing]   layers, states, blend trees, transitions, conditions
//   [running]   transitions, cross-fades, blend trees, layer mixing
#include "platform/animation/AnimatorController.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace eng {

// Linear search that returns -1 both for a layer out of range and for a name the layer lacks.
// play() ignores a negative state, so the result can be passed straight on.
int AnimatorController::findState(int layer, std::string_view state) const {
  if (layer < 0 || size_t(layer) >= layers.size()) return -1;
  auto& st = layers[size_t(layer)].states;
  for (size_t i = 0; i < st.size(); ++i)
    if (st[i].name == state) return int(i);
  return -1;
}

// ---- [parsing] ------------------------------------------------------------------

namespace {
using nlohmann::json;

// Walks the JSON by recursive descent, one method per kind of object. Each method returns false at
// the first problem, and callers pass that up at once, so a half-filled layer is dropped rather
// than used. `path` grows on the way down, as in "layers[0].transitions[2].when[1]", so a message
// points at the exact spot.
struct Parser {
  std::string file;
  // Refers to the caller's string, which must outlive the parser and be empty at the start,
  // because fail() writes only into an empty one.
  std::string& error;
  // Keeps the first message and ignores later ones. It always returns false so that a check can
  // report and leave in one statement.
  bool fail(const std::string& path, const std::string& what) {
    if (error.empty()) error = file + ": " + path + ": " + what;
    return false;
  }
  // A missing key counts as success and leaves `out` alone, so the defaults in the structs of
  // AnimatorController.h are also the defaults of the file format.
  bool number(const json& o, const char* key, float& out, const std::string& path) {
    if (!o.contains(key)) return true;
    if (!o[key].is_number()) return fail(path + "." + key, "expected a number");
    out = o[key].get<float>();
    // Tested after the narrowing to float, since a number that JSON can hold, such as 1e39, is too
    // large for one.
    if (!std::isfinite(out)) return fail(path + "." + key, "expected a finite number");
    return true;
  }
  bool string(const json& o, const char* key, std::string& out, const std::string& path, bool required) {
    if (!o.contains(key)) return required ? fail(path + "." + key, "missing") : true;
    if (!o[key].is_string()) return fail(path + "." + key, "expected a string");
    out = o[key].get<std::string>();
    return true;
  }
  bool boolean(const json& o, const char* key, bool& out, const std::string& path) {
    if (!o.contains(key)) return true;
    if (!o[key].is_boolean()) return fail(path + "." + key, "expected true or false");
    out = o[key].get<bool>();
    return true;
  }

  // Reads one child of a blend tree. A 2D child must give its position, while a 1D child without a
  // threshold sits at 0.
  bool motion(const json& o, AnimMotion& m, const std::string& path, bool twoD) {
    if (!o.is_object()) return fail(path, "expected an object");
    if (!string(o, "clip", m.clip, path, true) || !number(o, "speed", m.speed, path)) return false;
    if (twoD) {
      if (!o.contains("position") || !o["position"].is_array() || o["position"].size() != 2 ||
          !o["position"][0].is_number() || !o["position"][1].is_number())
        return fail(path + ".position", "expected [x, y]");
      m.x = o["position"][0].get<float>();
      m.y = o["position"][1].get<float>();
    } else if (!number(o, "threshold", m.threshold, path)) {
      return false;
    }
    return true;
  }

  bool state(const json& o, AnimState& s, const std::string& path) {
    if (!o.is_object()) return fail(path, "expected an object");
    if (!string(o, "name", s.name, path, true) || !number(o, "speed", s.speed, path) ||
        !boolean(o, "loop", s.loop, path) || !string(o, "speedParameter", s.speedParameter, path, false))
      return false;
    // Counts the keys present, so a state that names two kinds is refused as firmly as one that
    // names none.
    int kinds = int(o.contains("clip")) + int(o.contains("blend")) + int(o.contains("blend2d")) + int(o.contains("empty"));
    if (kinds != 1) return fail(path, "needs exactly one of \"clip\", \"blend\", \"blend2d\" or \"empty\"");
    if (o.contains("empty")) {
      if (!o["empty"].is_boolean() || !o["empty"].get<bool>()) return fail(path + ".empty", "expected true");
      s.kind = AnimState::Kind::Empty;
      return true;
    }
    if (o.contains("clip")) {
      // A plain clip becomes a single motion with speed 1. The state's own "speed" is applied
      // later, when update() advances the time.
      AnimMotion m;
      if (!string(o, "clip", m.clip, path, true)) return false;
      s.motions.push_back(m);
      return true;
    }
    bool twoD = o.contains("blend2d");
    const json& b = twoD ? o["blend2d"] : o["blend"];
    std::string bp = path + (twoD ? ".blend2d" : ".blend");
    if (!b.is_object()) return fail(bp, "expected an object");
    s.kind = twoD ? AnimState::Kind::Blend2D : AnimState::Kind::Blend1D;
    if (twoD) {
      if (!string(b, "x", s.parameter, bp, true) || !string(b, "y", s.parameterY, bp, true)) return false;
    } else if (!string(b, "parameter", s.parameter, bp, true)) {
      return false;
    }
    if (!b.contains("children") || !b["children"].is_array() || b["children"].empty())
      return fail(bp + ".children", "expected a list of at least one motion");
    for (size_t i = 0; i < b["children"].size(); ++i) {
      AnimMotion m;
      if (!motion(b["children"][i], m, bp + ".children[" + std::to_string(i) + "]", twoD)) return false;
      s.motions.push_back(m);
    }
    // weights1D() looks for neighbours in ascending order, so the children may be listed in any
    // order in the file. The sort is stable, so children with equal thresholds stay in file order.
    if (!twoD)
      std::stable_sort(s.motions.begin(), s.motions.end(),
                       [](const AnimMotion& a, const AnimMotion& c) { return a.threshold < c.threshold; });
    return true;
  }

  // "trigger" is looked for first, then the comparisons in table order, then "is". The first one
  // found decides and the others in the same object are not read.
  bool condition(const json& o, AnimCondition& c, const std::string& path) {
    if (!o.is_object()) return fail(path, "expected an object");
    if (o.contains("trigger")) {
      c.op = AnimCondition::Op::Trigger;
      return string(o, "trigger", c.parameter, path, true);
    }
    if (!string(o, "parameter", c.parameter, path, true)) return false;
    struct OpName {
      const char* key;
      AnimCondition::Op op;
    };
    static const OpName ops[] = {{"equals", AnimCondition::Op::Equals},
                                 {"notEquals", AnimCondition::Op::NotEquals},
                                 {"greater", AnimCondition::Op::Greater},
                                 {"less", AnimCondition::Op::Less}};
    for (auto& op : ops)
      if (o.contains(op.key)) {
        c.op = op.op;
        return number(o, op.key, c.value, path);
      }
    if (o.contains("is")) {
      bool v = true;
      if (!boolean(o, "is", v, path)) return false;
      // {"is": false} becomes an operator of its own, so bool conditions leave `value` unused.
      c.op = v ? AnimCondition::Op::IsTrue : AnimCondition::Op::IsFalse;
      return true;
    }
    return fail(path, "needs one of \"equals\", \"notEquals\", \"greater\", \"less\" or \"is\"");
  }

  // Turns a state name into its index within the layer. With `anyOk` the word "any" is taken
  // before the names are searched and gives -1, the mark update() uses for any-state transitions.
  bool stateRef(const AnimLayer& l, const json& o, const char* key, int& out, const std::string& path, bool anyOk) {
    std::string n;
    if (!string(o, key, n, path, true)) return false;
    if (anyOk && n == "any") {
      out = -1;
      return true;
    }
    for (size_t i = 0; i < l.states.size(); ++i)
      if (l.states[i].name == n) {
        out = int(i);
        return true;
      }
    return fail(path + "." + key, "no state \"" + n + "\" in this layer");
  }

  bool layer(const json& o, AnimLayer& l, const std::string& path) {
    if (!o.is_object()) return fail(path, "expected an object");
    if (!string(o, "name", l.name, path, true) || !number(o, "weight", l.weight, path)) return false;
    std::string blending = "override";
    if (!string(o, "blending", blending, path, false)) return false;
    if (blending != "override" && blending != "additive")
      return fail(path + ".blending", "expected \"override\" or \"additive\", not \"" + blending + "\"");
    l.additive = blending == "additive";
    if (o.contains("mask")) {
      if (!o["mask"].is_array()) return fail(path + ".mask", "expected a list of bone names");
      for (auto& b : o["mask"]) {
        if (!b.is_string()) return fail(path + ".mask", "expected a list of bone names");
        l.mask.push_back(b.get<std::string>());
      }
    }
    if (!o.contains("states") || !o["states"].is_array() || o["states"].empty())
      return fail(path + ".states", "expected a list of at least one state");
    // States are read before "default" and "transitions", because stateRef() can only find names
    // already in l.states. Names must be unique for the same reason: a second state of that name
    // could never be referred to.
    for (size_t i = 0; i < o["states"].size(); ++i) {
      AnimState s;
      if (!state(o["states"][i], s, path + ".states[" + std::to_string(i) + "]")) return false;
      for (auto& prior : l.states)
        if (prior.name == s.name)
          return fail(path + ".states[" + std::to_string(i) + "].name", "\"" + s.name + "\" is used twice");
      l.states.push_back(std::move(s));
    }
    if (o.contains("default") && !stateRef(l, o, "default", l.defaultState, path, false)) return false;
    if (o.contains("transitions")) {
      if (!o["transitions"].is_array()) return fail(path + ".transitions", "expected a list");
      for (size_t i = 0; i < o["transitions"].size(); ++i) {
        const json& t = o["transitions"][i];
        std::string tp = path + ".transitions[" + std::to_string(i) + "]";
        if (!t.is_object()) return fail(tp, "expected an object");
        AnimTransition tr;
        if (!stateRef(l, t, "from", tr.from, tp, true) || !stateRef(l, t, "to", tr.to, tp, false) ||
            !number(t, "duration", tr.duration, tp) || !number(t, "exitTime", tr.exitTime, tp) ||
            !boolean(t, "toSelf", tr.toSelf, tp))
          return false;
        if (tr.duration < 0) return fail(tp + ".duration", "must be >= 0");
        if (t.contains("when")) {
          if (!t["when"].is_array()) return fail(tp + ".when", "expected a list of conditions");
          for (size_t k = 0; k < t["when"].size(); ++k) {
            AnimCondition c;
            if (!condition(t["when"][k], c, tp + ".when[" + std::to_string(k) + "]")) return false;
            tr.conditions.push_back(c);
          }
        }
        // exitTime is -1 unless the file sets it, so this catches a transition with neither kind
        // of guard. An empty "when" list counts as no condition.
        if (tr.conditions.empty() && tr.exitTime < 0)
          return fail(tp, "a transition needs a condition or an exit time, or it would fire every frame");
        l.transitions.push_back(std::move(tr));
      }
    }
    return true;
  }
};
}  // namespace

// Returns a controller only when the whole text is valid. Otherwise the result is null and `error`
// holds the first problem found.
std::shared_ptr<AnimatorController> AnimatorController::parse(std::string_view text, const std::string& fileName,
                                                               std::string& error) {
  error.clear();
  // The last argument turns exceptions off, so bad syntax comes back as a discarded value, which
  // is tested next.
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) {
    error = fileName + ": not valid JSON";
    return nullptr;
  }
  Parser p{fileName, error};
  if (!root.is_object() || !root.contains("layers") || !root["layers"].is_array() || root["layers"].empty()) {
    p.fail("layers", "expected a list of at least one layer");
    return nullptr;
  }
  auto c = std::make_shared<AnimatorController>();
  for (size_t i = 0; i < root["layers"].size(); ++i) {
    AnimLayer l;
    if (!p.layer(root["layers"][i], l, "layers[" + std::to_string(i) + "]")) return nullptr;
    c->layers.push_back(std::move(l));
  }
  return c;
}

// ---- [running] ------------------------------------------------------------------

void AnimatorInstance::bind(std::shared_ptr<const AnimatorController> controller,
                            std::shared_ptr<const ModelAsset> model, std::vector<std::string>* warnings) {
  // The old run is dropped before the bound() test, so binding a null controller or model leaves
  // no layers behind, and update() then does nothing.
  controller_ = std::move(controller);
  model_ = std::move(model);
  layers_.clear();
  if (!bound()) return;
  rest_ = model_->restPose();
  // All scratch poses get the model's bone count here, and update() relies on that size without
  // checking it again.
  scratchA_ = scratchB_ = scratchC_ = rest_;
  size_t bones = model_->bones.size();
  root_ = -1;
  for (size_t i = 0; i < bones && root_ < 0; ++i)
    if (model_->bones[i].parent < 0) root_ = int(i);
  travel_.clear();
  // Measured once per clip, in the order of model_->clips, so an index from clipOf also fits
  // travel_.
  for (auto& c : model_->clips) travel_.push_back(clipTravel(*model_, c));
  for (size_t li = 0; li < controller_->layers.size(); ++li) {
    const AnimLayer& l = controller_->layers[li];
    LayerRun run;
    run.weight = l.weight;
    run.mask.assign(bones, l.mask.empty() ? 1.0f : 0.0f);
    for (auto& name : l.mask) {
      int b = model_->findBone(name);
      if (b < 0) {
        if (warnings)
          warnings->push_back("layer \"" + l.name + "\" masks bone \"" + name + "\", which the model has not");
        continue;
      }
      // The bone and everything under it (children come after parents).
      std::vector<bool> in(bones, false);
      in[size_t(b)] = true;
      for (size_t i = size_t(b) + 1; i < bones; ++i) {
        int p = model_->bones[i].parent;
        if (p >= 0 && in[size_t(p)]) in[i] = true;
      }
      for (size_t i = 0; i < bones; ++i)
        if (in[i]) run.mask[i] = 1;
    }
    for (auto& s : l.states) {
      // States with 2, 1 and 3 motions start at 0, 2 and 3 in clipOf. An empty state adds no
      // entries, so its start equals that of the state after it.
      run.motionStart.push_back(int(run.clipOf.size()));
      for (auto& m : s.motions) {
        int idx = -1;
        // The search runs to the end, so if two clips share a name the later one is used. A name
        // not found stays -1, which stateLength() and samplePlaying() both test for.
        for (size_t c = 0; c < model_->clips.size(); ++c)
          if (model_->clips[c].name == m.clip) idx = int(c);
        if (idx < 0 && warnings)
          warnings->push_back("state \"" + s.name + "\" plays clip \"" + m.clip + "\", which the model has not");
        run.clipOf.push_back(idx);
      }
    }
    run.current.state = std::clamp(l.defaultState, 0, int(l.states.size()) - 1);
    layers_.push_back(std::move(run));
  }
}

namespace {
// Weights of a 1D blend: the two neighbours of `v` share it linearly.
void weights1D(const std::vector<AnimMotion>& m, float v, std::vector<float>& w) {
  // Expects at least one motion, sorted by threshold. Values outside the range hold the end child.
  // With thresholds 0, 2 and 6 and v = 3, the pair is 2 and 6, f is 0.25 and the weights are 0,
  // 0.75, 0.25.
  w.assign(m.size(), 0.0f);
  if (m.size() == 1 || v <= m.front().threshold) {
    w.front() = 1;
    return;
  }
  if (v >= m.back().threshold) {
    w.back() = 1;
    return;
  }
  for (size_t i = 0; i + 1 < m.size(); ++i)
    if (v >= m[i].threshold && v <= m[i + 1].threshold) {
      float span = m[i + 1].threshold - m[i].threshold;
      float f = span > 1e-6f ? (v - m[i].threshold) / span : 0.0f;
      w[i] = 1 - f;
      w[i + 1] = f;
      return;
    }
}

// Weights of a 2D blend: inverse square distance, exact on a child.
void weights2D(const std::vector<AnimMotion>& m, float x, float y, std::vector<float>& w) {
  w.assign(m.size(), 0.0f);
  float sum = 0;
  for (size_t i = 0; i < m.size(); ++i) {
    // `d` is already the squared distance and is squared again below, so a weight falls with the
    // fourth power of the distance. Children at distances 1 and 2 get 1 and 1/16, which normalise
    // to about 0.94 and 0.06.
    float d = (m[i].x - x) * (m[i].x - x) + (m[i].y - y) * (m[i].y - y);
    if (d < 1e-8f) {
      // Clears the weights already given to earlier children, so the child at this point plays
      // alone, and avoids dividing by a distance near zero.
      std::fill(w.begin(), w.end(), 0.0f);
      w[i] = 1;
      return;
    }
    w[i] = 1 / (d * d);
    sum += w[i];
  }
  for (float& v : w) v /= sum;
}
}  // namespace

// Length in seconds of one pass through the state at the current blend: each child's duration over
// its speed, mixed by weight. Children of 1.0 s and 0.6 s at half weight each give 0.8 s. A
// missing clip counts as one second.
float AnimatorInstance::stateLength(const LayerRun& run, int state, AnimParamSource& params) const {
  // The layer index is worked out from the address of `run`, so it must be an element of layers_
  // and never a copy.
  const AnimState& s = controller_->layers[size_t(&run - layers_.data())].states[size_t(state)];
  std::vector<float>& w = weights_;
  if (s.kind == AnimState::Kind::Blend1D) weights1D(s.motions, params.getFloat(s.parameter), w);
  else if (s.kind == AnimState::Kind::Blend2D)
    weights2D(s.motions, params.getFloat(s.parameter), params.getFloat(s.parameterY), w);
  else w.assign(1, 1.0f);
  // With a length of 1, an empty state's time counts seconds at speed 1, so an exit time on it is
  // in seconds too.
  if (s.kind == AnimState::Kind::Empty) return 1;
  float len = 0;
  for (size_t i = 0; i < s.motions.size(); ++i) {
    int c = run.clipOf[size_t(run.motionStart[size_t(state)]) + i];
    float d = c >= 0 ? model_->clips[size_t(c)].duration : 1.0f;
    len += w[i] * d / std::max(s.motions[i].speed, 1e-3f);
  }
  // Kept above zero because update() divides by it.
  return std::max(len, 1e-3f);
}

// Every condition must hold, and an empty list does, which leaves a transition with only an exit
// time to that test alone.
bool AnimatorInstance::conditionsHold(const AnimTransition& t, AnimParamSource& params) const {
  for (const AnimCondition& c : t.conditions) {
    bool ok = false;
    switch (c.op) {
      // Only looks at the trigger. Taking it here would lose it whenever a later condition in the
      // list fails, so update() consumes it once the transition is certain to fire.
      case AnimCondition::Op::Trigger: ok = params.consumeTrigger(c.parameter, false); break;
      case AnimCondition::Op::IsTrue: ok = params.getBool(c.parameter); break;
      case AnimCondition::Op::IsFalse: ok = !params.getBool(c.parameter); break;
      case AnimCondition::Op::Equals:
      case AnimCondition::Op::NotEquals: {
        // Ints and floats share the comparison: a float parameter equals
        // 1 when it is 1.
        float v = float(params.getInt(c.parameter));
        float f = params.getFloat(c.parameter);
        // The int is read first and the float steps in only when the int is 0 and the float is
        // not. The ordering comparisons below do it the other way round.
        if (f != 0 && v == 0) v = f;
        // The outer == flips the result for NotEquals: a difference within 1e-4 is true for Equals
        // and false for NotEquals.
        ok = (std::fabs(v - c.value) < 1e-4f) == (c.op == AnimCondition::Op::Equals);
        break;
      }
      case AnimCondition::Op::Greater:
      case AnimCondition::Op::Less: {
        float v = params.getFloat(c.parameter);
        if (v == 0) v = float(params.getInt(c.parameter));
        ok = c.op == AnimCondition::Op::Greater ? v > c.value : v < c.value;
        break;
      }
    }
    if (!ok) return false;
  }
  return true;
}

// Picks the root by the same rule as bind(), the first bone without a parent, so the travel
// belongs to the bone it is later subtracted from. Height is left at 0 and so stays in the pose,
// which keeps jumps and crouches visible.
Vec3 AnimatorInstance::clipTravel(const ModelAsset& model, const AnimationClip& clip) {
  int root = -1;
  for (size_t i = 0; i < model.bones.size() && root < 0; ++i)
    if (model.bones[i].parent < 0) root = int(i);
  if (root < 0) return {};
  std::vector<BonePose> pose = model.restPose();
  clip.sample(0, pose);
  Vec3 a = pose[size_t(root)].position;
  clip.sample(clip.duration, pose);
  Vec3 b = pose[size_t(root)].position;
  return {b.x - a.x, 0, b.z - a.z};
}

void AnimatorInstance::samplePlaying(const LayerRun& run, int layer, const Playing& p, AnimParamSource& params,
                                     std::span<BonePose> pose, bool inPlace, Vec3& travel) {
  const AnimState& s = controller_->layers[size_t(layer)].states[size_t(p.state)];
  std::vector<float> w;
  // Borrows the shared buffer to avoid an allocation per call, and swaps it back at the end.
  // Nothing called in between may use weights_.
  w.swap(weights_);
  if (s.kind == AnimState::Kind::Blend1D) weights1D(s.motions, params.getFloat(s.parameter), w);
  else if (s.kind == AnimState::Kind::Blend2D)
    weights2D(s.motions, params.getFloat(s.parameter), params.getFloat(s.parameterY), w);
  else w.assign(1, 1.0f);
  std::copy(rest_.begin(), rest_.end(), pose.begin());
  float acc = 0, weightSum = 0;
  Vec3 moved;
  for (size_t i = 0; i < s.motions.size(); ++i) {
    if (w[i] <= 1e-4f) continue;
    int c = run.clipOf[size_t(run.motionStart[size_t(p.state)]) + i];
    // A missing child drops out and the others share its weight. When none is left, the pose
    // remains the rest pose copied above.
    if (c < 0) continue;
    const AnimationClip& clip = model_->clips[size_t(c)];
    // Children share the normalised time, so feet stay in step across a blend.
    float t = s.loop ? p.time - std::floor(p.time) : std::min(p.time, 1.0f);
    Vec3 along = travel_[size_t(c)];
    bool strip = root_ >= 0 && (s.loop || inPlace) && along.sqrMagnitude() > 0;
    if (acc == 0) {
      clip.sample(t * clip.duration, pose);
      // Removes the straight-line share of the travel up to this moment: a clip that travels 2
      // units has 1 taken off at t = 0.5.
      if (strip) pose[size_t(root_)].position -= along * t;
    } else {
      std::copy(rest_.begin(), rest_.end(), scratchC_.begin());
      clip.sample(t * clip.duration, scratchC_);
      if (strip) scratchC_[size_t(root_)].position -= along * t;
      // A running average: each new child is mixed in by its share of the weight so far. For
      // weights 0.5, 0.3 and 0.2 the factors are 0.375 and then 0.2, which leaves the children at
      // 0.5, 0.3 and 0.2.
      blendPoses(pose, scratchC_, w[i] / (acc + w[i]));
    }
    acc += w[i];
    moved += along * (w[i] * p.step);
    weightSum += w[i];
  }
  // Divides by the weight actually played, so missing or negligible children don't shorten the
  // travel.
  if (weightSum > 0) travel += moved / weightSum;
  w.swap(weights_);
}

void AnimatorInstance::update(float dt, AnimParamSource& params, std::span<BonePose> out, Vec3* rootMotion) {
  // Cleared before any early return, so the caller never moves the character by a stale value.
  if (rootMotion) *rootMotion = {};
  if (!bound() || out.size() < rest_.size()) return;
  const bool inPlace = rootMotion != nullptr;
  std::copy(rest_.begin(), rest_.end(), out.begin());
  // A negative global speed counts as 0, which freezes the states. Cross-fades still progress,
  // since they count plain `dt`.
  float globalSpeed = std::max(0.0f, params.speed());
  for (size_t li = 0; li < layers_.size(); ++li) {
    LayerRun& run = layers_[li];
    const AnimLayer& l = controller_->layers[li];
    float w = l.weight;
    if (li > 0 && params.layerWeight(int(li), w)) w = std::clamp(w, 0.0f, 1.0f);
    // The base layer is always at full weight, whatever the file or the game says.
    if (li == 0) w = 1;
    run.weight = w;

    // Transitions: any-state ones first, then those of the current state.
    for (int pass = 0; pass < 2; ++pass)
      for (const AnimTransition& t : l.transitions) {
        if ((pass == 0) != (t.from < 0)) continue;
        if (t.from >= 0 && t.from != run.current.state) continue;
        // Without this, an any-state transition whose conditions stay true would restart its own
        // target every frame.
        if (t.from < 0 && t.to == run.current.state && !t.toSelf) continue;
        // Compared with the time reached last frame. Looping time goes on past 1, so an exit time
        // of 2.5 means two and a half loops.
        if (t.exitTime >= 0 && run.current.time < t.exitTime) continue;
        if (!conditionsHold(t, params)) continue;
        // Taken as soon as the transition fires, so a later layer, which runs after this one, no
        // longer finds the same trigger set.
        for (auto& c : t.conditions)
          if (c.op == AnimCondition::Op::Trigger) params.consumeTrigger(c.parameter, true);
        // The outgoing state keeps its time and plays on during the fade. Only one is remembered,
        // so a transition taken mid-fade fades from that fade's target alone.
        run.previous = run.current;
        run.current = {t.to, 0};
        run.fadeLength = t.duration;
        run.fade = 0;
        // The break leaves only the inner loop, and this ends the outer one, so a layer takes at
        // most one transition per frame.
        pass = 2;
        break;
      }

    // Time.
    auto advance = [&](Playing& p) {
      const AnimState& s = l.states[size_t(p.state)];
      float speed = s.speed * globalSpeed;
      if (!s.speedParameter.empty()) speed *= params.getFloat(s.speedParameter);
      float before = p.time;
      // Time is a fraction of the state's length: 0.02 s at speed 1 in a 0.8 s state adds 0.025.
      // When a blend parameter changes the length, the fraction stays put, so the pose doesn't
      // jump.
      p.time += dt * speed / stateLength(run, p.state, params);
      if (!s.loop) p.time = std::min(p.time, 1.0f);
      // Taken after the clamp, so a finished state adds no travel, and before the wrap below,
      // which would otherwise turn it into a large negative step.
      p.step = p.time - before;
      // Wraps rarely, so that exit times of several loops still work, yet often enough that the
      // float keeps its precision.
      if (s.loop && p.time > 1000) p.time -= std::floor(p.time);
    };
    advance(run.current);
    bool fading = run.fadeLength > 0 && run.fade < run.fadeLength && run.previous.state >= 0;
    if (fading) {
      advance(run.previous);
      // The frame that starts a fade already counts: with a 0.2 s fade and 0.05 s frames the new
      // state shows at 0.25, 0.5 and 0.75, then alone.
      run.fade += dt;
    }
    // Placed after the transitions and the time, so a layer at weight 0 keeps its state machine
    // running and is in step when its weight returns.
    if (w <= 0) continue;

    // This layer's pose. An empty state lets the layers below show
    // through: fading to or from one fades the layer's weight instead.
    auto empty = [&](const Playing& p) {
      return l.states[size_t(p.state)].kind == AnimState::Kind::Empty;
    };
    // Tested again because adding `dt` may just have ended the fade.
    bool fadingNow = fading && run.fade < run.fadeLength;
    float f = fadingNow ? run.fade / run.fadeLength : 1;
    // Nothing to show, so `out` keeps what lies below, which for the base layer is the rest pose.
    if (empty(run.current) && (!fadingNow || empty(run.previous))) continue;
    // Only the base layer carries the character.
    Vec3 travelNow, travelBefore;
    if (empty(run.current)) {
      samplePlaying(run, int(li), run.previous, params, scratchA_, inPlace, travelBefore);
      w *= 1 - f;
      travelNow = travelBefore * (1 - f);
    } else {
      samplePlaying(run, int(li), run.current, params, scratchA_, inPlace, travelNow);
      if (fadingNow && empty(run.previous)) {
        w *= f;
        travelNow = travelNow * f;
      } else if (fadingNow) {
        samplePlaying(run, int(li), run.previous, params, scratchB_, inPlace, travelBefore);
        blendPoses(scratchB_, scratchA_, f);
        // Blending wrote into the outgoing pose, and the swap puts the result in scratchA_, where
        // the mixing below reads it in every case.
        std::swap(scratchA_, scratchB_);
        travelNow = travelBefore + (travelNow - travelBefore) * f;
      }
    }
    if (li == 0 && rootMotion) *rootMotion = travelNow;
    // Mixed over what the layers below made.
    size_t n = rest_.size();
    if (l.additive) {
      for (size_t b = 0; b < n; ++b) {
        // Bones are mixed one at a time because each has its own mask value. A bone outside the
        // mask is skipped and keeps the pose from the layers below.
        float k = w * run.mask[b];
        if (k <= 0) continue;
        addPose(std::span<BonePose>(&out[b], 1), std::span<const BonePose>(&scratchA_[b], 1),
                std::span<const BonePose>(&rest_[b], 1), k);
      }
    } else {
      for (size_t b = 0; b < n; ++b) {
        float k = w * run.mask[b];
        if (k <= 0) continue;
        blendPoses(std::span<BonePose>(&out[b], 1), std::span<const BonePose>(&scratchA_[b], 1), k);
      }
    }
  }
}

int AnimatorInstance::currentState(int layer) const {
  return layer >= 0 && size_t(layer) < layers_.size() ? layers_[size_t(layer)].current.state : -1;
}
std::string AnimatorInstance::currentStateName(int layer) const {
  int s = currentState(layer);
  return s < 0 ? std::string() : controller_->layers[size_t(layer)].states[size_t(s)].name;
}
// Passes 1 in a looping state. Callers that want the position within the clip need its fraction.
float AnimatorInstance::normalizedTime(int layer) const {
  return layer >= 0 && size_t(layer) < layers_.size() ? layers_[size_t(layer)].current.time : 0.0f;
}
bool AnimatorInstance::inTransition(int layer) const {
  if (layer < 0 || size_t(layer) >= layers_.size()) return false;
  auto& r = layers_[size_t(layer)];
  // Must stay the same test as `fading` in update(), or callers would be told of fades that aren't
  // being blended.
  return r.fadeLength > 0 && r.fade < r.fadeLength && r.previous.state >= 0;
}
float AnimatorInstance::transitionProgress(int layer) const {
  // Also guards the division, since a fade length of 0 is never a transition.
  if (!inTransition(layer)) return 0;
  auto& r = layers_[size_t(layer)];
  return r.fade / r.fadeLength;
}
// The weight chosen in the last update, or the file's before the first one. A fade to or from an
// empty state scales a local copy and doesn't show here.
float AnimatorInstance::layerWeight(int layer) const {
  return layer >= 0 && size_t(layer) < layers_.size() ? layers_[size_t(layer)].weight : 0.0f;
}
void AnimatorInstance::play(int layer, int state) {
  if (layer < 0 || size_t(layer) >= layers_.size()) return;
  auto& l = controller_->layers[size_t(layer)];
  // An index out of range is ignored and the current state plays on.
  if (state < 0 || size_t(state) >= l.states.size()) return;
  auto& r = layers_[size_t(layer)];
  r.current = {state, 0};
  // Forgetting the outgoing state and zeroing the fade length ends a cross-fade in progress, so
  // the next update shows the new state alone.
  r.previous = {};
  r.fadeLength = 0;
}

}  // namespace eng
