// The player prefab dropped into a level: it loads, wires itself up and
// walks on scripted input.
#include <gtest/gtest.h>

#include "PlayerRig.h"
#include "SceneFixture.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Content.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"
#include "player/CameraControl.h"
#include "player/FPSPlayer.h"
#include "player/LevelLoadFade.h"
#include "ai/NPCRegistry.h"
#include "player/PlayerHud.h"
#include "player/PlayerMotor.h"
#include "player/PlayerWeapons.h"
#include "player/ScriptedPlayer.h"
#include "player/SmoothMouseLook.h"

namespace game::test {
namespace {

using namespace eng;

// Unlike the other player tests this one does not use buildRig: the level text and the prefab
// supply every object, so a broken link in the content shows up here.
TEST(PlayerPrefab, DropsIntoALevelAndPlays) {
  eng::test::SceneFixture f;
  std::vector<ContentError> errors;
  auto content = Content::open(eng::test::SceneFixture::contentDir(), errors);
  // The message checks for an empty list first, since loading could fail without an error to
  // index.
  ASSERT_TRUE(content) << (errors.empty() ? "" : errors[0].text());
  f.rt().setContent(content);
  auto scene = content->parseScene(R"({ "objects": [
      { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "BoxCollider", "fields": { "size": [50, 1, 50] } } ] },
      { "name": "NPC Manager", "components": [ { "type": "NPCRegistry" } ] },
      { "prefab": "player/fps_player", "name": "Player", "position": [0, 0, -5] } ] })",
                                   "level.json", errors);
  ASSERT_TRUE(scene) << (errors.empty() ? "" : errors[0].text());
  f.rt().loadSceneNow(scene);
  std::vector<std::string> scriptErrors;
  auto script = installScriptedPlayer(f.rt(), "0.2 axis moveY 1 1\n", scriptErrors);
  ASSERT_TRUE(script);
  // A few frames let the components find each other before the links are checked.
  f.step(3);

  SceneObject* player = f.rt().findWithTag("Player");
  ASSERT_TRUE(player);
  auto* fps = player->getComponent<FPSPlayer>();
  auto* motor = player->getComponent<PlayerMotor>();
  ASSERT_TRUE(fps && motor);
  EXPECT_TRUE(fps->PlayerWeaponsComponent);
  EXPECT_TRUE(fps->MouseLookComponent);
  EXPECT_TRUE(fps->CameraControlComponent);
  EXPECT_TRUE(fps->NPCRegistryComponent);
  EXPECT_TRUE(fps->LevelLoadFadeComponent);
  // The prefab brings its own weapon order, so this index has nothing to do with the rig's Hands
  // at 0.
  EXPECT_EQ(fps->PlayerWeaponsComponent->currentWeapon, 2) << "the pistol is drawn";
  EXPECT_TRUE(motor->leanCol);
  auto* health = f.rt().find("Player/HUD/Health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->getComponent<Text>()->text, "100");
  // The level gives the registry no playerObj field, so the link has to be made at run time.
  EXPECT_EQ(NPCRegistry::find(f.rt())->playerObj.get(), player);

  // Progress is measured from here, not from the origin: the level puts the player at z -5, so a
  // walk of 3 m still ends at a negative z.
  float startZ = motor->feetPosition().z;
  f.simulate(1.5);
  EXPECT_GT(motor->feetPosition().z - startZ, 3.0f);
  Camera* cam = Camera::main(f.rt());
  ASSERT_TRUE(cam);
  // The length of the offset is compared, so the camera may be at most 6 cm off in any direction.
  EXPECT_NEAR((cam->object().position() - motor->eyePosition()).magnitude(), 0, 0.06f) << "the camera rides at the eye";
  EXPECT_EQ(f.log().countLevel(LogLevel::Error), 0) << f.log().dump();
}

}  // namespace
}  // namespace game::test
