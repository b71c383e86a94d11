#!/usr/bin/env bash
# Installs the Debian packages a fresh Debian 12 machine lacks, then configures and
# builds the `release` preset. Quick and quiet when everything is already there.
#   QS_SETUP_NO_BUILD=1  install only
#   QS_PRESET=NAME       build another preset (default: release)
#   QS_TARGETS="A B"     build only these targets (default: everything the preset builds)
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libsdl2-dev libglew-dev libgl-dev libimgui-dev libstb-dev libenet-dev libsqlite3-dev
  libspdlog-dev libfmt-dev libpugixml-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev ca-certificates libglm-dev
  libzstd-dev libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev libopenal-dev
  xvfb xauth mesa-utils libgl1-mesa-dri libegl1 libegl-mesa0 libglx-mesa0 python3 iproute2
  nftables vde-switch vde-wirefilter clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install packages" >&2; exit 1; }
    SUDO=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "${QS_SETUP_NO_BUILD:-0}" = 1 ] && exit 0

preset="${QS_PRESET:-release}"
cmake --preset "$preset" >/dev/null
targets=()
for t in ${QS_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build --preset "$preset" "${targets[@]}"
