#!/usr/bin/env bash
# Builds the game if needed and plays it: in a window when there is a
# display, otherwise headless with the scripted player. Extra arguments go
# to the game (for example --scene NAME or --seconds N).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j "$(nproc)" --target game
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: playing headless." >&2
  exec build/bin/game --headless "$@"
fi
exec build/bin/game "$@"
