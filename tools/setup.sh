#!/usr/bin/env bash
# Installs the Debian packages the build needs (only those missing), then
# configures and builds into build/. Safe to run again.
#
# Environment: CITYBUS_PRESET (default "default"); CITYBUS_WERROR=ON makes
# every compiler warning an error (CI; off by default).
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libbullet-dev libsdl2-dev libsdl2-mixer-dev libgl-dev libimgui-dev libglm-dev
  nlohmann-json3-dev libcurl4-openssl-dev libstb-dev libpng-dev libturbojpeg0-dev libsqlite3-dev
  libcpp-httplib-dev libgtest-dev libbenchmark-dev fonts-dejavu-core xvfb xauth
  strace python3
  libcli11-dev clickhouse-server chromium
)

tools/install_missing.sh setup "${PACKAGES[@]}"

PRESET="${CITYBUS_PRESET:-default}"
cmake --preset "$PRESET" -DCITYBUS_WERROR="${CITYBUS_WERROR:-OFF}" >/dev/null
cmake --build --preset "$PRESET"
