#!/usr/bin/env bash
# The characters' screenshots of the README: the showcase yard with its
# soldiers aiming (1.5 s in), then a walker passing the ragdoll of the one
# shot (6 s in), the arena with its textures, shadows and night sky, and the
# player's body in the third-person view of Level1.
#
#   xvfb-run -a -s '-screen 0 1280x720x24' scripts/characters.sh docs
#
# Writes OUT/characters-aim.png, OUT/characters-ragdoll.png, OUT/arena.png
# and OUT/player-thirdperson.png (640x360) and the game's logs beside them. GAME names the
# game command (default build/bin/game).
set -euo pipefail
out=${1:?usage: scripts/characters.sh OUT_DIR}
game=${GAME:-build/bin/game}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
shot() {
  local name=$1 after=$2
  shift 2
  $game --data-dir "$data/$name" --window 640x360 --screenshot "$out/$name.png" --after "$after" "$@" \
    >"$out/$name.log" 2>&1 || { rc=$?; cat "$out/$name.log" >&2; exit $rc; }
}
shot characters-aim 1.5 --scene "$here/content/scenes/showcase.json"
shot characters-ragdoll 6 --scene "$here/content/scenes/showcase.json"
shot arena 2 --scene Arena
# The player's own body in the third-person view: V switches the view once
# the game plays (needs xdotool).
log="$out/player-thirdperson.log"
$game --data-dir "$data/tp" --window 640x360 --scene Level1 --screenshot "$out/player-thirdperson.png" --after 2.5 \
  >"$log" 2>&1 &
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
sleep 0.3
xdotool key v
wait $pid || { rc=$?; cat "$log" >&2; exit $rc; }
