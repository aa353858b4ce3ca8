/*
 * Runs the player's side of each frame: link() fills in component links, then update() handles
 * pause and bullet time and, unless paused, zoom, use, backstab and HUD in that order. Hits enter
 * through ApplyDamage() and healing or hunger through HealPlayer(); both change hitPoints, refresh
 * the readout and send "Die" when a living player drops below 1. The zoomed flag set by
 * updateZoom() also decides whether a block holds and which crosshair setting counts. Pause,
 * bullet time and restart share the one time scale, so each has to respect what the others left
 * there.
 */
#include "player/FPSPlayer.h"

#include <cmath>

#include "ai/AI.h"
#include "ai/LocationDamage.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "player/CameraControl.h"
#include "player/InputControl.h"
#include "player/Ironsights.h"
#include "player/LevelLoadFade.h"
#include "player/MainMenu.h"
#include "ai/NPCRegistry.h"
#include "ai/NPCWaveManager.h"
#include "player/HeldWeaponPublisher.h"
#include "player/PlayerViewPublisher.h"
#include "audio/AudioHooks.h"
#include "player/PlayerCharacter.h"
#include "player/PlayerHud.h"
#include "player/PlayerLevelHooks.h"
#include "player/PlayerMotor.h"
#include "player/PlayerWeapons.h"
#include "player/SmoothMouseLook.h"
#include "player/UseFocus.h"
#include "player/WeaponEffects.h"
#include "player/WeaponPivot.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

ENG_COMPONENT(FPSPlayer) {
  t.field("hitPoints", &FPSPlayer::hitPoints, "below 1 the player is dead")
      .field("maximumHitPoints", &FPSPlayer::maximumHitPoints, "upper bound for healing")
      .field("invulnerable", &FPSPlayer::invulnerable)
      .field("showHpUnderZero", &FPSPlayer::showHpUnderZero)
      .field("PainColor", &FPSPlayer::PainColor, "pain flash tint")
      .field("painScreenKickAmt", &FPSPlayer::painScreenKickAmt, "view kick per hit [share of 180 deg]")
      .field("healthTextColor", &FPSPlayer::healthTextColor, "readout colour above 40")
      .field("painLittle", &FPSPlayer::painLittle)
      .field("painBig", &FPSPlayer::painBig)
      .field("painDrown", &FPSPlayer::painDrown)
      .field("dieSnd", &FPSPlayer::dieSnd)
      .field("dieSndDrown", &FPSPlayer::dieSndDrown)
      .field("showAmmo", &FPSPlayer::showAmmo)
      .field("ammoUiObj", &FPSPlayer::ammoUiObj)
      .field("ammoUiObjShadow", &FPSPlayer::ammoUiObjShadow)
      .field("canvasObj", &FPSPlayer::canvasObj)
      .field("waveUiObj", &FPSPlayer::waveUiObj)
      .field("waveUiObjShadow", &FPSPlayer::waveUiObjShadow)
      .field("warmupUiObj", &FPSPlayer::warmupUiObj)
      .field("warmupUiObjShadow", &FPSPlayer::warmupUiObjShadow)
      .field("HudComponent", &FPSPlayer::HudComponent, "the HUD model; found when unset")
      .field("reachDistance", &FPSPlayer::reachDistance, "use reach [m]")
      .field("rayMask", &FPSPlayer::rayMask, "layers the use ray tests")
      .field("useTapTime", &FPSPlayer::useTapTime, "a use released within this is a tap [s]")
      .field("loadSaveOnStart", &FPSPlayer::loadSaveOnStart)
      .field("BlockReviveReward", &FPSPlayer::BlockReviveReward)
      .field("OnDie", &FPSPlayer::OnDie)
      .field("onSaveStart", &FPSPlayer::onSaveStart)
      .field("onSaveEnd", &FPSPlayer::onSaveEnd)
      .field("onLoadStart", &FPSPlayer::onLoadStart)
      .field("onLoadEnd", &FPSPlayer::onLoadEnd)
      .field("onSaveDataApplied", &FPSPlayer::onSaveDataApplied)
      .field("onSceneLoad", &FPSPlayer::onSceneLoad)
      .field("allowBulletTime", &FPSPlayer::allowBulletTime)
      .field("bulletTimeSpeed", &FPSPlayer::bulletTimeSpeed, "target time scale [0..1]")
      .field("sloMoMoveSpeed", &FPSPlayer::sloMoMoveSpeed, "movement multiplier while slowed")
      .field("enterBulletTimeFx", &FPSPlayer::enterBulletTimeFx)
      .field("exitBulletTimeFx", &FPSPlayer::exitBulletTimeFx)
      .field("PlayerMotorComponent", &FPSPlayer::PlayerMotorComponent)
      .field("InputComponent", &FPSPlayer::InputComponent)
      .field("PlayerWeaponsComponent", &FPSPlayer::PlayerWeaponsComponent)
      .field("MouseLookComponent", &FPSPlayer::MouseLookComponent)
      .field("IronsightsComponent", &FPSPlayer::IronsightsComponent)
      .field("WeaponPivotComponent", &FPSPlayer::WeaponPivotComponent)
      .field("WeaponEffectsComponent", &FPSPlayer::WeaponEffectsComponent)
      .field("CameraControlComponent", &FPSPlayer::CameraControlComponent)
      .field("NPCRegistryComponent", &FPSPlayer::NPCRegistryComponent)
      .field("LevelLoadFadeComponent", &FPSPlayer::LevelLoadFadeComponent)
      .field("MainMenuComponent", &FPSPlayer::MainMenuComponent)
      .op("HealPlayer", &FPSPlayer::HealPlayer)
      .op("UpdateHitTime", &FPSPlayer::UpdateHitTime)
      .op("StartBulletTime", &FPSPlayer::StartBulletTime)
      .op("RestartMap", &FPSPlayer::RestartMap)
      .op("Die", &FPSPlayer::Die)
      .op("TogglePause", &FPSPlayer::TogglePause)
      .executionOrder(-10);
}

