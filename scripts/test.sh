#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every
# test, then the board build's backend tests. Installs what is missing first (needs root then).
# Extra arguments go to ctest (for example -R Assertion).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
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
exit $status
