#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every
# test, then the board build's backend tests, then the board build for the board's 32-bit ARM
# (the part of its tests that CI runs under emulation, and only what they need built; scripts/
# test-board-armhf.sh --rest builds every ARM target and runs the rest). Installs what is missing first (needs root then).
# QZ_ARMHF=0 leaves the ARM build out. Extra arguments go to ctest (for example -R Assertion).
# Ends with one summary line over all three runs in CTest's words, and exits non-zero when any
# build or test failed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
armhf=${QZ_ARMHF:-1}
if [ "$armhf" = 1 ]; then
  bash "$root/scripts/install-deps.sh" --armhf
else
  bash "$root/scripts/install-deps.sh"
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# phase <name> <command...>: runs one part, its output also kept for the closing summary.
status=0
failed_parts=()
phase() {
  local name=$1
  shift
  echo "== $name ($(date +%T))"
  set +e
  "$@" 2>&1 | tee -a "$log"
  local rc=${PIPESTATUS[0]}
  set -e
  if [ "$rc" != 0 ]; then
    status=$rc
    failed_parts+=("$name: exit code $rc")
  fi
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp}"
jobs=$(nproc)

echo "== x86 build ($(date +%T))"
bash "$root/scripts/build.sh" test
phase "x86 tests" bash -c 'cd "$0/build/test" && exec ctest --output-on-failure --no-tests=error -j "$1" "${@:2}"' \
  "$root" "$jobs" "$@"

# The board build (the toolkit on our DRM/libinput backend) and its tests, against stand-ins. The
# toolkit modules it does not patch are the test build's objects (same compiler and flags).
echo "== board build ($(date +%T))"
QZ_CMAKE_ARGS="-DQZ_TOOLKIT_OBJECTS_FROM=$root/build/test" \
  bash "$root/scripts/build.sh" board toolkit_backend_tests
phase "board tests" bash -c 'cd "$0/build/board" && exec ctest --output-on-failure --no-tests=error -j "$1" -L "^toolkit_backend_tests$"' \
  "$root" "$jobs"

# The board build for 32-bit ARM, cross-compiled; its tests under qemu-user.
if [ "$armhf" = 1 ]; then
  phase "ARM build and tests" bash "$root/scripts/test-board-armhf.sh" --ci
fi

# One closing line over the three runs, in CTest's words, with the failed parts and tests above it.
echo "== summary ($(date +%T))"
for part in "${failed_parts[@]}"; do
  echo "Failed: $part"
done
awk '
  /^The following tests FAILED:/ { listing = 1; next }
  listing && /^[ \t]+[0-9]+ - / { failed_list = failed_list $0 "\n"; next }
  { listing = 0 }
  /tests passed, [0-9]+ tests? failed out of [0-9]+/ {
    for (i = 1; i <= NF; i++) {
      if ($i == "failed" && $(i + 1) == "out") { failed += $(i - 2); total += $(i + 3) }
    }
  }
  END {
    if (failed_list != "") printf "The following tests FAILED:\n%s", failed_list
    passed = total - failed
    pct = total ? int(100 * passed / total) : 0
    printf "%d%% tests passed, %d tests failed out of %d\n", pct, failed, total
  }' "$log"
exit $status
