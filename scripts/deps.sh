#!/usr/bin/env bash
# Installs the Debian packages the game, its tests and benchmarks need.
# As root it runs apt-get; otherwise it prints the command to run.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev nlohmann-json3-dev
  libbullet-dev librecast-dev
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libimgui-dev libstb-dev
  libopenal-dev libsndfile1-dev espeak-ng libtinygltf-dev
  libharfbuzz-dev libfribidi-dev libfreetype-dev pango1.0-tools
  xvfb xauth xdotool
  clang libclang-rt-14-dev
  fonts-dejavu-core fonts-noto-core fonts-noto-cjk
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
