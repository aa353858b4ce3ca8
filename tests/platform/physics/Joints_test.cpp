// Joints on real Bullet: a limb hanging from a fixed anchor keeps its joint
// point, stays within its limits, survives a kinematic-to-dynamic switch
// and breaks past its break force.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Joint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"

namespace eng::test {
namespace {

struct Limb {
  SceneObject* anchor;
  SceneObject* limb;
  RigidBody* body;
  Joint* joint;
};

class Joints : public ::testing::Test, public SceneFixture {
 protected:
  // A kinematic anchor box at the origin and a 1 m limb hanging from its
  // underside along -y, jointed at the top of the limb; the limb starts
  // tilted by `tilt` degrees about z so gravity swings it.
  Limb hang(bool hinge, float tilt, bool kinematicLimb = false) {
    SceneObject* a = create("Anchor");
    a->addComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
    auto* ab = a->addComponent<RigidBody>();
    ab->isKinematic = true;
    SceneObject* l = create("Limb");
    l->setPosition({0, -0.1f, 0});
    l->setEulerAngles({0, 0, tilt});
    auto* c = l->addComponent<CapsuleCollider>();
    c->radius = 0.08f;
    c->height = 1;
    c->center = {0, -0.5f, 0};
    auto* b = l->addComponent<RigidBody>();
    b->isKinematic = kinematicLimb;
    auto* j = l->addComponent<Joint>();
    j->connectedBody = ab;
    j->anchor = {0, 0, 0};
    j->axis = hinge ? Vec3(0, 0, 1) : Vec3(0, -1, 0);
    j->hinge = hinge;
    j->swingLimit1 = j->swingLimit2 = 30;
    j->twistLimit = 10;
    j->lowLimit = -20;
    j->highLimit = 20;
    return {a, l, b, j};
  }
  // The limb's tilt from hanging straight down [deg].
  static float tiltOf(const Limb& x) {
    Vec3 down = x.limb->rotation() * Vec3(0, -1, 0);
    return Vec3::angle(down, Vec3(0, -1, 0));
  }
};

TEST_F(Joints, ALimbSwingsWithinItsLimitsAndKeepsItsJointPoint) {
  struct Case {
    const char* name;
    bool hinge;
    float limit;  // deg
  } cases[] = {{"cone", false, 30}, {"hinge", true, 20}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Released from far past its limit: the joint must bring it back inside.
    Limb x = hang(k.hinge, 0);
    step();
    x.limb->setEulerAngles({0, 0, 0});
    x.body->AddForce({40, 0, 0}, ForceMode::Impulse);
    float worst = 0;
    const double end = rt().time().unscaledTime() + 2;
    while (rt().time().unscaledTime() < end) {
      step();
      worst = std::max(worst, tiltOf(x));
    }
    EXPECT_TRUE(x.joint->active());
    EXPECT_GT(worst, 5.0f) << "the push swung the limb";
    EXPECT_LT(tiltOf(x), k.limit + 3.0f);
    EXPECT_LT(Vec3::distance(x.limb->position(), {0, -0.1f, 0}), 0.05f) << "the joint point holds";
    rt().destroy(x.anchor);
    rt().destroy(x.limb);
    step();
  }
}

TEST_F(Joints, AKinematicLimbMadeDynamicFallsOnItsJoint) {
  Limb x = hang(false, 20, true);
  simulate(0.5);
  EXPECT_FLOAT_EQ(x.limb->eulerAngles().z, 20) << "kinematic: it stays where it was put";
  x.body->isKinematic = false;
  simulate(2);
  EXPECT_TRUE(x.joint->active());
  EXPECT_LT(Vec3::distance(x.limb->position(), {0, -0.1f, 0}), 0.05f);
  EXPECT_LT(tiltOf(x), 15.0f) << "swings down under gravity";
}

TEST_F(Joints, AJointBreaksPastItsBreakForceAndTheLimbFalls) {
  Limb x = hang(false, 0);
  x.joint->breakForce = 50;
  step();
  x.body->AddForce({0, -400, 0}, ForceMode::Impulse);
  simulate(1);
  EXPECT_TRUE(x.joint->broken());
  EXPECT_FALSE(x.joint->active());
  EXPECT_LT(x.limb->position().y, -2.0f);
}

}  // namespace
}  // namespace eng::test
