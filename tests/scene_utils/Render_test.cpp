// Render helpers: hiding a model, retiling a material.
#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "scene_utils/RenderUtilities.h"

using namespace eng;
using namespace game;

namespace {

class RenderUtils : public ::testing::Test, public test::SceneFixture {};

TEST_F(RenderUtils, ToggleHidesOnTheFirstFrameAndShowsOnEnableIncludingInactiveParts) {
  auto* model = create("Model");
  auto* body = model->addComponent<Renderer>();
  auto* armObj = create("Arm", model);
  auto* arm = armObj->addComponent<Renderer>();
  // The arm is switched off before the toggle is added, so it is found just when the search for
  // renderers takes in inactive children.
  armObj->setActive(false);
  auto* toggle = model->addComponent<MeshRendererToggle>();
  step();
  EXPECT_FALSE(body->visible);
  EXPECT_FALSE(arm->visible);
  // Showing takes effect inside the call; there is no step before the checks.
  toggle->Enable();
  EXPECT_TRUE(body->visible);
  EXPECT_TRUE(arm->visible);
}

TEST_F(RenderUtils, TilingGoesToTheRenderersOwnMaterialCopy) {
  auto* floor = create("Floor")->addComponent<Renderer>();
  auto* other = create("Other")->addComponent<Renderer>();
  auto* tiling = create("Tiler")->addComponent<ChangeTiling>();
  tiling->targetRenderer = floor;
  tiling->newTiling = {4, 3, 0};
  step();
  // An assertion that ends the test, since the lines below dereference the material. The second
  // floor-like object is there to show that retiling one renderer leaves what the other draws at
  // scale 1.
  ASSERT_TRUE(floor->hasOwnMaterial());
  EXPECT_FLOAT_EQ(floor->material()->mainTextureScale.x, 4);
  EXPECT_FLOAT_EQ(floor->material()->mainTextureScale.y, 3);
  EXPECT_FLOAT_EQ(other->drawnMaterial()->mainTextureScale.x, 1) << "the shared material is untouched";
}

TEST_F(RenderUtils, TilingSkipsAMissingRendererOrMaterial) {
  auto* bare = create("Bare");
  bare->setActive(false);
  auto* r = bare->addComponent<Renderer>();
  // The shader is cleared while the object is inactive, so the renderer first becomes active with
  // nothing to draw with.
  r->shader = Shader();
  bare->setActive(true);
  create("Tiler")->addComponent<ChangeTiling>()->targetRenderer = r;
  // This one has no target at all. It is skipped silently: the total of one warning below belongs
  // to the renderer without a material.
  create("Unset")->addComponent<ChangeTiling>();
  step();
  EXPECT_TRUE(log().contains("ChangeTiling on 'Tiler': renderer on 'Bare' has no material to retile", LogLevel::Warning))
      << log().dump();
  EXPECT_EQ(log().countLevel(LogLevel::Warning), 1);
}

}  // namespace
