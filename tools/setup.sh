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

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q "${missing[@]}"
fi

PRESET="${CITYBUS_PRESET:-default}"
cmake --preset "$PRESET" -DCITYBUS_WERROR="${CITYBUS_WERROR:-OFF}" >/dev/null
cmake --build --preset "$PRESET"
