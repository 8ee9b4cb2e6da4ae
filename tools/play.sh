#!/usr/bin/env bash
# Sets everything up (Debian packages, configure, build), then runs the game:
# in a window when a display is present, otherwise headless. Extra arguments
# go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
exec ./build/citybus "$@"
