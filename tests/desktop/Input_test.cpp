// The SDL input source and its default binding table, fed with SDL events
// made by hand (no window needed).
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/input/sdl/SdlInput.h"

using namespace eng;
using namespace eng::sdlinput;

namespace {

// Each test feeds SDL events to its own SdlInput and checks what comes out. handleEvent collects
// events and poll turns them into the state of one frame, so events sent between two polls belong
// to the same frame. Held keys and resting touches last from poll to poll, while a tap, mouse
// motion or a wheel notch is used up by one. Menu moves are taken separately through
// takeMenuEdges. The gamepad test attaches a virtual controller instead, so its events come from
// SDL's own queue.
SDL_Event key(const char* name, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = SDL_GetScancodeFromName(name);
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

// Positions are in window pixels. The default 10, 10 serves tests where only the button matters.
SDL_Event mouseButton(int button, bool down, int x = 10, int y = 10) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = Uint8(button);
  e.button.x = x;
  e.button.y = y;
  return e;
}

// The state is new on each call, so a control found held was reported by this poll and is not left
// over from the last one.
InputState poll(SdlInput& in) {
  InputState s;
  in.poll(0, s);
  return s;
}

}  // namespace

TEST(DesktopBindings, EveryNameInTheTableIsKnownToSdl) {
  SdlInput in;
  // front() is reached only when the expectation fails, so it is not called on an empty list.
  EXPECT_TRUE(in.unknownNames().empty()) << in.unknownNames().front();
}

TEST(DesktopBindings, TheDefaultKeysDriveTheirControls) {
  struct Case {
    const char* key;
    InputButton button;
  } cases[] = {
      {"Space", InputButton::Jump},     {"C", InputButton::Crouch},     {"Z", InputButton::Prone},
      {"Q", InputButton::LeanLeft},     {"E", InputButton::LeanRight},  {"R", InputButton::Reload},
      {"F", InputButton::Use},          {"G", InputButton::Grenade},    {"V", InputButton::ViewToggle},
      {"Escape", InputButton::Pause},   {"Left Shift", InputButton::Sprint},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.key);
    // A new source for each case keeps one key's state out of the next.
    SdlInput in;
    in.handleEvent(key(c.key, true));
    InputState s = poll(in);
    EXPECT_TRUE(s.held(c.button));
    int others = 0;
    // Adds 1 for each held button other than the expected one: with Space down, Jump is left out
    // and the rest must sum to 0.
    for (int b = 0; b < kButtonCount; ++b) others += s.buttons[size_t(b)] && InputButton(b) != c.button;
    EXPECT_EQ(others, 0) << "one key, one control";
    in.handleEvent(key(c.key, false));
    EXPECT_FALSE(poll(in).held(c.button));
  }
}

TEST(DesktopBindings, WasdMovesAndOpposingKeysCancel) {
  SdlInput in;
  in.handleEvent(key("W", true));
  in.handleEvent(key("D", true));
  InputState s = poll(in);
  EXPECT_EQ(s.axis(InputAxis::MoveY), 1);
  EXPECT_EQ(s.axis(InputAxis::MoveX), 1);
  // W and D are still down here, so each axis sums +1 and -1 to 0.
  in.handleEvent(key("S", true));
  in.handleEvent(key("A", true));
  s = poll(in);
  EXPECT_EQ(s.axis(InputAxis::MoveY), 0);
  EXPECT_EQ(s.axis(InputAxis::MoveX), 0);
}

TEST(DesktopBindings, ATapBetweenTwoFramesIsStillSeenOnce) {
  SdlInput in;
  in.handleEvent(key("F", true));
  // Both events arrive before the first poll. The press has to be remembered until a poll has
  // reported it, although the key is already up.
  in.handleEvent(key("F", false));
  EXPECT_TRUE(poll(in).held(InputButton::Use));
  EXPECT_FALSE(poll(in).held(InputButton::Use));
  // Key repeats are not new presses.
  in.handleEvent(key("R", true));
  EXPECT_TRUE(poll(in).held(InputButton::Reload));
  // If the repeat counted as a press, it would be remembered like the tap on F above, and Reload
  // would show as held after its release.
  in.handleEvent(key("R", true, true));
  in.handleEvent(key("R", false));
  EXPECT_FALSE(poll(in).held(InputButton::Reload));
}

TEST(DesktopBindings, TheMouseLooksOnlyWhileCapturedAndClicksFire) {
  SdlInput in;
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.xrel = 20;
  m.motion.yrel = 10;
  in.handleEvent(m);
  EXPECT_EQ(poll(in).axis(InputAxis::LookX), 0) << "a free pointer does not turn the view";
  // The motion sent while the pointer was free must not be saved up: the total below is 40 pixels,
  // not 60.
  in.setMouseCaptured(true);
  in.handleEvent(m);
  in.handleEvent(m);
  InputState s = poll(in);
  // Two events of 20 pixels add up to 40. Vertically 10 + 10 gives -20, because SDL's y grows
  // downwards while a positive LookY looks up.
  EXPECT_FLOAT_EQ(s.axis(InputAxis::LookX), 40 * defaultBindings().mouseDegreesPerPixel);
  EXPECT_FLOAT_EQ(s.axis(InputAxis::LookY), -20 * defaultBindings().mouseDegreesPerPixel) << "mouse down looks down";
  EXPECT_EQ(poll(in).axis(InputAxis::LookX), 0) << "motion is used once";
  in.handleEvent(mouseButton(SDL_BUTTON_LEFT, true));
  in.handleEvent(mouseButton(SDL_BUTTON_RIGHT, true));
  s = poll(in);
  EXPECT_TRUE(s.held(InputButton::Fire));
  EXPECT_TRUE(s.held(InputButton::Zoom));
  EXPECT_TRUE(in.touches().empty()) << "a captured mouse is no touch";
}