// ---- [links] -------------------------------------------------------------------

void FPSPlayer::link() {
  // Scene-wide searches run until they succeed and then once a second at
  // most, so a level without some role does not pay for a search each frame.
  float now = float(time().unscaledTime());
  // One flag gates all the scene-wide searches of this call. The unscaled clock keeps their pace
  // the same while the game is slowed or paused.
  bool searchScene = now >= nextSceneSearch_;
  if (!PlayerMotorComponent) PlayerMotorComponent = object().getComponent<PlayerMotor>();
  if (!InputComponent) InputComponent = object().getComponent<InputControl>();
  if (!CameraControlComponent && searchScene)
    if (auto* cam = Camera::main(runtime())) CameraControlComponent = cam->object().getComponent<CameraControl>();
  // These links are looked up from the camera rig, so they can be filled only once the rig is
  // known. They need no scene search and are therefore tried on every call until set.
  if (auto* cc = CameraControlComponent.get()) {
    if (!MouseLookComponent) MouseLookComponent = cc->object().getComponent<SmoothMouseLook>();
    if (!IronsightsComponent) IronsightsComponent = cc->object().getComponent<Ironsights>();
    if (auto* w = cc->weaponObj.get()) {
      if (!PlayerWeaponsComponent) PlayerWeaponsComponent = w->getComponentInChildren<PlayerWeapons>(true);
      if (!WeaponPivotComponent) WeaponPivotComponent = w->getComponentInChildren<WeaponPivot>(true);
    }
  }
  if (searchScene) {
    nextSceneSearch_ = now + 1;
    if (!WeaponEffectsComponent) WeaponEffectsComponent = runtime().findObjectOfType<WeaponEffects>(true);
    if (!NPCRegistryComponent) NPCRegistryComponent = NPCRegistry::find(runtime());
    if (!LevelLoadFadeComponent) {
      // Inactive fades count too: the fade object is hidden between fades.
      for (auto* o : runtime().allObjects())
        if (!o->destroyed())
          if (auto* f = o->getComponent<LevelLoadFade>()) {
            LevelLoadFadeComponent = f;
            break;
          }
    }
    if (!MainMenuComponent) MainMenuComponent = runtime().findObjectOfType<MainMenu>(true);
    if (!HudComponent) HudComponent = runtime().findObjectOfType<PlayerHud>(true);
  }
  // Refreshed on every call, unlike the links above, which stay once set, because the weapon in
  // hand changes.
  if (auto* pw = PlayerWeaponsComponent.get()) WeaponBehaviorComponent = pw->CurrentWeaponBehaviorComponent;
}

void FPSPlayer::awake() {
  // Taken before update() first changes the physics step. Later steps are computed from this value
  // and not from the previous step, which would otherwise shrink further every frame.
  initialFixedTime_ = time().fixedDeltaTime();
  PlayerViewPublisher& view = PlayerViewPublisher::install(runtime());
  if (!view.playerObj) view.playerObj = &object();
  HeldWeaponPublisher::install(runtime());
  UseFocus::install(runtime());
}

