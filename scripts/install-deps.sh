#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the application need.
# Idempotent: when everything is already installed it does nothing (and asks no mirror).
# Run as root on Debian 12.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build ccache pkg-config git
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev python3
  # the toolkit and what it links
  juce-modules-source libasound2-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libpng-dev libjpeg-dev zlib1g-dev libflac-dev libvorbis-dev libogg-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
  # the board backend and platform services
  libdrm-dev libinput-dev libudev-dev libxkbcommon-dev libdbus-1-dev libexpat1-dev libunwind-dev
  # process-level tests: a private bus with a stand-in Bluetooth service, a virtual display, audio tools
  dbus dbus-daemon python3-dbusmock xvfb xauth sox
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
