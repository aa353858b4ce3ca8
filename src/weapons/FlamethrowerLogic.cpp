/*
 * Runs the flame, its sound and its fuel from a per-frame check of the fire button and the
 * weapon's state. Fuel is kept twice: `ammoFloat` holds the exact amount, and the weapon's
 * `bulletsLeft` holds the whole units. While firing, the fraction drives the count; at the start
 * and after a reload, the count sets the fraction. The reload check therefore comes before the
 * drain within a frame.
 */
#include "weapons/FlamethrowerLogic.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/input/TouchControls.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "weapons/WeaponBehavior.h"
#include "weapons/WeaponContext.h"

namespace game {

ENG_COMPONENT(flamethrowerLogic) {
  t.field("myAudioSource", &flamethrowerLogic::myAudioSource, "declared; not used")
      .field("fireAudioSource", &flamethrowerLogic::fireAudioSource, "loops the fire sound while firing")
      .field("emptySound", &flamethrowerLogic::emptySound, "declared; not used")
      .field("fireSound", &flamethrowerLogic::fireSound)
      .field("flames", &flamethrowerLogic::flames, "root of the flame particle systems")
      .field("WeaponBehaviorComponent", &flamethrowerLogic::WeaponBehaviorComponent, "this weapon")
      .field("drainRatePerSecond", &flamethrowerLogic::drainRatePerSecond, "fuel per second [0..1000]")
      .range(0, 1000)
      .field("PosNormal", &flamethrowerLogic::PosNormal, "flame placement from the hip")
      .field("PosZoom", &flamethrowerLogic::PosZoom, "flame placement aiming")
      .field("emissionRate", &flamethrowerLogic::emissionRate, "flame particles per second [0..10000]")
      .range(0, 10000)
      .field("ammoFloat", &flamethrowerLogic::ammoFloat, "fuel [units]");
}

// Looks the weapon up on its own object when no link is set and keeps the result. It can still
// return null, so callers check; the flag keeps the warning from repeating on each frame.
WeaponBehavior* flamethrowerLogic::weapon() {
  if (!WeaponBehaviorComponent) WeaponBehaviorComponent = object().getComponent<WeaponBehavior>();
  WeaponBehavior* w = WeaponBehaviorComponent.get();
  if (!w && !warnedNoWeapon_) {
    eng::log::warning("flamethrowerLogic on \"{}\": no WeaponBehavior; the flame stays off", object().name());
    warnedNoWeapon_ = true;
  }
  return w;
}

void flamethrowerLogic::start() {
  if (WeaponBehavior* w = weapon()) ammoFloat = float(std::max(0, w->bulletsLeft));
  setEmission(0);
}

// A rate of 0 only ends the emission: the systems are not told to stop, and Play is called just
// for a positive rate.
void flamethrowerLogic::setEmission(float rate) {
  eng::SceneObject* root = flames.get();
  if (!root) return;
  for (eng::ParticleSystem* ps : root->getComponentsInChildren<eng::ParticleSystem>(true)) {
    ps->rateOverTime = rate;
    if (rate > 0) ps->Play();
  }
}

void flamethrowerLogic::update() {
  WeaponBehavior* w = weapon();
  WeaponContext* ctx = w ? w->context.get() : nullptr;
  const bool reloading = ctx && ctx->reloading();
  // 1. A reload that just finished filled the magazine: the tank follows.
  if (w && wasReloading && !reloading) ammoFloat = float(std::max(0, w->bulletsLeft));
  // Stored after the comparison above, which needs last frame's value to see the moment a reload
  // ends.
  wasReloading = reloading;

  // 2.
  const WeaponMotorView motor = ctx ? ctx->motor() : WeaponMotorView{};
  // Without a weapon or its context this is false, so the firing branch below can use both
  // pointers unchecked. It tests the whole units: at 0.98 fuel the count is 0 and the flame goes
  // out.
  firing = w && ctx && eng::TouchControls::of(runtime()).GetButton("Fire") && w->bulletsLeft > 0 &&
           !motor.belowWater && !motor.climbing && !reloading;

  eng::AudioSource* audio = fireAudioSource.get();
  if (firing != wasFiring_)
    eng::log::info("{}: the flame {} ({} fuel)", object().name(), firing ? "roars" : "goes out", w ? w->bulletsLeft : 0);
  wasFiring_ = firing;
  if (firing) {
    // 3.
    setEmission(emissionRate);
    // Starts the loop only when it is silent; calling Play on each frame would keep restarting the
    // sound.
    if (audio && !audio->isPlaying()) {
      audio->clip = fireSound;
      audio->loop = true;
      audio->Play();
    }
    if (w->bulletsLeft > 0) {
      // A long frame or a steep drain would take the tank below empty, show
      // -1 and cost the reserve an extra round at the reload: empty is 0.
      ammoFloat = std::max(0.0f, ammoFloat - drainRatePerSecond * time().deltaTime());
      // Rounding down means a unit leaves the count as soon as it is begun: from 10 at 1 unit per
      // second, a 0.02 s frame leaves 9.98 and the count shows 9.
      w->bulletsLeft = int(std::floor(ammoFloat));
    }
    eng::SceneObject* at = (ctx->player().zoomed ? PosZoom : PosNormal).get();
    // The flame is placed again on each firing frame, so it follows the gun and a change between
    // hip and aim.
    if (eng::SceneObject* f = flames.get(); f && at) f->setPositionAndRotation(at->position(), at->rotation());
  } else {
    // 4.
    setEmission(0);
    if (audio) audio->Stop();
  }
}

}  // namespace game
