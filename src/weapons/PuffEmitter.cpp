/*
 * Lets out bursts of puffs and animates them as separate world objects. A burst takes slots from a
 * vector that grows to its cap and is then reused in a circle; each slot keeps its object, so
 * objects are created once and afterwards only switched on and off. The late update ages the live
 * puffs, moves, scales, turns and fades them, and retires those past their life. Destroying the
 * emitter destroys its puffs too.
 */
#include "weapons/PuffEmitter.h"

#include <algorithm>

#include "platform/math/Mathf.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Reflection.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneObject.h"

namespace game {

using namespace eng;

ENG_COMPONENT(PuffEmitter) {
  t.field("emissionRate", &PuffEmitter::emissionRate, "puffs per burst [>= 0]")
      .field("maxPuffs", &PuffEmitter::maxPuffs, "alive at once [1..256]")
      .field("lifeTime", &PuffEmitter::lifeTime, "[s, > 0]")
      .field("startSize", &PuffEmitter::startSize, "[m]")
      .field("endSize", &PuffEmitter::endSize, "[m]")
      .field("riseSpeed", &PuffEmitter::riseSpeed, "[m/s]")
      .field("scatter", &PuffEmitter::scatter, "random drift [m/s]")
      .field("tint", &PuffEmitter::tint, "colour and opacity without a template renderer")
      .op("Emit", &PuffEmitter::Emit);
}

void PuffEmitter::awake() {
  // The template is never drawn itself.
  if (auto* r = object().getComponent<Renderer>()) r->visible = false;
}

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4; a negative rate gives 0.
int PuffEmitter::burstCount() const { return std::max(0, mathf::roundToInt(mathf::roundHalfEven(emissionRate))); }

int PuffEmitter::alive() const {
  return int(std::count_if(puffs_.begin(), puffs_.end(), [](const Puff& p) { return p.live && p.obj; }));
}

// `next_` stays 0 while the vector grows, so the first slot reused is the first one filled, the
// oldest. The clamp keeps the size at 1 or more, which the modulo needs. Lowering `maxPuffs` later
// does not shrink the vector.
PuffEmitter::Puff& PuffEmitter::nextPuff() {
  size_t cap = size_t(std::clamp(maxPuffs, 1, 256));
  if (puffs_.size() < cap) {
    puffs_.emplace_back();
    return puffs_.back();
  }
  Puff& p = puffs_[next_ % puffs_.size()];
  next_ = (next_ + 1) % puffs_.size();
  return p;
}

int PuffEmitter::Emit(int count) {
  if (count <= 0 || !isActiveAndEnabled()) return 0;
  Color4 color = tint;
  std::shared_ptr<Material> look;
  if (auto* r = object().getComponent<Renderer>(); r && r->hasMaterial()) {
    const Material* m = r->drawnMaterial();
    // One copy per burst: the weapon may rewrite the template's tint afterwards without
    // recolouring puffs already in the air.
    look = std::make_shared<Material>(*m);
    color = m->hasColor("_TintColor") ? m->getColor("_TintColor") : tint;
  }
  Vec3 at = object().position();
  for (int i = 0; i < count; ++i) {
    Puff& p = nextPuff();
    // True for a new slot, and also for one whose object was destroyed elsewhere; either way a
    // fresh card is built.
    if (!p.obj) {
      SceneObject* o = runtime().createObject(object().name() + " Puff");
      auto* card = o->addComponent<Renderer>();
      card->mesh = MeshKind::Plane;
      card->shader = Shader{"Unlit/Transparent"};
      card->shadowCasting = ShadowCasting::Off;
      card->receiveShadows = false;
      p.obj = o;
      p.card = card;
    }
    if (Renderer* card = p.card.get(); card && look) card->setSharedMaterial(look);
    p.obj->setActive(true);
    p.obj->setPosition(at);
    p.obj->setLocalScale(Vec3{startSize, startSize, startSize});
    // The vertical part is never negative, so scatter cannot push a puff down. With the defaults
    // the upward speed lies between 0.35 and 0.47 m/s, the sideways speeds within 0.12.
    Vec3 drift{random().range(-1.0f, 1.0f), random().range(0.0f, 1.0f), random().range(-1.0f, 1.0f)};
    p.velocity = drift * scatter + Vec3::up() * riseSpeed;
    p.color = color;
    p.age = 0;
    p.live = true;
    ++emitted;
  }
  return count;
}

void PuffEmitter::lateUpdate() {
  float dt = time().deltaTime();
  Camera* cam = Camera::main(runtime());
  // The lower bound keeps the division by `life` below valid when `lifeTime` is 0 or negative.
  float life = std::max(lifeTime, 1e-3f);
  for (Puff& p : puffs_) {
    SceneObject* o = p.obj.get();
    if (!p.live || !o) continue;
    p.age += dt;
    if (p.age >= life) {
      p.live = false;
      o->setActive(false);
      continue;
    }
    // Runs from 0 to just under 1. With the defaults, at 0.45 s of 0.9 s it is 0.5: the card is
    // 0.2 m wide and its opacity half the starting one.
    float k = p.age / life;
    o->setPosition(o->position() + p.velocity * dt);
    float size = mathf::lerp(startSize, endSize, k);
    o->setLocalScale(Vec3{size, size, size});
    // The card's face (its up axis) turned to the camera.
    if (cam) o->setRotation(cam->object().rotation() * Quat::euler(-90, 0, 0));
    if (Renderer* card = p.card.get())
      if (Material* m = card->material()) {
        // Fades a copy of the starting colour; fading `p.color` itself would compound from frame
        // to frame.
        Color4 c = p.color;
        c.a *= 1 - k;
        m->setColor("_TintColor", c);
      }
  }
}

// The puffs are not children of the emitter, so they have to be destroyed one by one.
void PuffEmitter::onDestroy() {
  for (Puff& p : puffs_)
    if (SceneObject* o = p.obj.get()) runtime().destroy(o);
  puffs_.clear();
}

}  // namespace game
