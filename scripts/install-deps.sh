#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the application need.
# Idempotent: when everything is already installed it does nothing (and asks no mirror).
# Run as root on Debian 12.
#   install-deps.sh           what the PC builds need
#   install-deps.sh --armhf   also the cross build for the board's 32-bit ARM (the cross compiler,
#                             qemu-user and the armhf libraries through multiarch); QZ_ARMHF=1 asks
#                             for the same
#   install-deps.sh --fuzz    the fuzz build: nothing more (the test build's clang and its runtime
#                             libraries hold libFuzzer)
set -euo pipefail

armhf=${QZ_ARMHF:-0}
for arg in "$@"; do
  case "$arg" in
    --armhf) armhf=1 ;;
    --fuzz) ;; # nothing more to install (above)
    *) echo "install-deps: unknown argument '$arg' (--armhf, --fuzz)" >&2; exit 2 ;;
  esac
done

packages=(
  # build (GCC: release, ThreadSanitizer; clang with its sanitizer runtimes: test and board builds)
  build-essential cmake ninja-build ccache pkg-config git lld clang libclang-rt-14-dev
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
  # the real-window test of the application frame: sends pointer and keys, takes screenshots
  xdotool imagemagick
  # the jog-wheel display pictures are checked with pngcheck
  pngcheck
)

# The board build for armhf: what it compiles and links, the test frameworks, and the emulator its
# tests run under.
armhf_packages=(
  g++-arm-linux-gnueabihf qemu-user
  libc6:armhf libstdc++6:armhf libgtest-dev:armhf libgmock-dev:armhf libbenchmark-dev:armhf
  libasound2-dev:armhf libfreetype-dev:armhf libpng-dev:armhf libjpeg-dev:armhf zlib1g-dev:armhf
  libflac-dev:armhf libvorbis-dev:armhf libogg-dev:armhf
  libdrm-dev:armhf libinput-dev:armhf libudev-dev:armhf libxkbcommon-dev:armhf
  libdbus-1-dev:armhf libexpat1-dev:armhf libunwind-dev:armhf
)
if [ "$armhf" = 1 ]; then
  packages+=("${armhf_packages[@]}")
fi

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
if [ "$armhf" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx armhf; then
  dpkg --add-architecture armhf
fi
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
