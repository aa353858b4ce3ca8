// The NPC's debug picture: where it stands, its eye, where it last saw its
// target (red when something is in the way), its target's eye, and its
// forward and side reach. Plain data the desktop overlay draws.
#include "ai/AI.h"
#include "platform/math/Quat.h"
#include "platform/navigation/NavAgent.h"
#include "platform/physics/Physics.h"

namespace game {

namespace {
const eng::Color4 kYellow{1, 0.92156863f, 0.015686275f, 1};
const eng::Color4 kRed{1, 0, 0, 1};
const eng::Color4 kGreen{0, 1, 0, 1};
const eng::Color4 kBlue{0, 0, 1, 1};

AIDebugShape sphere(eng::Vec3 c, eng::Color4 color) {
  AIDebugShape s;
  s.kind = AIDebugShape::Kind::Sphere;
  s.a = c;
  s.radius = 0.2f;
  s.color = color;
  return s;
}

AIDebugShape line(eng::Vec3 a, eng::Vec3 b, eng::Color4 color) {
  AIDebugShape s;
  s.kind = AIDebugShape::Kind::Line;
  s.a = a;
  s.b = b;
  s.color = color;
  return s;
}
}  // namespace

std::vector<AIDebugShape> AI::debugShapes() {
  std::vector<AIDebugShape> out;
  if (!drawDebugGizmos) return out;
  const eng::Vec3 pos = object().position();
  const eng::Vec3 eye = eyePosition();
  out.push_back(sphere(pos, kYellow));
  out.push_back(sphere(eye, kRed));
  const bool blocked = eng::physics(*this).linecast(eye, state.lastVisibleTargetPosition, state.searchMask);
  const eng::Color4 sightColor = blocked ? kRed : kGreen;
  out.push_back(line(eye, state.lastVisibleTargetPosition, sightColor));
  out.push_back(sphere(state.lastVisibleTargetPosition, sightColor));
  if (eng::SceneObject* t = state.target.get())
    out.push_back(line(eye, t->position() + t->up() * state.targetEyeHeight, kYellow));
  const eng::Vec3 fwd = object().forward();
  out.push_back(sphere(eye + fwd * 0.6f, kGreen));
  const float r = state.agent ? state.agent->radius : 0.5f;
  const eng::Vec3 side = eng::Quat::angleAxis(-90, eng::Vec3::up()) * fwd;
  out.push_back(sphere(eye + side * r, kBlue));
  out.push_back(sphere(eye - side * r, kBlue));
  return out;
}

}  // namespace game
