#pragma once
// The windowed player: the same runtime as the headless run, shown in an
// SDL2 window with OpenGL, Dear ImGui and OpenAL. See Desktop.cpp.
#include <string>

#include "Options.h"

namespace eng {
class Runtime;
}

namespace app {

class CameraTrace;

// runDesktop's answer when no window can be opened (no usable display or
// no OpenGL 3.3): the caller runs headless instead.
constexpr int kDesktopUnavailable = -1;

// Plays the runtime's loaded scene in a window until it is closed (or
// --seconds pass, or a --screenshot is taken). Options read from `extra`:
//   --screenshot FILE.png   write the frame to FILE.png and quit...
//   --after SECONDS         ...once this much time has passed (default 2)
//   --fullscreen            fullscreen on the desktop's resolution
//   --window WxH            window size in pixels (default 1280x720)
//   --vsync 0|1             wait for the display (default 1)
// `script` (the text of --script, or null) plays over the real controls;
// `trace` gets each frame's camera as it is drawn.
// Returns the exit code: 0, kExitUsage on a bad option, 1 on a failed screenshot, or
// kDesktopUnavailable.
int runDesktop(eng::Runtime& runtime, const Options& options, CameraTrace& trace, const std::string* script);

// Checks the options above without opening anything; false with the
// message (naming the option) in `error`.
bool checkDesktopOptions(const Options& options, std::string& error);

}  // namespace app
