#!/usr/bin/env bash
# Sets everything up (Debian packages, configure, build), then runs the game:
# in a window when a display is present, otherwise headless. Extra arguments
# go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
# Without a display and without arguments, let the driver bot show the game
# working: it plays level 0 headless and prints its summary.
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/citybus --headless --autoplay --level 0
fi
exec ./build/citybus "$@"