void FPSPlayer::onEnable() {
  if (auto* h = runtime().service<PlayerLevelHooks>(); h && h->enabled) h->enabled(*this);
}

void FPSPlayer::onDisable() {
  if (auto* h = runtime().service<PlayerLevelHooks>(); h && h->disabled) h->disabled(*this);
}

void FPSPlayer::start() {
  link();
  // The wave mode shows its wave and warm-up readouts; other modes hide them.
  int gameType = 0;
  // Without a prefs store the type stays 0, and the readouts then depend only on whether the scene
  // holds an NPCWaveManager.
  if (auto* prefs = runtime().service<PrefsStore>()) gameType = prefs->getInt("Game Type", 0);
  // A level built as a wave fight shows them whatever mode was chosen.
  bool waves = gameType == 2 || runtime().findObjectOfType<NPCWaveManager>() != nullptr;
  for (auto* o : {waveUiObj.get(), waveUiObjShadow.get(), warmupUiObj.get(), warmupUiObjShadow.get()})
    if (o) o->setActive(waves);
  if (auto* hud = HudComponent.get()) hud->waveVisible = waves;
  UpdateHealthText();
  if (auto* h = runtime().service<PlayerLevelHooks>(); h && h->firstFrame) h->firstFrame(*this);
}

// The pause control is read before the paused test, so the press that opens the menu already ends
// this frame early, and the one that closes it lets the rest run. Zoom comes before the HUD
// because the crosshair depends on it.
void FPSPlayer::update() {
  link();
  if (auto* in = InputComponent.get(); in && in->pausePress) TogglePause();
  updateBulletTime();
  if (paused) {
    // Nothing is in reach under the pause menu.
    if (auto* focus = UseFocus::of(runtime())) focus->clearTarget(uint64_t(runtime().frame()));
    return;
  }
  updateZoom();
  updateUse();
  updateBackstab();
  updateHud();
}

// A backstab is on while a melee weapon is in hand and the NPC in reach
// under the crosshair has its back to the player and does not see him
// (it never noticed him, or lost sight of him behind it).
void FPSPlayer::updateBackstab() {
  // Cleared first, so every early return below means no backstab.
  canBackstab = false;
  WeaponBehavior* w = WeaponBehaviorComponent.get();
  if (!w || !(w->meleeSwingDelay > 0) || dead()) return;
  Camera* cam = Camera::main(runtime());
  if (!cam) return;
  SceneObject& c = cam->object();
  RaycastHit hit;
  if (!physics(*this).raycast(c.position(), c.forward(), hit, w->range + 0.5f, w->bulletMask, QueryTriggers::Ignore))
    return;
  auto* part = hit.collider->object().layer() == 13 ? hit.collider->object().getComponent<LocationDamage>() : nullptr;
  AI* ai = part ? part->AIComponent.get() : nullptr;
  if (!ai || !ai->enabled()) return;
  bool unaware = ai->state.playerIsBehind || !ai->state.targetVisible;
  Vec3 toNpc = ai->object().position() - object().position();
  toNpc.y = 0;
  // The NPC's facing is compared with the direction from the player to it: 1 is straight behind, 0
  // is at its side, and 0.3 allows about 72 degrees off the line. A player on the same spot has no
  // direction to compare and gets no backstab.
  bool fromBehind = toNpc.sqrMagnitude() > 1e-6f && Vec3::dot(ai->object().forward(), toNpc.normalized()) > 0.3f;
  canBackstab = unaware && fromBehind;
}

// ---- [damage] --------------------------------------------------------------------

std::string FPSPlayer::healthTextFor(float hp) {
  // NaN and infinity have no integer form, and converting them would be undefined behaviour.
  if (!std::isfinite(hp)) return "0";
  // Halves go to the even neighbour: 40.5 reads 40 and 41.5 reads 42.
  return std::to_string(static_cast<long long>(mathf::roundHalfEven(hp)));
}

// The limits belong to the lower band, so exactly 40 is already yellow and exactly 25 is red. The
// unrounded value is tested: 40.4 reads as 40 but keeps the normal colour.
Color4 FPSPlayer::healthColorFor(float hp) const {
  if (hp > 40) return healthTextColor;
  if (hp > 25) return Color4(1, 235.0f / 255.0f, 4.0f / 255.0f, 1);
  return Color4(1, 0, 0, 1);
}

