// The animation parameters NPCs write: unset parameters read as a fresh
// state machine's, damped floats ease in, triggers count, layer weights and
// controller swaps are kept.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/scene/AnimParams.h"
#include "platform/scene/SceneObject.h"

using namespace eng;

TEST(AnimParams, ReadsBackWhatWasWritten) {
  test::SceneFixture f;
  auto* anim = f.create("Model")->addComponent<AnimParams>();
  EXPECT_EQ(anim->GetInteger("AnimState"), 0);
  EXPECT_FALSE(anim->GetBool("Hit"));
  EXPECT_FALSE(anim->hasParameter("Hit"));
  anim->SetInteger("AnimState", 2);
  anim->SetBool("Hit", true);
  anim->SetFloat("StrafeDir", -1);
  anim->SetTrigger("Attack");
  anim->SetTrigger("Attack");
  EXPECT_EQ(anim->GetInteger("AnimState"), 2);
  EXPECT_TRUE(anim->GetBool("Hit"));
  EXPECT_FLOAT_EQ(anim->GetFloat("StrafeDir"), -1);
  EXPECT_TRUE(anim->GetTrigger("Attack"));
  EXPECT_EQ(anim->triggerCount("Attack"), 2);
  anim->ResetTrigger("Attack");
  EXPECT_FALSE(anim->GetTrigger("Attack"));
  EXPECT_EQ(anim->triggerCount("Attack"), 2);

  // A damped float eases towards its value, never past it.
  float last = 0;
  for (int i = 0; i < 30; ++i) {
    anim->SetFloat("Speed", 1, 0.2f, 1.0f / 60);
    const float v = anim->GetFloat("Speed");
    EXPECT_GE(v, last);
    EXPECT_LE(v, 1.0f);
    last = v;
  }
  EXPECT_GT(last, 0.9f);

  EXPECT_FLOAT_EQ(anim->GetLayerWeight(0), 1);
  anim->SetLayerWeight(2, 0.5f);
  EXPECT_FLOAT_EQ(anim->GetLayerWeight(0), 1);
  EXPECT_FLOAT_EQ(anim->GetLayerWeight(1), 0);
  EXPECT_FLOAT_EQ(anim->GetLayerWeight(2), 0.5f);
  anim->SetLayerWeight(99, 1);
  EXPECT_TRUE(f.log().contains("AnimParams on \"Model\": layer 99 is out of range 0..63; weight not set",
                               LogLevel::Warning));

  anim->setController("soldier-swim");
  EXPECT_EQ(anim->controller, "soldier-swim");
  EXPECT_EQ(anim->controllerChanges(), 1);
  EXPECT_EQ(anim->GetInteger("AnimState"), 2) << "parameters survive a controller swap";
}
