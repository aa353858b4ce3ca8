// The shipped content, with every component of the game registered.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/scene/Content.h"

using namespace eng;

TEST(ShippedContent, EverySceneOfTheListLoads) {
  std::vector<ContentError> errors;
  auto content = Content::open(test::SceneFixture::contentDir(), errors);
  ASSERT_NE(content, nullptr) << (errors.empty() ? "" : errors[0].text());
  ASSERT_GT(content->sceneCount(), 0);
  for (int i = 0; i < content->sceneCount(); ++i) {
    errors.clear();
    EXPECT_NE(content->scene(i, errors), nullptr) << content->sceneName(i) << ": "
                                                   << (errors.empty() ? "" : errors[0].text());
  }
}
