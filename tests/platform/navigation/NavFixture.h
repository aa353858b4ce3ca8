#pragma once
// Small navigation worlds on real Detour: hand-made floors, walls and gaps
// given to the world as extra input, with agents and links as scene objects.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/NavLink.h"
#include "platform/navigation/NavMeshWorld.h"
#include "platform/scene/SceneObject.h"

namespace eng::test {

class NavFixture : public ::testing::Test, public SceneFixture {
 protected:
  NavMeshWorld& nav() { return rt().module<NavMeshWorld>(); }

  // A floor slab whose top is at `topY`, centred at (x, z).
  static void slab(NavMeshInput& in, float x, float z, float sizeX, float sizeZ, float topY = 0,
                   int area = navarea::kWalkable) {
    in.addBox({x, topY - 0.1f, z}, {sizeX, 0.2f, sizeZ}, area);
  }
  static void wall(NavMeshInput& in, Vec3 center, Vec3 size) { in.addBox(center, size, navarea::kNotWalkable); }

  void useLevel(NavMeshInput in) {
    nav().setExtraInput(std::move(in));
    ASSERT_TRUE(nav().build()) << log().dump();
  }

  // Two platforms, z < -1 and z > 1, with a 2 m gap between them; a bridge
  // at x in [8, 10] is the long way round.
  static NavMeshInput gapLevel() {
    NavMeshInput in;
    slab(in, 0, -5.5f, 20, 9);
    slab(in, 0, 5.5f, 20, 9);
    slab(in, 9, 0, 2, 2.4f);
    return in;
  }

  NavLink* link(Vec3 at, Vec3 start, Vec3 end, const std::string& area, bool bidirectional = true) {
    SceneObject* o = create("Link");
    o->setPosition(at);
    auto* l = o->addComponent<NavLink>();
    l->start = start;
    l->end = end;
    l->area = area;
    l->bidirectional = bidirectional;
    return l;
  }

  NavAgent* agent(Vec3 at, const std::string& name = "Agent") {
    SceneObject* o = create(name);
    o->setPosition(at);
    return o->addComponent<NavAgent>();
  }

  // Frames until `done` holds, at most `seconds`; false on time out.
  template <class F>
  bool runUntil(F done, double seconds) {
    double end = rt().time().unscaledTime() + seconds;
    while (rt().time().unscaledTime() < end) {
      step();
      if (done()) return true;
    }
    return false;
  }

  static float flatDistance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
};

}  // namespace eng::test
