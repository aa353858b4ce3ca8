#!/usr/bin/env bash
# Screenshots of the game in other languages: for each locale the arena with
# its pause menu open, and the language settings screen.
#
#   xvfb-run -a -s '-screen 0 1280x720x24' scripts/screenshots.sh docs/screenshots
#
# Writes OUT/arena-CODE.png and OUT/settings-CODE.png, and the game's logs
# beside them. GAME names the game command (default build/bin/game);
# LOCALES the codes (default "pt ar ja"); SIZE the window (default 960x540).
# Needs a display (xvfb-run gives one) and xdotool for the Esc key.
set -euo pipefail
out=${1:?usage: scripts/screenshots.sh OUT_DIR}
game=${GAME:-build/bin/game}
size=${SIZE:-960x540}
mkdir -p "$out"
for code in ${LOCALES:-pt ar ja}; do
  log="$out/arena-$code.log"
  : >"$log"
  # Esc once the game plays (keys sent while it starts would land in its
  # first frame); the pause menu stops game time, the screenshot waits on
  # wall-clock time.
  $game --locale "$code" --window "$size" --screenshot "$out/arena-$code.png" --after 3 >"$log" 2>&1 &
  pid=$!
  until grep -q "Desktop: playing" "$log" || ! kill -0 $pid 2>/dev/null; do sleep 0.1; done
  if ! kill -0 $pid 2>/dev/null; then
    cat "$log" >&2
    wait $pid || exit $?
    echo "the game ended before it played" >&2
    exit 1
  fi
  win=$(xdotool search --sync --name Lastlight | head -1)
  xdotool windowfocus --sync "$win"
  sleep 0.5
  xdotool key Escape
  wait $pid || { rc=$?; cat "$log" >&2; exit $rc; }
  log="$out/settings-$code.log"
  $game --locale "$code" --scene content/scenes/language_settings.json --window "$size" \
    --screenshot "$out/settings-$code.png" --after 1.5 >"$log" 2>&1 || { rc=$?; cat "$log" >&2; exit $rc; }
done
