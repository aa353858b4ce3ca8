// The arena's storeroom as a player goes through it: the terminal gives the
// quest line, the door is locked until the key is taken from its shelf, the
// note reads, and the crate gives one item that can be picked up. The log
// tells the story; every use goes through the player's own use action.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "SceneFixture.h"
#include "audio/AudioHooks.h"
#include "interaction/Doors.h"
#include "platform/input/ScriptedInput.h"
#include "platform/scene/Content.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Text.h"
#include "player/PlayerMotor.h"
#include "player/SmoothMouseLook.h"

namespace game::test {
namespace {

using namespace eng;

class Storeroom : public eng::test::SceneFixture {
 public:
  void load() {
    std::vector<ContentError> errs;
    auto c = Content::open(contentDir(), errs);
    ASSERT_TRUE(c) << (errs.empty() ? "" : errs[0].text());
    content_ = c;
    rt().setContent(content_);
    auto scene = content().scene("Arena", errs);
    ASSERT_TRUE(scene) << (errs.empty() ? "" : errs[0].text());
    rt().loadSceneNow(scene);
    script = std::make_shared<ScriptedInput>();
    rt().module<Input>().setSource(script);
    rt().setService<AudioHooks>(std::make_shared<SoundRecorder>());
    SceneObject* player = rt().find("FPS Player");
    ASSERT_TRUE(player);
    motor = player->getComponent<PlayerMotor>();
    look = rt().findObjectOfType<SmoothMouseLook>();
    ASSERT_TRUE(motor && look);
    step(5);
  }
  double now() { return rt().time().unscaledTime(); }
  // Stands `from` (feet), looks at `target` and taps use.
  void useFrom(Vec3 from, Vec3 target) {
    Vec3 flat = target - from;
    flat.y = 0;
    const float yaw = std::atan2(flat.x, flat.z) * 57.29578f;
    motor->Teleport(from, yaw);
    step(3);
    Vec3 d = target - rt().find("Main Camera")->position();
    const float pitch = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * 57.29578f;
    look->SetView(yaw, pitch);
    step(2);
    script->tap(InputButton::Use, now() + 0.02);
    simulate(0.3);
  }
  bool active(const char* name) {
    SceneObject* o = rt().find(name);
    return o && o->activeInHierarchy();
  }
  std::shared_ptr<ScriptedInput> script;
  PlayerMotor* motor = nullptr;
  SmoothMouseLook* look = nullptr;
};

SceneObject* findDeep(Runtime& rt, const char* name) {
  for (auto* o : rt.findObjectsOfType<Text>(true))
    if (o->object().name() == name) return &o->object();
  return nullptr;
}

TEST(ArenaStoreroom, KeyDoorNoteQuestLineAndCrate) {
  Storeroom s;
  s.load();
  SceneObject* door = s.rt().find("Storeroom Door");
  ASSERT_TRUE(door);
  auto* fx = door->getComponent<DoorScriptFX>();

  // The terminal: its screen lights, it beeps and its message shows; the
  // intro cutscene it starts gives the player back afterwards.
  s.useFrom({2.9f, 0.02f, -7.4f}, {3.6f, 0.9f, -6.2f});
  EXPECT_TRUE(s.log().contains("Terminal: the arena's lights hum back to life (used by \"FPS Player\")"));
  EXPECT_TRUE(s.active("Screen Lit"));
  EXPECT_FALSE(s.active("Screen"));
  EXPECT_TRUE(s.active("Terminal Message"));
  for (int i = 0; i < 60 && !s.log().contains("Cutscene: the player is back in control"); ++i) s.simulate(0.5);
  s.simulate(0.5);

  // The door is locked: the volume in front says so and gives the first
  // quest line, and a use says so too.
  s.useFrom({11.5f, 0.02f, -9.9f}, {11.2f, 1.3f, -11.1f});
  EXPECT_TRUE(s.active("Door Locked"));
  EXPECT_TRUE(s.active("Subtitle Find Key"));
  EXPECT_TRUE(s.log().contains("Door 'Storeroom Door' is locked"));
  EXPECT_FALSE(fx->open);

  // The key: gone from the shelf, its icon on the HUD, the door unlocked,
  // the locked volume removed, the next line with its subtitle.
  s.useFrom({5.4f, 0.02f, -8.3f}, {5.4f, 1.42f, -7.0f});
  EXPECT_TRUE(s.log().contains("Picked up 'Storeroom Key'"));
  EXPECT_FALSE(fx->isLocked);
  EXPECT_TRUE(s.active("Key Icon"));
  EXPECT_FALSE(s.rt().find("Storeroom Locked Area"));
  EXPECT_TRUE(s.active("Subtitle Key Found"));
  EXPECT_FALSE(s.active("Subtitle Find Key"));

  // Open the door (after the cooldown of the locked try) and go in.
  s.simulate(1.6);
  s.useFrom({11.5f, 0.02f, -9.9f}, {11.2f, 1.3f, -11.1f});
  EXPECT_TRUE(fx->open);
  EXPECT_TRUE(s.log().contains("Door 'Storeroom Door' opens"));
  s.simulate(2.5);

  // The note.
  s.useFrom({9.2f, 0.02f, -12.2f}, {8.13f, 1.5f, -12.2f});
  EXPECT_TRUE(s.active("Note Panel"));
  SceneObject* noteText = findDeep(s.rt(), "Note Text");
  ASSERT_TRUE(noteText);
  EXPECT_FALSE(noteText->getComponent<Text>()->text.empty());
  EXPECT_TRUE(s.log().contains("Note 'Storeroom Note': arena.note.storeroom"));

  // The crate gives what the player can use, and it can be picked up.
  s.useFrom({13.6f, 0.02f, -12.3f}, {13.6f, 0.7f, -13.6f});
  EXPECT_TRUE(s.log().contains("OpenToSpawn 'Supply Crate' spawned 'Battery'"));
  EXPECT_TRUE(s.active("Subtitle Supplies"));
  s.simulate(1.5);
  SceneObject* battery = s.rt().find("Battery");
  ASSERT_TRUE(battery);
  s.useFrom(battery->position() + Vec3{0, 0, 1.0f} - Vec3{0, battery->position().y - 0.02f, 0}, battery->position());
  EXPECT_TRUE(s.log().contains("Picked up 'Battery'"));
}

}  // namespace
}  // namespace game::test
