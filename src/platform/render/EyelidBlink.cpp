/*
 * Plays a screen blink as a routine that moves closed_ from 0 to 1, holds, and brings it back to
 * 0. Blink() starts the routine or joins the one running, guarded by playing_. Waiting callbacks
 * sit in two lists that runClosed() and finish() empty, whether the blink ends by itself or is cut
 * short.
 */
#include "platform/render/EyelidBlink.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/SceneObject.h"

namespace eng {

ENG_COMPONENT(EyelidBlink) {
  t.field("closeSeconds", &EyelidBlink::closeSeconds, "lids coming down [s, 0..60]").range(0, 60)
      .field("holdSeconds", &EyelidBlink::holdSeconds, "shut [s, 0..60]").range(0, 60)
      .field("openSeconds", &EyelidBlink::openSeconds, "lids going up [s, 0..60]").range(0, 60)
      .op("Blink", static_cast<void (EyelidBlink::*)()>(&EyelidBlink::Blink))
      .routine("Play", &EyelidBlink::Play);
}

void EyelidBlink::Blink() { Blink({}, {}); }

void EyelidBlink::Blink(Callback onClosed, Callback onOpened) {
  if (!isActiveAndEnabled()) {
    log::warning("EyelidBlink on \"{}\" is not active: no blink", object().name());
    if (onClosed) onClosed();
    if (onOpened) onOpened();
    return;
  }
  if (onOpened) onOpened_.push_back(std::move(onOpened));
  if (playing_) {
    if (onClosed) {
      // Past the shut moment onClosed_ has already been run, so a late joiner is called here
      // instead of queued.
      if (pastShut_)
        onClosed();
      else
        onClosed_.push_back(std::move(onClosed));
    }
    return;
  }
  if (onClosed) onClosed_.push_back(std::move(onClosed));
  playing_ = true;
  pastShut_ = false;
  startRoutine("Play", Play());
}

Routine EyelidBlink::Play() {
  // Lids follow scaled time, like everything else on screen.
  float t = 0;
  // With closeSeconds 0.1 and frames of 0.04 s, closed_ goes 0.4, 0.8, 1; at 0 seconds the loop is
  // skipped.
  while (t < closeSeconds) {
    co_await nextFrame();
    t += time().deltaTime();
    closed_ = closeSeconds > 0 ? std::min(1.0f, t / closeSeconds) : 1.0f;
  }
  closed_ = 1;
  runClosed();
  if (holdSeconds > 0) co_await waitSeconds(holdSeconds);
  t = 0;
  while (t < openSeconds) {
    co_await nextFrame();
    t += time().deltaTime();
    closed_ = openSeconds > 0 ? std::max(0.0f, 1 - t / openSeconds) : 0.0f;
  }
  closed_ = 0;
  ++played_;
  finish();
}

void EyelidBlink::runClosed() {
  pastShut_ = true;
  // Moved to a local first, so a callback that calls Blink() cannot change the list being walked.
  auto pending = std::move(onClosed_);
  onClosed_.clear();
  for (auto& f : pending) f();
}

void EyelidBlink::finish() {
  // Cleared before the callbacks, so one that asks for a blink starts a new one.
  playing_ = false;
  pastShut_ = false;
  runClosed();
  auto pending = std::move(onOpened_);
  onOpened_.clear();
  for (auto& f : pending) f();
}

void EyelidBlink::onDisable() {
  if (!playing_) return;
  stopRoutine("Play");
  closed_ = 0;
  finish();
}

void EyelidBlink::onDestroy() {
  if (playing_) finish();
}

}  // namespace eng
