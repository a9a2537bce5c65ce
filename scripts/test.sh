#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every
# test, then the board build's backend tests, then the board build for the board's 32-bit ARM
# with the part of its tests that CI runs under emulation (scripts/test-board-armhf.sh runs the
# rest). Installs what is missing first (needs root then). QZ_ARMHF=0 leaves the ARM build out.
# Extra arguments go to ctest (for example -R Assertion).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
armhf=${QZ_ARMHF:-1}
if [ "$armhf" = 1 ]; then
  bash "$root/scripts/install-deps.sh" --armhf
else
  bash "$root/scripts/install-deps.sh"
fi
bash "$root/scripts/build.sh" test

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}"
jobs=$(nproc)
status=0
(cd "$root/build/test" && ctest --output-on-failure --no-tests=error -j "$jobs" "$@") || status=$?

# The board build (the toolkit on our DRM/libinput backend) and its tests, against stand-ins.
bash "$root/scripts/build.sh" board toolkit_backend_tests
(cd "$root/build/board" && ctest --output-on-failure --no-tests=error -j "$jobs" -R '^Board') || status=$?

# The board build for 32-bit ARM, cross-compiled; its tests under qemu-user.
if [ "$armhf" = 1 ]; then
  bash "$root/scripts/test-board-armhf.sh" --ci || status=$?
fi
exit $status
