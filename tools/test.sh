#!/usr/bin/env bash
# Sets everything up (Debian packages, configure, build), then runs the whole
# test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
ctest --test-dir build --output-on-failure -j "$jobs" "$@"
