#pragma once
// Audio-driven lip-sync of a speaking character: how far the jaw opens
// follows the loudness of what the character's voice source plays, the
// root mean square of the clip's real samples over a short window ending at
// the playhead. The opening eases in and out a little so the jaw does not
// chatter, turns the jaw object (if any) about its x axis, and is written to
// the float "JawOpen" of the character's AnimParams (if any) for the
// face shapes of its model.
//
// A clip without samples (no loader, or no sound set built) leaves the
// mouth shut: silence is the honest reading of a clip we cannot hear.
#include "platform/audio/AudioSource.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {

class AnimParams;

class LipSync : public SceneComponent {
 public:
  // ---- settings (scene) -----------------------------------------------
  Ref<AudioSource> source;     // the voice; the AudioSource on this object when unset
  Ref<SceneObject> jaw;        // turned open about its local x axis; none: only "JawOpen"
  Ref<AnimParams> animator;    // gets "JawOpen"; the AnimParams on this object or a parent when unset
  float jawMovement = 1;       // how far the jaw opens at full voice [0..1]
  float maxJawAngle = 18;      // the jaw's turn when fully open [deg]
  float window = 0.06f;        // loudness window [s, > 0]
  float gain = 5;              // loudness (RMS) to opening [> 0]
  float attack = 0.03f;        // opening time constant [s, >= 0]
  float release = 0.08f;       // closing time constant [s, >= 0]

  // The opening this frame [0..jawMovement].
  float jawOpen() const { return open_; }
  // The loudness read this frame [0..1].
  float loudness() const { return loudness_; }

  void start() override;
  void update() override;
  void onDisable() override;

 private:
  void apply();
  Quat jawRest_;
  bool haveRest_ = false;
  float open_ = 0;
  float loudness_ = 0;
};

}  // namespace eng