void FPSPlayer::UpdateHealthText() {
  if (auto* hud = HudComponent.get()) hud->SetHealth(healthTextFor(hitPoints), healthColorFor(hitPoints));
}

// Decides whether the guard covers this hit without changing any state, so ApplyDamage() can ask
// before it touches health. The weapon's zoom must be a block and be held, no swing may be in
// progress, and the attacker must stand within the covered angle. Damage without an attacker
// cannot be blocked.
bool FPSPlayer::blockHolds(SceneObject* attacker, bool isMeleeAttack) const {
  WeaponBehavior* w = WeaponBehaviorComponent.get();
  if (!attacker || !w || !w->zoomIsBlock || !(w->blockDefenseAmt > 0) || !zoomed) return false;
  if (!isMeleeAttack && w->onlyBlockMelee) return false;
  if (!(time().time() > w->shootStartTime + w->fireRate)) return false;  // mid-swing
  Vec3 toAttacker = attacker->position() - object().position();
  if (toAttacker.sqrMagnitude() < 1e-12f) {
    // No direction to guard against: count it as a hit from outside the guard.
    log::warning("{}: FPSPlayer hit by \"{}\" standing at the player's own position; the block does not cover it",
                 object().name(), attacker->name());
    return false;
  }
  // blockCoverage is compared with a cosine, so a larger value means a narrower guard: 0.5 covers
  // up to 60 degrees either side of straight ahead, 0 the whole front half.
  return Vec3::dot(object().forward(), toAttacker.normalized()) > w->blockCoverage;
}

void FPSPlayer::ApplyDamage(float damage, SceneObject* attacker, bool isMeleeAttack) {
  // A NaN must not reach hitPoints: each later "below 1" test would be false and the player could
  // no longer die.
  if (!std::isfinite(damage)) {
    log::warning("{}: FPSPlayer.ApplyDamage ignored a damage of {}", object().name(), damage);
    return;
  }
  // Hits on a dead player end here, so they do not send "Die" a second time.
  if (hitPoints < 1) {
    if (!showHpUnderZero) hitPoints = 0;
    return;
  }
  // Damage can arrive outside update(), so the links, and above all the weapon in hand, are
  // brought up to date before the block test.
  link();
  WeaponBehavior* w = WeaponBehaviorComponent.get();
  float now = time().time();
  // The blocked mark belongs to this hit alone.
  bool blocked = false;
  if (blockHolds(attacker, isMeleeAttack)) {
    blocked = true;
    playSound(runtime(), {.clip = w->blockSound, .position = object().position(), .volume = 1, .source = "player"});
    if (auto* fx = WeaponEffectsComponent.get())
      fx->ImpactEffects(nullptr, attacker->position(), true, isMeleeAttack, (object().position() - attacker->position()).normalized());
    // With blockDefenseAmt 0.75 a hit of 40 costs 10. The remainder still counts as damage and can
    // kill.
    damage *= 1 - w->blockDefenseAmt;
  }

  timeLastDamaged = now;
  // Invulnerability protects the health only; the flash, view kick and pain sound below still
  // follow.
  if (!invulnerable) hitPoints -= damage;
  UpdateHealthText();

  if (!blocked) {
    if (auto* hud = HudComponent.get()) {
      hud->FlashPain(PainColor);
      // Where it came from, against the heading of the view.
      if (attacker) {
        Vec3 to = attacker->position() - object().position();
        // The view's yaw is preferred, with the body's as the fallback. atan2(x, z) measures from
        // +z, so an attacker due +x is at 90 degrees, and with a heading of 30 the HUD gets a
        // difference of 60. An attacker straight above or below has no heading and shows no
        // direction.
        float heading = MouseLookComponent ? MouseLookComponent->inputX : object().eulerAngles().y;
        if (to.x * to.x + to.z * to.z > 1e-6f)
          hud->ShowDamageFrom(mathf::deltaAngle(heading, std::atan2(to.x, to.z) * mathf::kRad2Deg));
      }
    }
    if (auto* look = MouseLookComponent.get()) {
      // With painScreenKickAmt 0.05 the kick is up to 9 degrees either way on recoilY and half
      // that on recoilX.
      float kick = painScreenKickAmt * 180.0f;
      look->recoilY += random().range(-kick, kick);
      look->recoilX += random().range(-kick, kick) * 0.5f;
    }
    // Pain sounds are at least 0.5 to 0.75 s apart, so rapid hits do not pile up cries. The flash
    // and the kick have no such limit.
    if (now >= gotHitTimer) {
      auto* m = PlayerMotorComponent.get();
      // Health is tested after the hit was taken off: a hit of 5 that brings 42 down to 37 plays
      // painBig. Holding the breath overrides both sizes.
      const std::string& clip = (m && m->holdingBreath) ? painDrown : ((damage > 30 || hitPoints < 40) ? painBig : painLittle);
      // On the player's voice, so a quest line's mute and bullet time's pitch reach it.
      playSound(runtime(), {.clip = clip, .position = object().position(), .source = "pain",
                            .via = m ? m->voiceAudio.get() : nullptr});
      gotHitTimer = now + random().range(0.5f, 0.75f);
    }
  }

  // Comes after the damage was reduced, so the hit that breaks the guard is still softened by it.
  // Clearing zoomed alone would not last, as updateZoom() would raise the guard again next frame
  // while the control is held; the latch prevents that until release.
  if (w && w->zoomIsBlock && w->hitCancelsBlock) {
    zoomed = false;
    zoomBlockedUntilRelease_ = true;
  }

  if (hitPoints < 1) sendDie();
  if (auto* m = PlayerMotorComponent.get())
    if (auto* body = m->PlayerCharacterComponent.get()) body->CallHitReaction();
}