TEST(DesktopBindings, WheelNotchesSwitchWeaponsForOneFrame) {
  SdlInput in;
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  // SDL counts a notch towards the user as negative, and that selects the next weapon.
  w.wheel.y = -1;
  in.handleEvent(w);
  EXPECT_TRUE(poll(in).held(InputButton::NextWeapon));
  EXPECT_FALSE(poll(in).held(InputButton::NextWeapon));
  w.wheel.y = 2;
  in.handleEvent(w);
  EXPECT_TRUE(poll(in).held(InputButton::PrevWeapon));
}

TEST(DesktopBindings, FingersAndTheFreeMouseAreTouches) {
  SdlInput in;
  // Mouse touches are given as fractions of the window, so its size has to be known first: 50 /
  // 200 and 25 / 100 both give 0.25, measured from the top left.
  in.setWindowSize(200, 100);
  in.handleEvent(mouseButton(SDL_BUTTON_LEFT, true, 50, 25));
  poll(in);
  ASSERT_EQ(in.touches().size(), 1u);
  EXPECT_TRUE(in.touches()[0].began);
  EXPECT_FLOAT_EQ(in.touches()[0].x, 0.25f);
  EXPECT_FLOAT_EQ(in.touches()[0].y, 0.25f);
  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.fingerId = 7;
  // SDL already gives finger positions as fractions from 0 to 1, so the window size plays no part
  // here.
  f.tfinger.x = 0.9f;
  f.tfinger.y = 0.5f;
  in.handleEvent(f);
  // The mouse lifts in the same frame as the finger lands, so the next poll lists both, the ended
  // touch first. The poll after that drops it and keeps the finger, which no longer counts as just
  // begun.
  in.handleEvent(mouseButton(SDL_BUTTON_LEFT, false, 50, 25));
  poll(in);
  ASSERT_EQ(in.touches().size(), 2u);
  EXPECT_TRUE(in.touches()[0].ended) << "lifted touches are reported once";
  poll(in);
  ASSERT_EQ(in.touches().size(), 1u);
  EXPECT_EQ(in.touches()[0].id, 7);
  EXPECT_FALSE(in.touches()[0].began);
}

TEST(DesktopBindings, ArrowsAndEnterNavigateMenus) {
  SdlInput in;
  in.handleEvent(key("Down", true));
  in.handleEvent(key("Return", true));
  // Taking the edges clears them, so a key that stays down moves the menu once. No poll is needed
  // in between.
  auto e = in.takeMenuEdges();
  EXPECT_EQ(e.moveY, -1);
  EXPECT_TRUE(e.submit);
  e = in.takeMenuEdges();
  EXPECT_EQ(e.moveY, 0);
  EXPECT_FALSE(e.submit);
}

TEST(DesktopBindings, AGamepadDrivesTheSameControls) {
  // SDL's virtual game controller: a real pad as far as the input source can tell.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << SDL_GetError();
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  // Declaring the full set of controller axes and buttons lets the SDL_CONTROLLER_ constants serve
  // as indices below.
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "Test Pad";
  int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0 || !SDL_IsGameController(index)) {
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    GTEST_SKIP() << "no virtual game controller: " << SDL_GetError();
  }
  SdlInput in;
  SDL_Event e;
  // Attaching the pad queues a device event, and the source opens the pad only when it is handed
  // that event.
  SDL_PumpEvents();
  while (SDL_PollEvent(&e)) in.handleEvent(e);
  ASSERT_EQ(in.controllersOpen(), 1);
  // SDL finds a joystick by instance id only once it is open, so this relies on the source having
  // opened the pad. The device index is a different number and has to be converted.
  SDL_Joystick* joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(index));
  ASSERT_NE(joy, nullptr);

  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, -32767);  // stick up
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  // 3000 of 32767 is about 0.09 of the full range, and the axis must read exactly 0.
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_RIGHTX, 3000);  // inside the dead zone
  // The virtual values become queued events only when SDL updates its controllers.
  SDL_GameControllerUpdate();
  while (SDL_PollEvent(&e)) in.handleEvent(e);  // as the desktop loop does before each frame
  InputState s = poll(in);
  EXPECT_TRUE(s.held(InputButton::Jump));
  EXPECT_TRUE(s.held(InputButton::Fire));
  EXPECT_NEAR(s.axis(InputAxis::MoveY), 1, 1e-3) << "pad up walks forward";
  EXPECT_EQ(s.axis(InputAxis::StickLookX), 0);

  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 0);
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, 0);
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_START, 1);
  SDL_GameControllerUpdate();
  while (SDL_PollEvent(&e)) in.handleEvent(e);
  s = poll(in);
  EXPECT_FALSE(s.held(InputButton::Jump));
  EXPECT_TRUE(s.held(InputButton::Pause));
  EXPECT_EQ(s.axis(InputAxis::MoveY), 0);

  // The source still has the pad open here. It lets go when it handles the removal event pumped
  // below.
  SDL_JoystickDetachVirtual(index);
  SDL_PumpEvents();
  while (SDL_PollEvent(&e)) in.handleEvent(e);
  EXPECT_EQ(in.controllersOpen(), 0) << "an unplugged pad is let go";
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}
