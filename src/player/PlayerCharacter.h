#pragma once
// The player's visible body: it registers with the CameraControl and the
// PlayerMotor on its first frame, takes hit reactions and pick-ups, and
// re-selects its weapon model. Each frame it stands the body on the
// player's feet facing the view, drives its AnimParams from the motor
// (locomotion, crouch, prone, jump, climb, swim) and shows the body in the
// third-person view; in the first-person view the body only casts its
// shadow, so the camera never looks out through its head.
#include "platform/scene/Handle.h"
#include "platform/scene/SceneComponent.h"

namespace eng {
class AnimParams;
class SkinnedModel;
}  // namespace eng

namespace game {

class PlayerCharacter : public eng::SceneComponent {
 public:
  float tpswitchTime = 0;        // written by the CameraControl at each view switch
  int lastWeapon = 0;            // weaponNumber whose model is shown; -1 redoes the selection
  float fireTime = -16;
  float reloadStartTime = -32;
  bool UseHitOrPickUpAnim = false;

  int hitReactions = 0;          // CallHitReaction calls (the animation hook)
  int pickUps = 0;

  void CallHitReaction();
  void CallPickUp();
  void SelectCurrentWeapon();

  void start() override;
  void update() override;

 private:
  eng::Ref<eng::SkinnedModel> body_;
  eng::Ref<eng::AnimParams> anim_;
};

}  // namespace game