void FPSPlayer::HealPlayer(float healAmt, bool isHungryThirsty) {
  if (!std::isfinite(healAmt)) {
    log::warning("{}: FPSPlayer.HealPlayer ignored an amount of {}", object().name(), healAmt);
    return;
  }
  if (hitPoints < 1) {
    UpdateHealthText();  // the dead are not healed; the readout still shows the truth
    return;
  }
  // Healing stops at the maximum: 25 added to 90 of 100 gives 100.
  if (hitPoints + healAmt > maximumHitPoints) {
    hitPoints = maximumHitPoints;
  } else if (healAmt > 0 || isHungryThirsty) {
    // A loss from hunger or thirst is taken off directly, past the invulnerable flag and the pain
    // effects of ApplyDamage().
    hitPoints += healAmt;
  } else if (healAmt < 0) {
    // Here ApplyDamage() sends "Die" itself if needed. The check at the end asks for
    // isHungryThirsty, which is false on this path, so the message is not sent twice.
    ApplyDamage(-healAmt, nullptr, false);
  }
  UpdateHealthText();
  // Starving or dying of thirst kills like any other hit.
  if (isHungryThirsty && hitPoints < 1) sendDie();
}

void FPSPlayer::sendDie() { object().sendMessage("Die"); }

void FPSPlayer::Die() {
  ++deathCount;
  log::info("{} receives \"Die\"", object().name());
  // With the flag down, updateBulletTime() eases the time scale back to 1 over the next frames.
  // The timed routine is stopped as well, as it has nothing left to end.
  bulletTimeActive = false;
  stopRoutine("ActivateBulletTime");
  if (auto* look = MouseLookComponent.get()) look->setEnabled(false);
  if (auto* h = runtime().service<PlayerLevelHooks>()) {
    // BlockReviveReward holds back only the offer; the death is counted either way.
    if (!BlockReviveReward && h->offerRevive) h->offerRevive(*this);
    if (h->countDeath) h->countDeath(*this);
  }
  OnDie.invoke();
  auto* m = PlayerMotorComponent.get();
  playSound(runtime(), {.clip = (m && m->holdingBreath) ? dieSndDrown : dieSnd, .position = object().position(),
                        .source = "pain", .via = m ? m->voiceAudio.get() : nullptr});
  if (auto* fade = LevelLoadFadeComponent.get()) {
    fade->StopFades();
    // Only darkens the screen. Unlike RestartMap(), this does not ask the fade to reload the
    // scene.
    fade->FadeOut(Color4(0, 0, 0, 1), 1.2f);
  }
}

// Starts the hit marker. updateHud() compares the clock with hitTime: with a duration of 0.2 s, a
// hit at 10.0 shows until 10.2, and hitMarkerShown then turns true.
void FPSPlayer::UpdateHitTime() {
  hitMarkerShown = false;
  hitTime = time().time();
}

// ---- [use] ----------------------------------------------------------------------------

