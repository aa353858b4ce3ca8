#pragma once
// The player's side of what NPCs may know of him: publishes the runtime's
// PlayerViewService from the player's roles (motor, weapons, FPSPlayer,
// the impact effects). It finds them through the main camera's
// CameraControl, as the rest of the framework does, unless they were given.
#include <cstdint>

#include "ai/PlayerView.h"
#include "platform/scene/Handle.h"

namespace eng {
class Runtime;
class SceneObject;
}  // namespace eng

namespace game {

class PlayerMotor;
class PlayerWeapons;
class FPSPlayer;
class WeaponEffects;

class PlayerViewPublisher : public PlayerViewService {
 public:
  explicit PlayerViewPublisher(eng::Runtime& runtime) : runtime_(runtime) {}

  // The runtime's publisher, made and installed on first use.
  static PlayerViewPublisher& install(eng::Runtime& runtime);

  // Given links (tests, scenes without a camera); the missing ones are found.
  eng::Ref<eng::SceneObject> playerObj;
  eng::Ref<PlayerMotor> motor;
  eng::Ref<PlayerWeapons> weapons;
  eng::Ref<FPSPlayer> fpsPlayer;
  eng::Ref<WeaponEffects> effects;

  PlayerView view() override;
  void damage(float damage, eng::SceneObject* attacker, bool isMeleeAttack, eng::Collider* struck) override;
  void damageProp(eng::SceneObject* prop, float damage) override;
  bool hasImpactEffects() override;
  bool repairPool(int objRegIndex) override;
  void freeStuckObjects(eng::SceneObject& body) override;
  void pickupSelfDestruct(eng::SceneObject& pickup, float seconds) override;
  void bulletTime(float seconds) override;
  void impactEffects(eng::Collider* hit, eng::Vec3 point, bool fromNpc, bool isMeleeAttack,
                     eng::Vec3 normal) override;
  void bulletTracer(eng::Vec3 direction, eng::Vec3 origin, float tracerDist, float tracerDistSwim,
                    bool isPlayer) override;

 private:
  // Finds missing links, at most once a frame (a level without a player
  // would otherwise search on every question).
  void link();
  eng::Runtime& runtime_;
  int linkedFrame_ = -1;
  uint64_t linkedComponents_ = ~uint64_t(0);
  const void* linkedCamera_ = nullptr;
  uint64_t linkedMissing_ = ~uint64_t(0);
};

}  // namespace game
