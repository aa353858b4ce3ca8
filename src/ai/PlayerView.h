#pragma once
// What NPCs may know of the player and what they may do to him. The player's
// side (src/player) publishes a PlayerViewService on the runtime; the NPC
// code reads one PlayerView value from it and never reaches the player's
// components. Without a published service NPCs see no player.
#include "platform/math/Vec3.h"
#include "platform/scene/Runtime.h"

namespace eng {
class SceneObject;
class Collider;
class CharacterController;
}  // namespace eng

namespace game {

// The player as NPCs see him now. Pointers are valid for the current frame
// only (keep a Ref for longer); all are null without a player.
struct PlayerView {
  eng::SceneObject* body = nullptr;             // the player's root object
  eng::SceneObject* lean = nullptr;             // the head point used while peeking round corners
  eng::Collider* leanCol = nullptr;             // its collider
  float leanAmount = 0;                         // sideways lean [-1..1]
  eng::CharacterController* capsule = nullptr;  // the player's capsule
  float capsuleHeight = 0;                      // its current height [m]; lower crouched and prone
  eng::Vec3 aimPoint;                           // the capsule's centre [world]
  eng::Vec3 topPoint;                           // the capsule's top [world]
  bool crouched = false;
  bool prone = false;
  float dropTime = -16;     // when the player last let go of a carried object [s]
  float shotTime = -16;     // the current weapon's last shot or swing [s]
  bool shotSilent = false;  // that weapon's shots are not heard
  bool meleeSwing = false;  // the current weapon is in a melee swing
  bool exists() const { return body != nullptr; }
};

class PlayerViewService {
 public:
  virtual ~PlayerViewService() = default;
  virtual PlayerView view() = 0;
  // An NPC's shot or blow struck the player's collider `struck` (his capsule
  // or lean collider) for `damage`.
  virtual void damage(float damage, eng::SceneObject* attacker, bool isMeleeAttack, eng::Collider* struck) = 0;
  // An NPC's shot struck a prop on the default layer: its damage roles
  // (fall-on-hit, breakable, explosive, mine, in that order) take `damage`.
  virtual void damageProp(eng::SceneObject* prop, float damage) = 0;
  // Frees what the player's weapons left stuck in `body` (arrows, impact
  // marks): arrows fall off as usable pickups. Run before a body goes.
  virtual void freeStuckObjects(eng::SceneObject& body) = 0;
  // A weapon pickup dropped by a dead NPC removes itself after `seconds`.
  virtual void pickupSelfDestruct(eng::SceneObject& pickup, float seconds) = 0;
  // Slow motion for `seconds` (head shots, backstabs, kills).
  virtual void bulletTime(float seconds) = 0;
  // The player's impact effects and tracers, which NPC shots use too.
  virtual void impactEffects(eng::Collider* hit, eng::Vec3 point, bool fromNpc, bool isMeleeAttack,
                             eng::Vec3 normal) = 0;
  virtual void bulletTracer(eng::Vec3 direction, eng::Vec3 origin, float tracerDist, float tracerDistSwim,
                            bool isPlayer) = 0;
  // Whether impactEffects has effects to show (the player's WeaponEffects).
  virtual bool hasImpactEffects() = 0;
  // The player's object pool refills pool `objRegIndex` (hazards that are
  // pooled projectiles hand their slot back on contact); false without one.
  virtual bool repairPool(int objRegIndex) = 0;

  // The service of a runtime, or null.
  static PlayerViewService* of(eng::Runtime& runtime) { return runtime.service<PlayerViewService>(); }
  // The view of a runtime's player; empty without a service.
  static PlayerView viewOf(eng::Runtime& runtime) {
    PlayerViewService* s = of(runtime);
    return s ? s->view() : PlayerView{};
  }
};

}  // namespace game