void FPSPlayer::updateUse() {
  InputControl* in = InputComponent.get();
  PlayerMotor* motor = PlayerMotorComponent.get();
  UseFocus& focus = UseFocus::install(runtime());
  // Cleared before any early return, so last frame's target does not linger when the player dies,
  // carries something or has no camera.
  focus.clearTarget(uint64_t(runtime().frame()));
  if (!in) return;
  if (dead()) {
    usePending_ = false;
    return;
  }
  if (motor && motor->holdingObject) {
    // Use is tested before fire, so pressing both in one frame counts as a plain drop. The return
    // below keeps the press that lets go from also starting a new use.
    if (in->usePress || in->dropPress) motor->DropObject(false);
    else if (in->firePress) motor->DropObject(true);
    usePending_ = false;
    return;
  }
  // Cast every frame, not only around a press: the HUD's use prompt shows
  // what a tap would reach before the player taps.
  Camera* cam = CameraControlComponent ? CameraControlComponent->object().getComponent<Camera>() : nullptr;
  if (!cam) return;
  // From the eyes along the view: in third person the camera sits behind
  // the player, further away than the reach.
  Vec3 origin = cam->object().position();
  Vec3 dir = cam->object().forward();
  if (CameraControlComponent->thirdPersonView() && motor) {
    origin = motor->eyePosition();
    if (auto* look = MouseLookComponent.get()) dir = look->viewRotation() * Vec3::forward();
  }
  float reach = reachDistance + (motor ? motor->playerHeightMod : 0);
  RaycastHit hit;
  bool any = physics(*this).raycast(origin, dir, hit, reach, rayMask);
  Collider* now = any ? hit.collider : nullptr;
  if (now) {
    focus.target = &now->object();
    focus.usable = now->object().compareTag("Usable");
  }
  float clock = float(time().unscaledTime());  // a tap is the player's gesture: bullet time does not stretch it

  // A press only records the time and the collider under the crosshair; whether it is a carry or a
  // tap is settled below. Commanding a follower is the exception and happens at once.
  if (in->usePress) {
    usePending_ = true;
    useCarryStarted_ = false;
    usePressTime_ = clock;
    usePressCollider_ = now;
    if (now)
      if (auto* part = now->object().getComponent<LocationDamage>())
        if (auto* ai = part->AIComponent.get(); ai && ai->isActiveAndEnabled() && ai->factionNum == 1 && ai->followOnUse)
          ai->CommandNPC();
  }

  // Marked as started whether or not the pick-up works, so one press makes one attempt. With
  // useTapTime 0.3, a press at 10.0 tries in the first frame from 10.3 on. Success clears
  // usePending_, so the later release is not taken for a tap.
  if (usePending_ && in->useHold && !useCarryStarted_ && clock - usePressTime_ >= useTapTime) {
    useCarryStarted_ = true;
    if (now && motor && now == usePressCollider_.get())
      if (RigidBody* body = now->attachedRigidBody(); body && !body->isKinematic)
        if (motor->PickUpObject(body)) usePending_ = false;
  }

  if (usePending_ && in->useRelease) {
    usePending_ = false;
    bool tap = clock - usePressTime_ < useTapTime;
    // The aim must still be on the collider the press began on, so sliding off it before release
    // cancels the use.
    if (tap && now && now == usePressCollider_.get() && now->object().compareTag("Usable")) {
      SceneObject* target = &now->object();
      // Sent upwards because the collider may sit on a child of the object that handles the
      // message.
      target->sendMessageUpwards("PickUpItem", Value::fromObject(&object()));
      target->sendMessageUpwards("ActivateObject");
      if (auto* w = WeaponBehaviorComponent.get()) w->CallPickUpAnim();
    }
  }

  if (in->orderFollowersPress)
    if (auto* reg = NPCRegistryComponent.get()) {
      // Orders reach 200 m, far past the use reach, but start from the same eye point and
      // direction as the use ray.
      RaycastHit far;
      if (physics(*this).raycast(origin, dir, far, 200, rayMask, QueryTriggers::Ignore)) reg->MoveFollowers(far.point);
    }
}

