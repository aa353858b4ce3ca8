// Test-only, preloaded into the windowed game under test: a virtual game
// controller, plugged in once the game has started SDL's controller
// subsystem, whose buttons the test presses by appending lines to the file
// named by GAME_TEST_PAD ("a", "b", "x", "y", "back", "start", "up", "down",
// "left", "right"). Each press is held for 150 ms, then released, so the
// game reads it through SDL's own controller events as a real pad's.
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int (*realPoll)(SDL_Event*);
static SDL_Joystick* pad;
static long readUpTo;
static char pending[64][64];
static int pendingCount;
static int held = -1;
static Uint32 changedAt;

static int buttonNamed(const char* name) {
  static const struct {
    const char* name;
    int button;
  } names[] = {{"a", SDL_CONTROLLER_BUTTON_A},         {"b", SDL_CONTROLLER_BUTTON_B},
               {"x", SDL_CONTROLLER_BUTTON_X},         {"y", SDL_CONTROLLER_BUTTON_Y},
               {"back", SDL_CONTROLLER_BUTTON_BACK},   {"start", SDL_CONTROLLER_BUTTON_START},
               {"up", SDL_CONTROLLER_BUTTON_DPAD_UP},  {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
               {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT}, {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT}};
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
    if (strcmp(names[i].name, name) == 0) return names[i].button;
  return -1;
}

static void readNewLines(const char* path) {
  FILE* f = fopen(path, "r");
  if (!f) return;
  if (fseek(f, readUpTo, SEEK_SET) == 0) {
    char line[64];
    while (fgets(line, sizeof line, f)) {
      size_t n = strlen(line);
      if (n == 0 || line[n - 1] != '\n') break;  // a line still being written
      readUpTo += (long)n;
      line[n - 1] = 0;
      if (pendingCount < 64 && line[0]) snprintf(pending[pendingCount++], sizeof pending[0], "%s", line);
    }
  }
  fclose(f);
}

static void drive(void) {
  const char* path = getenv("GAME_TEST_PAD");
  if (!path) return;
  if (!pad) {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0 || !(pad = SDL_JoystickOpen(index))) {
      fprintf(stderr, "pad_inject: no virtual controller: %s\n", SDL_GetError());
      unsetenv("GAME_TEST_PAD");
      return;
    }
    changedAt = SDL_GetTicks();
  }
  Uint32 now = SDL_GetTicks();
  if (now - changedAt < 150) return;
  if (held >= 0) {
    SDL_JoystickSetVirtualButton(pad, held, 0);
    held = -1;
    changedAt = now;
    return;
  }
  readNewLines(path);
  if (pendingCount == 0) return;
  int button = buttonNamed(pending[0]);
  if (button < 0) fprintf(stderr, "pad_inject: no button \"%s\"\n", pending[0]);
  memmove(pending[0], pending[1], sizeof pending[0] * (size_t)(--pendingCount));
  if (button < 0) return;
  SDL_JoystickSetVirtualButton(pad, button, 1);
  held = button;
  changedAt = now;
}

int SDL_PollEvent(SDL_Event* event) {
  if (!realPoll) {
    // dlsym hands back an object pointer; copying its bytes is the POSIX way to a function pointer.
    void* found = dlsym(RTLD_NEXT, "SDL_PollEvent");
    memcpy(&realPoll, &found, sizeof realPoll);
  }
  drive();
  return realPoll(event);
}
