#pragma once
// Puffs of smoke for the weapons: a small ring of camera-facing cards that
// rise, grow and fade. The weapon places the emitter and asks for a burst
// of `burstCount()` puffs; each puff is an object of its own in the world,
// so a puff stays where it was let out while the gun moves on.
//
// The engine has no particle system yet: this is the weapons' own, and the
// one mechanism to move over once it has. The emitter's own Renderer, when
// it has one, is never drawn: its material is the puffs' template, and its
// "_TintColor" (which the weapon writes) tints the puffs let out after.
#include <vector>

#include "platform/math/Color4.h"
#include "platform/math/Vec3.h"
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class SceneObject;
class Renderer;
}

namespace game {

class PuffEmitter : public eng::SceneComponent {
 public:
  // ---- settings -------------------------------------------------------
  float emissionRate = 3;       // puffs per burst (rounded, halves to even) [>= 0]
  int maxPuffs = 24;            // puffs alive at once; the oldest is reused [1..256]
  float lifeTime = 0.9f;        // [s, > 0]
  float startSize = 0.05f, endSize = 0.35f;  // card width [m]
  float riseSpeed = 0.35f;      // [m/s]
  float scatter = 0.12f;        // random drift speed [m/s]
  eng::Color4 tint{0.85f, 0.85f, 0.85f, 0.25f};  // without a template renderer

  // ---- state ------------------------------------------------------------
  int emitted = 0;              // puffs let out since creation

  int burstCount() const;
  // Lets out `count` puffs at the emitter's position; the number let out.
  int Emit(int count);
  int alive() const;

  void awake() override;
  void lateUpdate() override;
  void onDestroy() override;

 private:
  struct Puff {
    eng::Ref<eng::SceneObject> obj;
    eng::Ref<eng::Renderer> card;
    eng::Vec3 velocity;
    eng::Color4 color;
    float age = 0;
    bool live = false;
  };
  Puff& nextPuff();
  std::vector<Puff> puffs_;
  size_t next_ = 0;
};

}  // namespace game