void FPSPlayer::updateZoom() {
  InputControl* in = InputComponent.get();
  PlayerMotor* m = PlayerMotorComponent.get();
  WeaponBehavior* w = WeaponBehaviorComponent.get();
  bool hold = in && in->zoomHold;
  if (!hold) zoomBlockedUntilRelease_ = false;
  // Someone else ended the zoom (a reload): it comes back with a new press.
  if (zoomSetLastFrame_ && !zoomed && hold) zoomBlockedUntilRelease_ = true;
  // No weapon means no zoom, while a missing motor merely skips the movement conditions.
  bool allowed = w && w->canZoom && !dead() && !(m && (m->sprintActive || m->holdingObject || m->climbing));
  // In the air the weapon must permit zooming; swimming is exempt, since a swimmer is not grounded
  // either.
  if (allowed && m && !m->grounded && !m->swimming && !w->canJumpZoom) allowed = false;
  zoomed = hold && allowed && !zoomBlockedUntilRelease_;
  // Lets the next frame tell who ended a zoom. If this method ended it, say because of a sprint,
  // the flag is false too and the zoom returns by itself after the sprint. If other code cleared
  // zoomed, the flag is still true and a new press is needed.
  zoomSetLastFrame_ = zoomed;
}

// ---- [time] ----------------------------------------------------------------------------

void FPSPlayer::updateBulletTime() {
  if (!allowBulletTime) return;
  Time& t = time();
  PlayerMotor* m = PlayerMotorComponent.get();
  if (auto* in = InputComponent.get(); in && in->bulletTimePress && !paused) {
    bulletTimeActive = !bulletTimeActive;
    // The multiplier is at least 1, so a sloMoMoveSpeed of 0.5 does not slow the player further.
    if (m) m->moveSpeedMult = bulletTimeActive ? std::fmax(sloMoMoveSpeed, 1.0f) : 1.0f;
  }
  audioPitch = t.timeScale();
  if (m)
    for (AudioSource* src : {m->movementAudio.get(), m->voiceAudio.get()})
      if (src) src->pitch = audioPitch;
  // TogglePause() may have set the scale to 0 earlier in this same update, while deltaTime() can
  // still be above zero. Without this test the step below could lift the scale again and undo the
  // pause.
  if (!(t.timeScale() > 0) || restarting) return;
  // deltaTime() shrinks with the scale, so the change slows along with the game: at 60 frames per
  // second the step is 0.05 at full speed and 0.025 at half speed.
  float step = 3 * t.deltaTime();
  float scale = t.timeScale();
  if (bulletTimeActive) {
    if (!bulletTimeEnterPlayed_) {
      playSound(runtime(), {.clip = enterBulletTimeFx, .position = object().position(), .source = "player"});
      bulletTimeEnterPlayed_ = true;
    }
    scale = mathf::moveTowards(scale, bulletTimeSpeed, step);
  } else {
    // Reached however the slow-down ended, by the control, the timed routine or death, so the
    // movement multiplier is restored even when no press did it.
    if (bulletTimeEnterPlayed_) {
      playSound(runtime(), {.clip = exitBulletTimeFx, .position = object().position(), .source = "player"});
      bulletTimeEnterPlayed_ = false;
      if (m) m->moveSpeedMult = 1;
    }
    // Within 0.05 of normal speed it snaps home, so physics and the
    // player's sounds do not stay a little slowed for the rest of the level.
    scale = std::fabs(scale - 1) > 0.05f ? mathf::moveTowards(scale, 1, step) : 1.0f;
  }
  if (scale > 0) {
    t.setTimeScale(scale);
    // The physics step follows the scale to keep the steps per real second constant: 0.02 s at
    // scale 0.5 becomes 0.01 s, still 50 steps a second.
    t.setFixedDeltaTime(initialFixedTime_ * scale);
  }
}

void FPSPlayer::StartBulletTime(float duration) { startRoutine("ActivateBulletTime", ActivateBulletTime(duration)); }

Routine FPSPlayer::ActivateBulletTime(float duration) {
  // A slow-down already under way is left as it is; this call neither extends nor restarts it.
  if (bulletTimeActive) co_return;
  bulletTimeActive = true;
  double start = time().now();
  while (time().now() < start + duration) co_await waitSeconds(0.1);
  bulletTimeActive = false;
}

void FPSPlayer::TogglePause() {
  MainMenu* menu = MainMenuComponent.get();
  if (!menu || !menu->useMainMenu) return;
  Time& t = time();
  if (!menuDisplayed) {
    menu->setEnabled(true);
    menuDisplayed = true;
    paused = true;
    if (menu->useCustomMainMenu)
      if (auto* panel = menu->MainMenuObj.get()) panel->setActive(true);
    // The current scale is kept for closing the menu, so bullet time at 0.4 resumes at 0.4. A
    // scale already at 0 is not stored, because restoring it would leave the game frozen.
    if (t.timeScale() > 0) {
      menuTime = t.timeScale();
      t.setTimeScale(0);
    }
  } else {
    if (auto* panel = menu->MainMenuObj.get()) panel->setActive(false);
    menu->setEnabled(false);
    paused = false;
    menuDisplayed = false;
    t.setTimeScale(menuTime);
  }
}

