#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

namespace eng {
namespace {

TEST(PhysicsQueries, RayHitsABox) {
  test::SceneFixture f;
  auto* o = f.create("Box");
  o->setPosition({0, 0, 5});
  o->addComponent<BoxCollider>();
  RaycastHit hit;
  ASSERT_TRUE(physics(f.rt()).raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
}

}  // namespace
}  // namespace eng
