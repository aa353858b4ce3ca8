#pragma once
// Hazards, projectiles and particle effects that hurt on contact, set NPC
// body parts on fire and switch an effect's contact damage off:
//   OnContactDamage          a solid hazard's collisions
//   OnParticleAttack         an NPC's travelling particle attack (flames, gas)
//   ParticleCollision        a particle effect's hits
//   FlameThrowerCollision    fire on every NPC body part a flame touches
//   FlameThrowerCollisionMax the same, at most a few fires per body part
//   DestroyParticleCollision removes the ParticleCollisions of an effect
// The player is reached through the PlayerViewService the player publishes,
// NPC body parts (layer 13) through their LocationDamage relay.
#include <string>
#include <utility>
#include <vector>

#include "platform/math/Vec3.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/Value.h"

namespace game {

class AI;

// What the three contact damage sources share.
class ContactDamageSource : public eng::SceneComponent {
 public:
  // ---- settings (scene) ------------------------------------------------
  float damage = 1;      // to the player per contact [>= 0]
  float NpcDamage = 0;   // to an NPC body part per contact [>= 0]; 0 spares NPCs
  float delay = 1.75f;   // minimum time between two damages to the player [s, >= 0]
  // ---- working state ---------------------------------------------------
  float damageTime = 0;  // earliest time of the next damage to the player [s]
  eng::Ref<eng::SceneObject> FPSPlayerComponent;  // the player's object, found on the first frame

 protected:
  // Damages what `o` is: the player (rate limited) or an NPC body part
  // (every contact). `struck` is the collider touched on `o`'s side.
  void hurt(eng::SceneObject& o, eng::Collider* struck);
  void findPlayer();
  bool warnOnce(bool& flag, const char* what);
  bool warnedNoPlayer_ = false, warnedNoEffects_ = false, warnedNoContacts_ = false, warnedNoOwner_ = false;

 private:
  // NPCs hurt so far, each told once in the log (a stream hits every frame).
  std::vector<eng::Ref<eng::SceneObject>> hurtNpcs_;
};

class OnContactDamage : public ContactDamageSource {
 public:
  int objRegIndex = 0;  // pool number in the ObjectPool, repaired on each contact

  void start() override;
  void onCollisionEnter(const eng::Collision& c) override;
};

class OnParticleAttack : public ContactDamageSource, public eng::ParticleCollisionReceiver {
 public:
  eng::Vec3 travelDirection;  // declared for the scenes; not used
  float speed = 1;            // travel along the object's forward [m/s]
  float delay1 = 0;           // before travelling starts [s]
  bool isMoving = false;
  bool MoveParticle = false;  // travel at all
  eng::Ref<eng::SceneObject> target;  // what Object keeps facing
  eng::Ref<eng::SceneObject> Object;  // the part of the effect that faces target
  eng::Ref<AI> Aicomponent;           // the NPC owning the attack

  void StartMoving();
  void start() override;
  void update() override;
  void onParticleCollision(const eng::ParticleCollisionEvent& e) override;
};

class ParticleCollision : public ContactDamageSource, public eng::ParticleCollisionReceiver {
 public:
  void start() override;
  void onParticleCollision(const eng::ParticleCollisionEvent& e) override;
};

class FlameThrowerCollision : public eng::SceneComponent, public eng::ParticleCollisionReceiver {
 public:
  eng::PrefabRef fireEffectTemplate;  // the fire put on a struck body part

  void onParticleCollision(const eng::ParticleCollisionEvent& e) override;
  // Puts one fire on `part`: at its position, parented to it, one unit up
  // along its own up axis.
  static eng::SceneObject* setOnFire(eng::Runtime& rt, const eng::PrefabRef& fire, eng::SceneObject& part);
};

class FlameThrowerCollisionMax : public eng::SceneComponent, public eng::ParticleCollisionReceiver {
 public:
  eng::PrefabRef fireEffectTemplate;
  int maxParticlesPerEnemy = 3;  // fires per body part at most [>= 0]
  // Fires put on each body part so far; never reset.
  std::vector<std::pair<eng::Ref<eng::SceneObject>, int>> enemyFireCounts;

  int fireCount(const eng::SceneObject* part) const;
  void onParticleCollision(const eng::ParticleCollisionEvent& e) override;
};

class DestroyParticleCollision : public eng::SceneComponent {
 public:
  eng::Ref<eng::SceneObject> Target;  // defaults to its own object

  void start() override;
  void DestroyScripts();
};

}  // namespace game