void FPSPlayer::RestartMap() {
  // Ends a pause or slow-down at once; the restarting flag then keeps updateBulletTime() from
  // moving the scale again before the reload.
  time().setTimeScale(1);
  restarting = true;
  if (auto* m = PlayerMotorComponent.get()) {
    m->inputX = m->inputY = 0;
    m->cancelSprint = true;
  }
  if (auto* w = WeaponBehaviorComponent.get()) w->shooting = false;
  if (auto* fade = LevelLoadFadeComponent.get()) {
    fade->StopFades();
    // Set before the fade begins, as the reload is left to the fade. Without one, the scene is
    // loaded directly below.
    fade->ReloadScene = true;
    fade->FadeOut(Color4(0, 0, 0, 1), 1.2f);
  } else {
    log::info("{}: no LevelLoadFade in the scene; the level restarts without a fade", object().name());
    runtime().loadScene(runtime().activeSceneName());
  }
}

// ---- [hud] --------------------------------------------------------------------------------

void FPSPlayer::updateHud() {
  PlayerHud* hud = HudComponent.get();
  if (!hud) return;
  if (hud->waveVisible) {
    if (NPCWaveManager* waves = runtime().findObjectOfType<NPCWaveManager>()) {
      // During warm-up the coming wave is announced: a waveNumber of 2 shows as 3.
      hud->waveNumber = waves->warmingUp ? waves->waveNumber + 1 : waves->waveNumber;
      hud->waveNpcsLeft = waves->npcsLeft();
      hud->warmingUp = waves->warmingUp;
      hud->warmupSeconds = waves->warmupLeft();
    }
  }
  float now = time().time();
  bool markerOn = now - hitTime < hud->hitMarkerDuration && now >= hitTime;
  if (!hitMarkerShown && !markerOn && now >= hitTime + hud->hitMarkerDuration) hitMarkerShown = true;
  hud->hitMarkerVisible = markerOn && !dead();
  WeaponBehavior* w = WeaponBehaviorComponent.get();
  bool thirdPerson = CameraControlComponent && CameraControlComponent->thirdPersonView();
  // A zoom that is a block keeps the ordinary aiming setting, since the player is guarding and not
  // sighting. With no weapon at all the crosshair is on.
  bool cross = w ? (zoomed && !w->zoomIsBlock ? w->showZoomedCrosshair : w->showAimingCrosshair) : true;
  hud->crosshairVisible = cross && !dead() && !thirdPerson && !(PlayerMotorComponent && PlayerMotorComponent->holdingObject);
  hud->healthFraction = maximumHitPoints > 0 ? mathf::clamp01(hitPoints / maximumHitPoints) : 0;
  if (auto* m = PlayerMotorComponent.get()) {
    hud->stance =
        m->prone ? PlayerHud::Stance::Prone : (m->crouched ? PlayerHud::Stance::Crouched : PlayerHud::Stance::Standing);
    hud->sprinting = m->sprintActive;
    hud->holdingBreath = m->holdingBreath;
    // A motor without a breath duration reads as full, which also avoids dividing by zero.
    hud->breath = m->holdBreathDuration > 0 ? mathf::clamp01(m->breathLeft / m->holdBreathDuration) : 1;
  }
  hud->weaponName = w && !w->unarmed ? w->displayName : std::string();
  hud->fireMode = w ? w->fireModeKey() : "";
  hud->crosshairSpread = w && !w->unarmed ? w->spreadInForce() : 0;
  hud->reloading = w && w->reloadInProgress();
  // reloading is true only with a weapon present, so the branches below can use w without a test.
  if (!hud->reloading) {
    hud->reloadProgress = 0;
  } else if (w->bulletsToReload == w->bulletsPerClip) {
    // A reload of the whole clip fills with time: 0.5 s into a reload of 2 s shows 0.25.
    hud->reloadProgress = w->reloadTime > 0 ? mathf::clamp01((now - w->reloadStartTime) / w->reloadTime) : 1;
  } else {
    // Other reloads show the rounds already loaded: 3 of 8 gives 0.375.
    hud->reloadProgress = w->bulletsPerClip > 0 ? mathf::clamp01(float(w->bulletsLeft) / float(w->bulletsPerClip)) : 1;
  }
}

}  // namespace game
