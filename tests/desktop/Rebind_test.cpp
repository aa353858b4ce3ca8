// Rebinding controls in the settings: conflicts refused, reset, stored and
// read back, and a rebound key driving the player (the old one no longer).
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>

#include "../player/PlayerRig.h"
#include "SceneFixture.h"
#include "platform/input/sdl/SdlInput.h"
#include "platform/prefs/PrefsStore.h"
#include "player/GameSettings.h"
#include "player/PlayerMotor.h"

using namespace eng;
using namespace eng::sdlinput;

namespace {

// Rebinding is tested on a BindingTable, on the text it is stored as, and on the SdlInput it
// drives. The tests change the default table with unbind and rebind, then pass it through
// saveBindings and loadBindings; the defaults save as an empty string, and an empty string loads
// as the defaults. rebind does not take a control from another action, so a key in use must be
// unbound first. The last two tests follow a changed table into a moving player and into the names
// shown on the HUD.
SDL_Event key(const char* name, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = SDL_GetScancodeFromName(name);
  return e;
}

TEST(DesktopRebind, ConflictsAndReservedKeysAreRefusedAndNothingChanges) {
  BindingTable t = defaultBindings();
  struct Case {
    const char* action;
    Control control;
    const char* conflict;  // "" when refused for another reason
  } cases[] = {
      {"jump", {ControlKind::Key, "C"}, "crouch"},       {"moveForward", {ControlKind::Key, "Space"}, "jump"},
      {"crouch", {ControlKind::PadButton, "a"}, "jump"}, {"use", {ControlKind::Key, "F3"}, ""},
      {"use", {ControlKind::Key, "Return"}, ""},         {"moveBack", {ControlKind::PadButton, "x"}, ""},
      {"noSuchAction", {ControlKind::Key, "J"}, ""},     {"jump", {ControlKind::Key, "NoSuchKey"}, ""},
  };
  // All cases share one table, so a change let through by one of them would show in the saved text
  // afterwards.
  for (auto& c : cases) {
    SCOPED_TRACE(c.action + std::string(" <- ") + c.control.name);
    RebindResult r = rebind(t, c.action, c.control);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.conflict, c.conflict);
    // A refusal fills exactly one of the two strings: C for jump names crouch as the conflict and
    // leaves error empty, while F3 for use gives only an error.
    EXPECT_EQ(r.conflict.empty(), !r.error.empty());
  }
  EXPECT_EQ(saveBindings(t), "") << "the refused rebinds changed nothing";

  // Freeing the key first lets it move; the pad control of the action stays.
  unbind(t, "crouch", Device::KeyboardMouse);
  ASSERT_TRUE(rebind(t, "jump", {ControlKind::Key, "C"}).ok);
  EXPECT_EQ(describe(controlsOf(t, "jump", Device::KeyboardMouse)), "C");
  // Unbinding and rebinding work per device, so a new key leaves the pad button alone.
  EXPECT_EQ(describe(controlsOf(t, "jump", Device::Gamepad)), "a");
  EXPECT_EQ(describe(controlsOf(t, "crouch", Device::KeyboardMouse)), "-");
}

TEST(DesktopRebind, ASwapIsStoredAndReadBackAndBadLinesAreSkipped) {
  BindingTable t = defaultBindings();
  // Space must be free before crouch can take it. That move in turn frees C for jump.
  unbind(t, "jump", Device::KeyboardMouse);
  ASSERT_TRUE(rebind(t, "crouch", {ControlKind::Key, "Space"}).ok);
  ASSERT_TRUE(rebind(t, "jump", {ControlKind::Key, "C"}).ok);
  std::string text = saveBindings(t);
  std::vector<std::string> errors;
  // Each half of the swap clashes with the other action's default, so the loader must not refuse a
  // line because of a default that another line replaces.
  BindingTable back = loadBindings(text, errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(saveBindings(back), text);
  EXPECT_EQ(describe(controlsOf(back, "crouch", Device::KeyboardMouse)), "Space");

  errors.clear();
  BindingTable partly = loadBindings("jump@keys=Key:H\ngarbage\nfly@keys=Key:K\nuse@keys=Key:Space\n", errors);
  EXPECT_EQ(errors.size(), 2u) << "the unknown line and action; Space is free once jump has H";
  EXPECT_EQ(describe(controlsOf(partly, "jump", Device::KeyboardMouse)), "H");
  EXPECT_EQ(describe(controlsOf(partly, "use", Device::KeyboardMouse)), "Space");
  // Reset is the defaults again.
  EXPECT_EQ(saveBindings(loadBindings("", errors)), "");
}

TEST(DesktopRebind, AReboundKeyMovesThePlayerAndTheOldOneDoesNot) {
  eng::test::SceneFixture fixture;
  auto prefs = std::make_shared<PrefsStore>(":memory:");
  fixture.rt().setService(prefs);
  auto& settings = game::GameSettings::of(fixture.rt());
  game::test::PlayerRig rig = game::test::buildRig(fixture.rt());
  BindingTable t = defaultBindings();
  ASSERT_TRUE(rebind(t, "moveForward", {ControlKind::Key, "I"}).ok);
  settings.setBindings(saveBindings(t));

  // The next run reads the binding from the store.
  std::vector<std::string> errors;
  // The input is built from the stored text and not from t, so saving and loading are part of what
  // is tested.
  auto input = std::make_shared<SdlInput>(loadBindings(settings.bindings(), errors));
  fixture.rt().module<Input>().setSource(input);
  fixture.step(5);
  // Holds a key for half a second and returns the distance covered. The second half second, with
  // the key up, lets the player stop before the next measurement.
  auto walk = [&](const char* name) {
    Vec3 start = rig.motor->feetPosition();
    input->handleEvent(key(name, true));
    fixture.simulate(0.5);
    input->handleEvent(key(name, false));
    fixture.simulate(0.5);
    return (rig.motor->feetPosition() - start).magnitude();
  };
  // W was the default for moveForward; the rebind replaced it and did not add a second key.
  EXPECT_LT(walk("W"), 0.01f);
  EXPECT_GT(walk("I"), 1.0f);
}

}  // namespace

TEST(DesktopRebind, TheHudNamesTheLiveBindingOnTheDeviceLastUsed) {
  SdlInput in;
  // The names are asked of the input each time: the same object answers differently after
  // setBindings and after a pad event.
  SdlBindingNames names(in);
  EXPECT_EQ(names.describe(InputButton::Use), "F");
  EXPECT_EQ(names.describe(InputButton::Melee), "X / Mouse Middle");

  BindingTable t = defaultBindings();
  unbind(t, "leanRight", Device::KeyboardMouse);  // E leans right by default
  ASSERT_TRUE(rebind(t, "use", {ControlKind::Key, "E"}).ok);
  in.setBindings(t);
  EXPECT_EQ(names.describe(InputButton::Use), "E") << "a rebind shows at once";

  SDL_Event pad{};
  pad.type = SDL_CONTROLLERBUTTONDOWN;
  // A is not the button for Use. One pad event is enough to make the pad the device last used, and
  // the W press below switches back the same way.
  pad.cbutton.button = SDL_CONTROLLER_BUTTON_A;
  in.handleEvent(pad);
  EXPECT_EQ(names.describe(InputButton::Use), "Pad LB");
  EXPECT_EQ(names.describe(InputButton::FireMode), "B") << "nothing on the pad: the key is still an answer";
  in.handleEvent(key("W", true));
  EXPECT_EQ(names.describe(InputButton::Use), "E");
}
