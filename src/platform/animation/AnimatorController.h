#pragma once
// The state machine of a character's animation, as designer data
// ("content/animation/<name>.json"), and one character's run of it.
//
// A controller has layers, evaluated in order over the skeleton:
//   - each layer has states (a clip, a blend tree of clips by one float
//     parameter or by two, or "empty": true, which shows the layers below) and transitions (from a state or from any state,
//     to a state, over a cross-fade of `duration` seconds, when every
//     condition holds and, with an exit time, once the state has played
//     that fraction of its length);
//   - layer 0 sets the pose; a later layer blends its pose over it with its
//     weight ("override") or adds its difference from the rest pose
//     ("additive"), only on the bones of its mask (named bones and
//     everything under them; none: every bone).
// Conditions read the character's AnimParams: {"parameter": "AnimState",
// "equals": 1} (also "notEquals", "greater", "less" for ints and floats),
// {"parameter": "Hit", "is": true} for bools, and {"trigger": "Attack"},
// which the transition consumes when it fires. Layer weights are the
// AnimParams' weights where the game set them, else the layer's "weight".
//
// A clip is named as in the model's file; a clip the model lacks is
// reported once when the controller is bound to that model and plays the
// rest pose.
//
// Root motion: a clip's travel is how far its root bone moves over the
// ground (x and z) from its first key to its last, spread evenly over its
// length; what the root does around that line (sway) stays in the pose.
// A looping clip always plays in place (its travel taken out, or it would
// jump back at every loop); a clip that plays once keeps its travel in the
// pose unless root motion is on. With root motion on, the base layer's
// travel this frame (blended as its poses are) is handed to the caller,
// which moves the character.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/animation/ModelAsset.h"

namespace eng {

class AnimParams;

struct AnimCondition {
  enum class Op { Equals, NotEquals, Greater, Less, IsTrue, IsFalse, Trigger };
  std::string parameter;
  Op op = Op::IsTrue;
  float value = 0;
};

struct AnimTransition {
  int from = -1;  // state index; -1 from any state
  int to = 0;
  float duration = 0.2f;  // cross-fade [s, >= 0]
  float exitTime = -1;    // fraction of the state played before it may leave; < 0: any time
  bool toSelf = false;    // an any-state transition may restart its own target
  std::vector<AnimCondition> conditions;
};

struct AnimMotion {
  std::string clip;
  float threshold = 0;      // 1D blend position
  float x = 0, y = 0;       // 2D blend position
  float speed = 1;          // playback speed of this child
};

struct AnimState {
  std::string name;
  enum class Kind { Clip, Blend1D, Blend2D, Empty } kind = Kind::Clip;  // Empty: shows the layers below
  std::vector<AnimMotion> motions;  // one for a clip state
  std::string parameter, parameterY;  // blend parameters
  std::string speedParameter;         // multiplies the speed when set
  float speed = 1;
  bool loop = true;
};

struct AnimLayer {
  std::string name;
  float weight = 1;
  bool additive = false;
  std::vector<std::string> mask;  // bone names (with their children); empty: all bones
  int defaultState = 0;
  std::vector<AnimState> states;
  std::vector<AnimTransition> transitions;
};

struct AnimatorController {
  std::string name;
  std::vector<AnimLayer> layers;

  int findState(int layer, std::string_view state) const;
  // Parses JSON text; null with `error` naming the file and the JSON path.
  static std::shared_ptr<AnimatorController> parse(std::string_view json, const std::string& fileName,
                                                   std::string& error);
};

// Where the game's parameters come from (AnimParams in a scene; a plain
// table in benchmarks).
struct AnimParamSource {
  virtual ~AnimParamSource() = default;
  virtual float getFloat(const std::string& name) const = 0;
  virtual int getInt(const std::string& name) const = 0;
  virtual bool getBool(const std::string& name) const = 0;
  virtual bool consumeTrigger(const std::string& name, bool consume) = 0;
  // The game's weight for the layer, when it set one.
  virtual bool layerWeight(int layer, float& weight) const = 0;
  virtual float speed() const { return 1; }
};

// One character's run of a controller on a model: the current state of each
// layer, its time, and the state it is fading from.
class AnimatorInstance {
 public:
  // Warnings (clips the model lacks) go to `warnings`.
  void bind(std::shared_ptr<const AnimatorController> controller, std::shared_ptr<const ModelAsset> model,
            std::vector<std::string>* warnings = nullptr);
  bool bound() const { return controller_ && model_; }

  // Advances time by `dt` seconds, takes transitions, and writes the pose
  // (one per bone, local) into `out`. With `rootMotion`, root motion is on:
  // the travel is taken out of the pose and this frame's share of it
  // (model space, horizontal) is written there.
  void update(float dt, AnimParamSource& params, std::span<BonePose> out, Vec3* rootMotion = nullptr);
  // A clip's travel (model space, horizontal) over its whole length.
  static Vec3 clipTravel(const ModelAsset& model, const AnimationClip& clip);

  // The current state of `layer` (-1 unbound), its normalised time (0 at
  // its start, 1 after one length), and the fade in progress (0 none .. 1).
  int currentState(int layer) const;
  std::string currentStateName(int layer) const;
  float normalizedTime(int layer) const;
  bool inTransition(int layer) const;
  float transitionProgress(int layer) const;
  float layerWeight(int layer) const;
  // Jumps straight to a state (no fade).
  void play(int layer, int state);

 private:
  struct Playing {
    int state = -1;
    float time = 0;  // normalised
    float step = 0;  // normalised time played this frame
  };
  struct LayerRun {
    Playing current, previous;
    float fade = 0, fadeLength = 0;  // seconds into the cross-fade, its length
    float weight = 1;
    std::vector<float> mask;         // per bone 0 or 1
    std::vector<int> clipOf;         // per state motion: index in model clips (-1 missing), flattened
    std::vector<int> motionStart;    // first entry in clipOf for each state
  };
  float stateLength(const LayerRun& run, int state, AnimParamSource& params) const;
  // Also adds the state's travel this frame to `travel`; `inPlace`: every
  // clip's travel is taken out of the pose (root motion on).
  void samplePlaying(const LayerRun& run, int layer, const Playing& p, AnimParamSource& params,
                     std::span<BonePose> pose, bool inPlace, Vec3& travel);
  bool conditionsHold(const AnimTransition& t, AnimParamSource& params) const;

  std::shared_ptr<const AnimatorController> controller_;
  std::shared_ptr<const ModelAsset> model_;
  std::vector<LayerRun> layers_;
  std::vector<BonePose> rest_, scratchA_, scratchB_, scratchC_;
  int root_ = -1;              // the skeleton's root bone
  std::vector<Vec3> travel_;   // per model clip
  mutable std::vector<float> weights_;
};

}  // namespace eng
