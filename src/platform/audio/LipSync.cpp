/*
 * Turns the loudness of a voice clip at its playhead into a smoothed jaw opening. Each update
 * measures, scales and eases the value into open_, and apply writes it to the jaw and the
 * animator.
 */
#include "platform/audio/LipSync.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"

namespace eng {

ENG_COMPONENT(LipSync) {
  t.field("source", &LipSync::source, "the voice; this object's AudioSource when unset")
      .field("jaw", &LipSync::jaw, "the jaw bone, turned about its x axis")
      .field("animator", &LipSync::animator, "gets \"JawOpen\"")
      .field("jawMovement", &LipSync::jawMovement, "opening at full voice [0..1]")
      .field("maxJawAngle", &LipSync::maxJawAngle, "[deg]")
      .field("window", &LipSync::window, "loudness window [s, > 0]")
      .field("gain", &LipSync::gain, "RMS to opening [> 0]")
      .field("attack", &LipSync::attack, "[s]")
      .field("release", &LipSync::release, "[s]")
      .executionOrder(200);  // after the voice started this frame
}

void LipSync::start() {
  if (!source.get()) source = object().getComponent<AudioSource>();
  if (!animator.get()) animator = object().getComponentInParent<AnimParams>();
  if (auto* j = jaw.get()) {
    // Every later turn is built on this pose, so it must be read before apply first moves the jaw.
    jawRest_ = j->localRotation();
    haveRest_ = true;
  }
}

void LipSync::update() {
  loudness_ = 0;
  AudioSource* s = source.get();
  if (s && s->clipActive() && !s->isPaused() && s->clip && !s->mute) {
    if (auto samples = s->clip->samples())
      loudness_ = mathf::clamp01(samples->rms(s->timeExact(), std::max(window, 1e-3f)) * s->volume);
  }
  // With the default gain of 5, a loudness of 0.1 gives a target of 0.5.
  float target = mathf::clamp01(loudness_ * gain) * mathf::clamp01(jawMovement);
  float tau = target > open_ ? attack : release;
  float dt = time().deltaTime();
  // The exponential makes easing independent of frame rate: after one tau, 63% of the gap is
  // closed. A tau of 0 jumps straight to the target and avoids a division by zero.
  open_ = tau <= 0 ? target : open_ + (target - open_) * (1 - std::exp(-dt / tau));
  apply();
}

void LipSync::onDisable() {
  open_ = 0;
  loudness_ = 0;
  apply();
}

// Turning from the rest pose keeps the angle from adding up over frames. Without a recorded rest
// pose the jaw is left alone.
void LipSync::apply() {
  if (auto* j = jaw.get(); j && haveRest_) j->setLocalRotation(jawRest_ * Quat::euler(maxJawAngle * open_, 0, 0));
  if (auto* a = animator.get()) a->SetFloat("JawOpen", open_);
}

}  // namespace eng
