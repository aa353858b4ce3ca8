// Presentation: how a shot looks and sounds. The muzzle flash and its light
// and their fading, the smoke puff of each shot and the barrel smoke of a
// string, tracers, ejected shells, the darkening of the model in shadow,
// the pitch of the weapon's sources, the flashlight, and the roll of the
// model after every frame update.
//
// In the third-person view the flash, smoke, tracers and shells come from
// the body's points for the weapon in hand; while the body still faces away
// from the camera (muzzActive clear) they wait, so nothing comes out of the
// player's back.
//
// Sections: [set-up] [frame] [roll] [flash] [smoke] [tracers] [shells]
#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"
#include "platform/math/Mathf.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Runtime.h"
#include "weapons/CamAndWeapAnims.h"
#include "weapons/WeaponBehavior.h"

namespace game {

using namespace eng;

namespace {

void setTint(Renderer* r, Color4 c) {
  if (!r) return;
  if (Material* m = r->material()) m->setColor("_TintColor", c);
}

// Sets the state when it differs, and takes null, so callers can pass optional parts directly.
void setOn(SceneComponent* c, bool on) {
  if (c && c->enabled() != on) c->setEnabled(on);
}

// A burst of the emitter's own rate, all at once (halves round to even).
void puff(ParticleSystem& p) { p.emit(std::max(0, mathf::roundToInt(mathf::roundHalfEven(p.rateOverTime)))); }

// The fade rate of the flash by how the weapon fires: shotguns linger,
// single shots fade slower than automatic fire.
float flashFadeRate(int pellets, bool semi) { return pellets > 1 ? 2.0f : (semi ? 3.5f : 6.5f); }

}  // namespace

// ---- [set-up] ---------------------------------------------------------------------

void WeaponBehavior::presentationSetUp() {
  // An assigned renderer is kept; the search through the flash object's children is a fallback.
  // First person is the starting choice, which muzzleRendererChoice then revises.
  if (!FPmuzzleRenderer)
    if (auto* mf = muzzleFlash.get()) FPmuzzleRenderer = mf->getComponentInChildren<Renderer>(true);
  if (auto* lo = muzzleLightObj.get()) muzzleLightComponent = lo->getComponentInChildren<Light>(true);
  muzzleRendererComponent = FPmuzzleRenderer;
  if (!unarmed && meleeSwingDelay == 0) {
    setOn(FPmuzzleRenderer.get(), false);
    setOn(TPmuzzleRenderer.get(), false);
    if (auto* r = FPmuzzleRenderer.get())
      if (Material* m = r->sharedMaterial(); m && m->hasColor("_TintColor")) muzzleFlashColor = m->getColor("_TintColor");
    // Zero alpha marks the flash as burnt out, the state in which fadeFlashAndLight switches its
    // renderer off.
    muzzleFlashColor.a = 0;
  }
  // Alpha lost per second. From a starting alpha of 0.5 the flash lasts about 0.25 s for several
  // pellets, 0.14 s for semi-automatic and 0.08 s for automatic fire.
  muzzleFlashReduction = flashFadeRate(projectileCount, semiAuto);
  // The model's materials that darken in shadow; a lens left out stays clear.
  meshRenderers.clear();
  // The two lists run in parallel, so they are cleared together and filled in pairs; shading
  // matches renderer and colour by index.
  meshBaseColors.clear();
  if (auto* mesh = weaponMesh.get())
    for (Renderer* r : mesh->getComponentsInChildren<Renderer>(true))
      if (r != ignoreMeshShading.get() && r->hasMaterial()) {
        meshRenderers.push_back(r);
        meshBaseColors.push_back(r->sharedMaterial()->color());
      }
  if (WeaponContext* c = ctx()) {
    shadeColor = c->look().shadeColor;
    if (!sunLightObj) sunLightObj = c->sunLight();
  }
  barrelSmokeActive = false;
  presentationReady_ = true;
}

// ---- [frame] ---------------------------------------------------------------------

void WeaponBehavior::shading() {
  WeaponContext& c = *ctx();
  Time& t = time();
  float sdt = t.smoothDeltaTime();
  SceneObject* sun = sunLightObj.get();
  if (shadeWeapon && sun) {
    float now = t.time();
    // The line to the sun is tested once per updateInterval, and shaded holds its last answer
    // between tests.
    if (now - lastUpdate >= updateInterval) {
      lastUpdate = now;
      if (auto* cam = Camera::main(runtime())) {
        litPos = cam->object().position() - cam->object().up() * 0.25f;
        // Anything in bulletMask between a point just below the camera and the sun counts as
        // shade. In manualShadingMode the flag is left for others to set.
        if (!manualShadingMode) shaded = physics(*this).linecast(litPos, sun->position(), bulletMask, QueryTriggers::Ignore);
      }
    }
  } else if (!shadeWeapon) {
    shaded = false;
  }
  (void)c;
  // The shade darkens each material's own colour; white leaves it as made.
  auto apply = [&] {
    // The tint multiplies the stored base colour, not the current one, so darkening does not build
    // up from frame to frame. Alpha is kept as it was.
    for (size_t i = 0; i < meshRenderers.size() && i < meshBaseColors.size(); ++i)
      if (Renderer* rr = meshRenderers[i].get())
        if (Material* m = rr->material()) {
          Color4 b = meshBaseColors[i];
          m->setColor("_Color", {b.r * smoothedColor.r, b.g * smoothedColor.g, b.b * smoothedColor.b, b.a});
        }
  };
  if (shaded) {
    // The red channel alone decides whether there is still darkening to do; once it has reached
    // the shade, the materials are left untouched. At a smoothed frame time of 0.02 each step
    // covers a tenth of the remaining gap.
    if (smoothedColor.r > shadeColor.r) {
      smoothedColor = Color4::lerp(smoothedColor, shadeColor, mathf::clamp01(5 * sdt));
      apply();
    }
  } else {
    smoothedColor = Color4::lerp(smoothedColor, Color4::white(), mathf::clamp01(5 * sdt));
    apply();
  }
}

void WeaponBehavior::audioPitch() {
  // Slow motion lowers all of these sounds, and the fire sources also carry the shot's own
  // variation: 0.98 at half speed gives 0.49.
  float scale = time().timeScale();
  if (auto* o = otherfx.get()) o->pitch = scale;
  float p = firePitch * scale;
  for (auto* s : {firefx.get(), autoFireAsource1.get(), autoFireAsource2.get()})
    if (s) s->pitch = p;
}

void WeaponBehavior::muzzleRendererChoice() {
  WeaponContext& c = *ctx();
  if (c.camera().thirdPerson) {
    // The body's renderer is looked up when first needed and then kept. If there is no point for
    // this weapon, the current renderer becomes null, which the flash and its fading both allow
    // for.
    if (!TPmuzzleRenderer)
      if (SceneObject* p = c.bodyPoints(weaponNumber).muzzleFlash) TPmuzzleRenderer = p->getComponentInChildren<Renderer>(true);
    muzzleRendererComponent = TPmuzzleRenderer;
    setOn(FPmuzzleRenderer.get(), false);
  } else {
    muzzleRendererComponent = FPmuzzleRenderer;
  }
}

void WeaponBehavior::fadeFlashAndLight() {
  WeaponContext& c = *ctx();
  float dt = time().deltaTime();
  if (muzzleFlash)
    if (Renderer* r = muzzleRendererComponent.get(); r && r->enabled()) {
      // The renderer goes off in the frame after alpha has reached zero.
      if (muzzleFlashColor.a > 0) {
        muzzleFlashColor.a = std::max(0.0f, muzzleFlashColor.a - muzzleFlashReduction * dt);
        setTint(r, muzzleFlashColor);
      } else {
        r->setEnabled(false);
      }
    }
  if (Light* l = muzzleLightComponent.get()) {
    // The light belongs to the first-person view; it is put out here in case the view changes
    // while it still glows.
    if (c.camera().thirdPerson) {
      l->intensity = 0;
      setOn(l, false);
    } else if (l->enabled()) {
      // The light holds its full strength for muzzleLightDelay after the shot, then fades and is
      // switched off at zero.
      if (time().time() - shootStartTime > muzzleLightDelay)
        l->intensity = std::max(0.0f, l->intensity - muzzleLightReduction * dt);
      if (l->intensity <= 0) l->setEnabled(false);
    }
  }
}

void WeaponBehavior::applyLight() {
  setOn(lightConeMesh.get(), lightOn);
  setOn(spot.get(), lightOn);
  setOn(point.get(), lightOn);
}

void WeaponBehavior::flashlight(const WeaponInputView& in) {
  if (!useLight) return;
  WeaponContext& c = *ctx();
  WeaponCameraView cam = c.camera();
  if (Light* s = spot.get()) {
    SceneObject& so = s->object();
    // In first person or zoomed, the lamp sits at the camera and takes its facing from
    // lightBaseObj, turned half round if that object points backwards. Otherwise it is placed 1.2
    // behind the body, and half a unit up and to the right.
    if (!cam.thirdPerson || c.player().zoomed) {
      if (auto* camera = Camera::main(runtime())) so.setPosition(camera->object().position());
      if (auto* base = lightBaseObj.get()) {
        Quat q = base->rotation();
        so.setRotation(flipLightFacing ? q * Quat::angleAxis(180, Vec3::up()) : q);
      }
    } else if (SceneObject* body = c.bodyPoints(weaponNumber).body) {
      so.setPosition(body->position() - body->forward() * 1.2f + body->up() * 0.5f + body->right() * 0.5f);
      so.setRotation(body->rotation());
    }
  }
  if (c.look().flashlightPress || (useZoomSwitch && in.zoomPress)) {
    playOther(noammoSnd);
    lightOn = !lightOn;
    applyLight();
  }
}

// ---- [roll] ------------------------------------------------------------------------

void WeaponBehavior::lateUpdate() {
  WeaponContext* c = ctx();
  SceneObject* mesh = weaponMesh.get();
  Time& t = time();
  float sdt = t.smoothDeltaTime();
  // A paused or zero-length frame is skipped: the smoothing below depends on the frame time, and
  // the model should not move while time stands still.
  if (!c || !mesh || !(t.timeScale() > 0 && t.deltaTime() > 0 && sdt > 0)) return;
  WeaponPlayerView pv = c->player();
  float target = 0;
  // The special poses are let go for fireRate after a shot, so the model rolls back to level
  // during an attack. Backstab goes before block.
  if (!(t.time() - shootStartTime < fireRate)) {
    if (pv.canBackstab) target = backstabRoll;
    else if (zoomIsBlock && pv.zoomed) target = blockRoll;
  }
  weapRollAmt = target;
  weapRollAmtSmoothed = mathf::smoothDampAngle(weapRollAmtSmoothed, weapRollAmt, rollAngleVel, 0.1f, sdt);
  strafeSmoothed = mathf::lerpTowards(strafeSmoothed, c->motor().inputX, 7, sdt);
  WeaponLookView look = c->look();
  float animRoll = 0;
  if (auto* anims = CamAndWeapAnimsComponent.get()) animRoll = anims->weapAngleAnim.z;
  rollRot = initialRollAngle + weapRollAmtSmoothed + look.swaySide * rollSwayAmt + look.animOffsetTarg.z -
            strafeSmoothed * strafeRoll - animRoll * look.weapAngleBobAmt.z;
  // The roll still missing from the pose the model has now, taken the short way round: from 350 to
  // 5 it is 15, not -345. Applying the difference reaches rollRot whatever the animation left
  // behind.
  rollNeutralAngle = mathf::deltaAngle(mesh->localEulerAngles().z, rollRot);
  if (pv.zoomed && !zoomIsBlock)
    mesh->setLocalPosition(Vec3::moveTowards(mesh->localPosition(), weaponMeshInitalPos, sdt * 0.05f));
  SceneObject* pivot = muzzleFlash ? muzzleFlash.get() : shotOrigin.get();
  if (!pivot || rollNeutralAngle == 0) return;
  Vec3 at = pivot->position();
  Quat q = Quat::angleAxis(rollNeutralAngle, mesh->forward());
  // Rotating position and orientation together about the pivot keeps the muzzle in place while the
  // model rolls round it.
  mesh->setPositionAndRotation(at + q * (mesh->position() - at), q * mesh->rotation());
}

// ---- [flash] -----------------------------------------------------------------------

bool WeaponBehavior::heldBackInThirdPerson() const {
  // A reload ends the hold, so waiting effects are not kept back through it. Without a context the
  // answer is false, so the waiting loops end and their routines must test ctx() afterwards.
  WeaponContext* c = ctx();
  return c && c->camera().thirdPerson && !muzzActive && !reloadInProgress();
}

// A point near the camera: offset right and up (the sideways part left out
// when `sideways` is false), forward by smokeForward, along the weapon's
// look by offset.z.
Vec3 WeaponBehavior::cameraPoint(Vec3 offset, bool sideways) const {
  Camera* cam = Camera::main(runtime());
  if (!cam) return object().position();
  SceneObject& co = cam->object();
  Vec3 p = co.position();
  if (sideways) p = p + co.right() * offset.x + co.up() * offset.y;
  return p + co.forward() * smokeForward + weaponLookDirection * offset.z;
}

Routine WeaponBehavior::MuzzFlash() {
  if (!muzzleFlash || !ctx()) co_return;
  while (heldBackInThirdPerson()) {
    co_await nextFrame();
    if (!ctx()) co_return;
  }
  WeaponContext& c = *ctx();
  // Taken after the wait, since the view may have changed meanwhile.
  const bool tp = c.camera().thirdPerson;
  const bool underwater = c.motor().holdingBreath;
  // Under water there is no light or smoke, and the flash takes the water colour further down.
  if (!underwater) {
    if (Light* l = muzzleLightComponent.get(); l && !tp) {
      l->intensity = muzzleLightIntensity;
      setOn(l, true);
    }
    if (ParticleSystem* smoke = muzzleSmokeParticles.get(); smoke && useMuzzleSmoke) {
      Color4 tint = muzzleSmokeColor;
      tint.a = muzzleSmokeAlpha;
      smoke->startColor = tint;
      // The end colour is the same tint with no alpha, so the smoke thins out without changing
      // hue.
      smoke->endColor = {tint.r, tint.g, tint.b, 0};
      SceneObject* tpPos = thirdPersonSmokePos ? thirdPersonSmokePos.get() : c.bodyPoints(weaponNumber).smoke;
      smoke->object().setPosition(tp && tpPos ? tpPos->position() : cameraPoint(muzzleSmokeOffset, !c.player().zoomed));
      puff(*smoke);
    }
  }
  // A flag left set by a smoke routine stopped from outside (a weapon
  // change, a cinematic) must not hold barrel smoke off for good.
  if (barrelSmokeActive && !isRoutineRunning("BarrelSmoke")) barrelSmokeActive = false;
  // The smoke needs a string of barrelSmokeShots, and the flag keeps later shots of the string
  // from starting a second routine.
  if (useBarrelSmoke && barrelSmokeParticles && bulletsJustFired >= barrelSmokeShots && !barrelSmokeActive) {
    barrelSmokeActive = true;
    startRoutine("BarrelSmoke", BarrelSmoke());
  }
  muzzleFlashColor = underwater ? c.look().waterMuzzleFlashColor : Color4::white();
  // Replaces the alpha of either colour, and fading starts from this value.
  muzzleFlashColor.a = random().range(0.4f, 0.5f);
  if (Renderer* r = muzzleRendererComponent.get()) {
    setTint(r, muzzleFlashColor);
    setOn(r, true);
    // A random turn about the forward axis keeps successive flashes from looking alike. In first
    // person it replaces the flash's local rotation; in third person it is added to the
    // renderer's, whose facing on the body must be kept.
    float turn = random().range(0.0f, 360.0f);
    if (!tp) muzzleFlash->setLocalRotation(Quat::angleAxis(turn, Vec3::forward()));
    else r->object().setLocalRotation(r->object().localRotation() * Quat::angleAxis(turn, Vec3::forward()));
  }
}

// ---- [smoke] -----------------------------------------------------------------------

Routine WeaponBehavior::BarrelSmoke() {
  while (ctx() && ctx()->camera().thirdPerson && !muzzActive) co_await nextFrame();
  // The clock starts before the fixed wait, so barrelSmokeDuration includes it: a duration of 2
  // leaves about 1.55 s of smoke.
  const float started = time().time();
  co_await waitSeconds(0.45f);
  while (ctx() && time().time() < started + barrelSmokeDuration) {
    WeaponContext& c = *ctx();
    // Breaking out rather than returning lets the routine clear barrelSmokeActive at its end.
    if (meleeActive || c.motor().sprintActive || c.inventory().offhandThrowActive) break;
    WeaponInputView in = c.input();
    // Smoke holds off while the trigger is down and the last shot is at most 0.1 s old, so it
    // rises in the gaps and after the string.
    bool stillFiring = in.fireHold && !c.reloading() && time().time() - shootStartTime <= 0.1f;
    ParticleSystem* smoke = barrelSmokeParticles.get();
    if (!stillFiring && smoke) {
      bool tp = c.camera().thirdPerson;
      SceneObject* tpPos = thirdPersonSmokePos ? thirdPersonSmokePos.get() : c.bodyPoints(weaponNumber).smoke;
      bool sideways = !(c.player().zoomed && !c.look().deadzoneZooming);
      smoke->object().setPosition(tp && tpPos ? tpPos->position() : cameraPoint(barrelSmokeOffset, sideways));
      // Frames go on while time stands still; without this test, puffs would pile up during a
      // pause.
      if (time().timeScale() > 0) puff(*smoke);
    }
    co_await nextFrame();
  }
  barrelSmokeActive = false;
}

// ---- [tracers] ---------------------------------------------------------------------

Routine WeaponBehavior::EmitTracers(Vec3 tracerDirection) {
  while (heldBackInThirdPerson()) co_await nextFrame();
  // tracerDirection is the routine's own copy. The direction member may already belong to a later
  // pellet by the time a held-back tracer gets out.
  WeaponContext* c = ctx();
  if (!c) co_return;
  if (c->camera().thirdPerson) {
    SceneObject* from = thirdPersonSmokePos ? thirdPersonSmokePos.get() : c->bodyPoints(weaponNumber).smoke;
    if (!from) co_return;
    c->bulletTracers(lookDirection + tracerDirection, from->position(), tracerDistTp, 0);
    co_return;
  }
  Camera* cam = Camera::main(runtime());
  if (!cam) co_return;
  SceneObject& co = cam->object();
  Vec3 o = co.position();
  // Zoomed, the sideways offset is dropped so that the tracer starts on the line of sight; the
  // upward offset stays.
  if (!c->player().zoomed) o = o + co.right() * tracerOffset.x;
  o = o + co.up() * tracerOffset.y + co.forward() * smokeForward + weaponLookDirection * tracerOffset.z;
  tracerOrigin = o;
  c->bulletTracers(weaponLookDirection + tracerDirection, o, tracerDist, tracerSwimDist);
}

// ---- [shells] ----------------------------------------------------------------------

Routine WeaponBehavior::SpawnShell() {
  while (heldBackInThirdPerson()) co_await nextFrame();
  // The view, the context and the eject point are read after this delay, so the shell leaves from
  // where the weapon is then.
  if (shellEjectDelay > 0) co_await waitSeconds(shellEjectDelay);
  WeaponContext* c = ctx();
  if (!c) co_return;
  const bool tp = c->camera().thirdPerson;
  SceneObject* tpPoint = shellEjectPositionTP ? shellEjectPositionTP.get() : c->bodyPoints(weaponNumber).shellEject;
  SceneObject* point = nullptr;
  // The zoomed point applies in first person with a plain zoom; deadzone zooming keeps the normal
  // point.
  if (tp) point = tpPoint;
  else if (shellEjectPositionZoom && c->player().zoomed && !c->look().deadzoneZooming) point = shellEjectPositionZoom.get();
  else point = shellEjectPosition.get();
  shellEjectPos = point;
  if (!point) co_return;
  SceneObject* s = c->spawnPooled(shellRBPoolIndex, point->position(), point->rotation());
  shell = s;
  if (!s) co_return;
  Vec3 scale = shellScale;
  // In third person large shells shrink and the rest grow: a scale of 4 becomes 2.6, and 2 becomes
  // 3.
  if (tp) scale = scale * (shellScale.x > 3 ? 0.65f : 1.5f);
  s->setLocalScale(scale);
  // Deactivated while it moves house, so its body re-enters the world
  // where it now is.
  s->setActive(false);
  if (auto* eject = shellEjectPosition.get()) s->setParent(eject->parent(), true);
  s->setActive(true);
  auto* body = s->getComponent<RigidBody>();
  if (body) {
    // Clears motion left from the shell's last use in the pool, then raises the spin limit so that
    // a fast tumble is not cut short.
    body->setVelocity(Vec3::zero());
    body->setAngularVelocity(Vec3::zero());
    body->maxAngularVelocity = 1000;
  }
  // Each part varies on its own, so shells do not follow one path: side 0.7 to 1.1 of its setting,
  // up 0.6 to 1.1, forward 0.4 to 0.6.
  shellEjectDirection = {shellSide * (0.7f + 0.4f * random().value()), shellUp * (0.6f + 0.5f * random().value()),
                         shellForward * (0.4f + 0.2f * random().value())};
  // The ejection is laid out in the weapon's frame in first person and in the eject point's frame
  // on the body.
  Quat frame = tp ? point->rotation() : object().rotation();
  float k = shellForce * (tp && shellScale.x < 3 ? 1.5f : 1.0f);
  if (body) body->AddForce(frame * shellEjectDirection * k, ForceMode::Impulse);
  c->initializeShell(*s, *this, c->camera().dzAiming);
}

}  // namespace game
