#pragma once
// The named parameters of a character's animation state machine: ints,
// floats (optionally damped towards a value over time), bools and triggers,
// layer weights by index, and the controller asset in use. Game code drives
// animation only through these; the desktop player's drawing (or a later
// skeletal animation layer) reads them. Headless they are the whole truth,
// so tests read back what behaviour code wrote.
//
// Reading a parameter that was never written gives 0 / false, as a fresh
// state machine does.
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/SceneComponent.h"

namespace eng {

class AnimParams : public SceneComponent {
 public:
  std::string controller;  // asset name of the state machine in use
  float speed = 1;         // playback speed [>= 0]
  // The animation's root motion moves this object (the Animator reading
  // these parameters does it, headless too): what the walk cycles travel
  // carries the character instead of the game code.
  bool applyRootMotion = false;

  void SetInteger(std::string_view name, int value);
  void SetFloat(std::string_view name, float value);
  // Moves the float towards `value` as a critically damped spring with a
  // smoothing time of `dampTime` seconds, by one step of `deltaTime`.
  void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
  void SetBool(std::string_view name, bool value);
  // Raises the trigger; it stays raised until reset (a state machine
  // consumes it by resetting it).
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);

  int GetInteger(std::string_view name) const;
  float GetFloat(std::string_view name) const;
  bool GetBool(std::string_view name) const;
  bool GetTrigger(std::string_view name) const;
  // How many times the trigger was raised since creation.
  int triggerCount(std::string_view name) const;
  bool hasParameter(std::string_view name) const { return find(name) != nullptr; }

  void SetLayerWeight(int layer, float weight);
  float GetLayerWeight(int layer) const;  // 0 for layers never set (1 for layer 0)
  // The game set this layer's weight (else the state machine's own holds).
  bool hasLayerWeight(int layer) const {
    return layer >= 0 && size_t(layer) < layerSet_.size() && layerSet_[size_t(layer)];
  }

  // Swaps the state machine asset; the parameters keep their values.
  void setController(std::string_view name);
  int controllerChanges() const { return controllerChanges_; }

 private:
  struct Param {
    std::string name;
    int i = 0;
    float f = 0;
    float velocity = 0;  // of the damped float
    bool b = false;
    int fired = 0;
  };
  Param& slot(std::string_view name);
  const Param* find(std::string_view name) const;
  std::vector<Param> params_;
  std::vector<float> layerWeights_;
  std::vector<bool> layerSet_;
  int controllerChanges_ = 0;
};

}  // namespace eng
