#!/bin/sh
# Installs what the build needs, builds, and plays a scene in a window; with no display it runs the
# scene headless for 10 seconds and writes a screenshot to screenshot.png.
# usage: scripts/play.sh [SCENE] [options passed to minigames]
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
BUILD=${MINIGAMES_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMINIGAMES_BENCH=OFF >/dev/null
cmake --build "$BUILD" --parallel "$(nproc)" --target minigames
SCENE=${1:-template}
[ $# -gt 0 ] && shift
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ]; then
  exec "$BUILD/app/minigames" play "$SCENE" "$@"
else
  echo "no display: running $SCENE headless, screenshot in screenshot.png"
  exec "$BUILD/app/minigames" run "$SCENE" --frames 600 --screenshot screenshot.png "$@"
fi
