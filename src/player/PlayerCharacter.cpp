#include "player/PlayerCharacter.h"

#include "platform/animation/SkinnedModel.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/Camera.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "player/CameraControl.h"
#include "player/PlayerMotor.h"
#include "player/PlayerWeapons.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

ENG_COMPONENT(PlayerCharacter) {
  t.field("UseHitOrPickUpAnim", &PlayerCharacter::UseHitOrPickUpAnim)
      .op("CallHitReaction", &PlayerCharacter::CallHitReaction)
      .op("CallPickUp", &PlayerCharacter::CallPickUp)
      .op("SelectCurrentWeapon", &PlayerCharacter::SelectCurrentWeapon)
      .executionOrder(-150);  // registers before the weapons' first frames
}

void PlayerCharacter::start() {
  auto* cam = Camera::main(runtime());
  auto* cc = cam ? cam->object().getComponent<CameraControl>() : nullptr;
  if (!cc) return;
  cc->PlayerCharacterComponent = this;
  cc->PlayerCharacterObj = &object();
  if (auto* p = cc->playerObj.get())
    if (auto* m = p->getComponent<PlayerMotor>()) {
      m->PlayerCharacterComponent = this;
      m->PlayerCharacterObj = &object();
    }
}

void PlayerCharacter::update() {
  if (!body_) body_ = object().getComponentInChildren<SkinnedModel>(true);
  if (!anim_) anim_ = object().getComponentInChildren<AnimParams>(true);
  auto* cam = Camera::main(runtime());
  auto* cc = cam ? cam->object().getComponent<CameraControl>() : nullptr;
  PlayerMotor* m = nullptr;
  if (cc)
    if (auto* p = cc->playerObj.get()) m = p->getComponent<PlayerMotor>();
  if (!m) return;
  // A body of its own stands on the player's feet facing the view; one
  // that holds the player (the component on the player itself) is moved by
  // the motor and must not be moved here.
  SceneObject& me = object();
  if (&m->object() != &me && !m->object().isChildOf(&me)) {
    Vec3 fwd = cam->object().forward();
    fwd.y = 0;
    Quat facing = fwd.sqrMagnitude() > 1e-6f ? Quat::lookRotation(fwd.normalized()) : me.rotation();
    me.setPositionAndRotation(m->feetPosition(), facing);
  }
  if (SkinnedModel* b = body_.get())
    b->shadowCasting = cc->thirdPersonView() ? ShadowCasting::On : ShadowCasting::ShadowsOnly;
  if (AnimParams* a = anim_.get()) {
    Vec3 v = m->velocity;
    v.y = 0;
    float speed = v.magnitude();
    a->SetFloat("Speed", speed, 0.1f, time().deltaTime());
    a->SetInteger("AnimState", speed < 0.3f ? 0 : (m->sprintActive || speed > 4.5f) ? 2 : 1);
    a->SetBool("Crouch", m->crouched);
    a->SetBool("Prone", m->prone);
    a->SetBool("Climb", m->climbing);
    a->SetBool("Swim", m->swimming);
    a->SetBool("Jump", !m->grounded && !m->climbing && !m->swimming);
  }
}

void PlayerCharacter::CallHitReaction() {
  ++hitReactions;
  if (AnimParams* a = anim_.get()) a->SetTrigger("HitReact");
}
void PlayerCharacter::CallPickUp() { ++pickUps; }

void PlayerCharacter::SelectCurrentWeapon() {
  auto* cam = Camera::main(runtime());
  auto* cc = cam ? cam->object().getComponent<CameraControl>() : nullptr;
  PlayerWeapons* inv = cc && cc->weaponObj ? cc->weaponObj->getComponentInChildren<PlayerWeapons>(true) : nullptr;
  WeaponBehavior* w = inv ? inv->CurrentWeaponBehaviorComponent.get() : nullptr;
  if (!w || lastWeapon == w->weaponNumber) return;
  lastWeapon = w->weaponNumber;
}

}  // namespace game
