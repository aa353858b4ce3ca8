#pragma once
// An NPC's attack emitter: turns the owner's decision to attack (AI::Shoot)
// into a hit. One shot casts a ray from the owner's eye to the target's aim
// point (scattered with distance), pushes, marks and damages what it
// strikes first, plays the shot sound and arms the muzzle flash. After the
// first shot of an attack the emitter completes its burst by itself, one
// shot per fireRate, while the target lives. The same component serves
// melee blows (isMeleeAttack); a hybrid NPC carries two, on children.
//
// It reaches the player only through the PlayerViewService (damage, impact
// effects, tracers, props), never through the player's components.
#include <string>
#include <vector>

#include "ai/AISettings.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"
#include "platform/scene/Value.h"

namespace eng {
class AudioSource;
class Renderer;
}  // namespace eng

namespace game {

class AI;

class NPCAttack : public eng::SceneComponent {
 public:
  // ---- settings ------------------------------------------------------------
  float range = 100;          // designer note of the reach [m]; the cast ends at the aim point instead
  float inaccuracy = 0.5f;    // largest random offset of the aim point on each axis [m, >= 0]
  float fireRate = 0.097f;    // least time between shots [s, > 0]
  int burstShots = 0;         // shots of a burst after the first [count, >= 0]
  int randomShots = 0;        // random extra shots of a burst, upper bound exclusive [count, >= 0]
  float force = 20;           // push on struck physics bodies
  float damage = 10;          // least damage of one shot; the most is twice this
  bool isMeleeAttack = false; // the hits count as melee blows
  eng::Ref<eng::Renderer> muzzleFlash;  // the flash model, shown briefly after each shot
  ClipName firesnd;           // the shot sound
  float fireFxRandPitch = 0.86f;  // lowest random pitch of the shot sound [0..1]
  eng::PrefabRef createObject;    // spawned once per shot with the flash (may be empty)
  eng::Ref<eng::SceneObject> parentObject;  // where the spawned object is placed (may be empty)
  bool ApplyDamageOnTarget = true;  // struck objects are pushed, marked and damaged
  bool DamagePlayer = true;         // the player can be damaged
  // The attack is delivered by particles: no tracer, and the cast does no
  // damage. The particles themselves are not built yet, so such an emitter
  // only plays its sound and flash.
  bool ParticleAttack = false;
  bool BlockFire = false;           // declared for old scenes; nothing reads it
  bool HybridAttack = false;        // sits on a child of a hybrid NPC
  bool UseAimIk = false;            // drive the aim weight and aimTarget
  eng::Ref<eng::SceneObject> aimTarget;  // the point the upper body aims at

  // ---- working state (not in scene files) ----------------------------------------
  eng::Ref<AI> AIComponent;            // the owner
  eng::Ref<eng::SceneObject> myTransform;  // origin of the shots
  eng::Ref<eng::SceneObject> playerObj;    // the player's root, from the owner's registry
  eng::Ref<eng::SceneObject> muzzleFlashTransform;
  eng::Ref<eng::AudioSource> aSource;  // the source on the emitter's object
  eng::Vec3 targetPos;                 // aim point of the last shot
  float damageAmt = 0;                 // damage of the last shot
  bool doneShooting = true;            // no burst in progress
  int shotsFired = 0;                  // shots of the current burst
  bool randBurstState = false;         // this burst's extra shots were drawn
  int randShotsAmt = 0;                // the drawn extra shots
  bool shooting = false;               // a shot was fired less than fireRate ago
  bool reloading = false;              // holds fire while set
  bool mFlashState = false;            // a shot's flash is still to be shown
  eng::Vec3 rayOrigin, targetDir;      // origin and unit direction of the last cast
  std::vector<AIRayHit> hits;          // the last cast's hits, nearest first
  bool hitObject = false;              // the last cast struck something outside the NPC
  eng::Ref<eng::SceneObject> lastStruck;  // what it struck (none on a miss)
  float shootStartTime = 0;            // time of the last shot [s]
  // The aim solver's weight [0..1]. There is no inverse-kinematics solver on
  // NPC models yet: the weight and aimTarget are kept for when there is.
  float aimWeight = 0;

  // Fires one shot when allowed (not on hit, not reloading, fireRate passed).
  void Fire();
  int shotsTotal() const { return shotsTotal_; }  // every shot since enabled (tests, the log)

  void onEnable() override;
  void update() override;      // the burst step and the aim weight
  void lateUpdate() override;  // the muzzle flash

 private:
  void shoot();
  bool targetAlive() const;
  int shotsTotal_ = 0;
  bool soundWarned_ = false;
};

}  // namespace game
