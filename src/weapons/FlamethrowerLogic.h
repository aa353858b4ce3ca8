#pragma once
// The flamethrower's flame and fuel, beside its WeaponBehavior: while the
// touch controls' "Fire" button is held with fuel in the tank (and the
// player neither under water, climbing nor reloading), the particle systems
// under `flames` emit and the fire sound loops; the fuel drains
// continuously and the magazine count shows it floored. A finished reload
// refills the tank from the magazine.
#include "platform/audio/AudioClip.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class AudioSource;
class SceneObject;
}  // namespace eng

namespace game {

class WeaponBehavior;

class flamethrowerLogic : public eng::SceneComponent {
 public:
  // ---- settings (scene) ------------------------------------------------
  eng::Ref<eng::AudioSource> myAudioSource;    // declared for the scenes; not used
  eng::Ref<eng::AudioSource> fireAudioSource;  // loops fireSound while firing
  eng::ClipRef emptySound;                     // declared for the scenes; not used
  eng::ClipRef fireSound;
  eng::Ref<eng::SceneObject> flames;           // root of the flame particle systems
  eng::Ref<WeaponBehavior> WeaponBehaviorComponent;  // this weapon (own object's when empty)
  float drainRatePerSecond = 1;                // fuel units per second of fire [>= 0]
  eng::Ref<eng::SceneObject> PosNormal, PosZoom;  // flame placement, hip and aiming
  float emissionRate = 50;                     // flame particles per second while firing

  // ---- working state ---------------------------------------------------
  float ammoFloat = 0;   // fuel, fractional [units, >= 0]
  int BulletSLeftBck = 0;  // declared for the scenes; not used
  bool wasReloading = false;
  bool firing = false;   // this frame

  void start() override;
  void update() override;

 private:
  WeaponBehavior* weapon();
  void setEmission(float rate);
  bool warnedNoWeapon_ = false;
  bool wasFiring_ = false;
};

}  // namespace game
