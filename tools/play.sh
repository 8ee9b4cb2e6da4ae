#!/usr/bin/env bash
# Sets everything up (Debian packages, configure, build), then runs the game:
# in a window when a display is present, otherwise headless. Extra arguments
# go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
# Without a display and without arguments, let the driver bot show the game
# working: it plays level 0 headless and prints its summary, in a data folder
# of its own that goes away afterwards, so the player's save is never touched.
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  demo="$(mktemp -d "${TMPDIR:-/tmp}/citybus-demo.XXXXXX")"
  trap 'rm -rf "$demo"' EXIT
  ./build/citybus --headless --autoplay --level 0 --data-dir "$demo"
  exit $?
fi
exec ./build/citybus "$@"
