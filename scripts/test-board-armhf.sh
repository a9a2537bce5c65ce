#!/usr/bin/env bash
# Builds the board build for the board's 32-bit ARM (build/board-armhf, cross-compiled) and runs
# its tests under qemu-user, every test case in a process of its own. Processes the tests start
# (dbus-daemon, python3-dbusmock, the stand-in board tools) run natively.
#   scripts/test-board-armhf.sh          every test
#   scripts/test-board-armhf.sh --ci     the part CI runs (scripts/test.sh), building only what it runs
#   scripts/test-board-armhf.sh --rest   the part CI leaves out
# Further arguments go to ctest (for example -R Variant). Installs what is missing first (needs
# root then). The file checks compare with the PC test build's portable_files, built here when
# missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# CI runs the framework, notification, platform and board-backend suites and the file checks
# under emulation; the rest (the screen framework's suites among them, which hold no code that
# differs on the board) would not fit its time.
ci_labels='^(foundation_tests|notification_tests|application_tests|midiaudio_tests|panel_platform_tests|toolkit_backend_tests|portability)$'
# The targets those tests run (the file checks' label is portability, its program portable_files).
ci_targets=(foundation_tests notification_tests application_tests midiaudio_tests panel_platform_tests
  toolkit_backend_tests portable_files)

# Test cases that cannot run under qemu-user, for a reason of the emulator and not of the code
# (a GoogleTest negative filter, Suite.Case:Suite.Case; the test runner leaves them out):
# - CommandLauncher.RealArgvPassesArgumentsWithoutAShell: it expects posix_spawn to report a
#   program that cannot be started. The C library learns that from the child of a shared-memory
#   vfork, which the emulator runs as a plain fork, so the failure never reaches the parent.
# - CrashHandlerTest.AFaultOnAnotherThreadIsReportedAndEndsTheProcessBySIGSEGV,
#   CrashHandlerTest.AnAbortAndABrokenPipeAreReportedAndEndTheProcessByTheirSignal and
#   CrashHandlerTest.AFrameIsNamedByItsCallAndTheInterruptedFrameByItsInstruction: the emulator
#   builds its own signal frames and return code, which the unwinder does not recognise, so the
#   walk from the handler never reaches the frame that faulted (it runs off into invalid frames).
export QZ_TEST_LEAVE_OUT='CommandLauncher.RealArgvPassesArgumentsWithoutAShell:CrashHandlerTest.AFaultOnAnotherThreadIsReportedAndEndsTheProcessBySIGSEGV:CrashHandlerTest.AnAbortAndABrokenPipeAreReportedAndEndTheProcessByTheirSignal:CrashHandlerTest.AFrameIsNamedByItsCallAndTheInterruptedFrameByItsInstruction'

selection=()
targets=()
case "${1:-}" in
  --ci)   selection=(-L "$ci_labels"); targets=("${ci_targets[@]}"); shift ;;
  --rest) selection=(-LE "$ci_labels"); shift ;;
esac

bash "$root/scripts/install-deps.sh" --armhf
# CI cross-compiles only what its tests run: those suites, the toolkit and the libraries they
# link. The screen libraries and the program, whose ARM tests run in --rest only, and the other
# suites are built by the other parts, which build every ARM target.
bash "$root/scripts/build.sh" board-armhf "${targets[@]}"
if [ ! -x "$root/build/test/tests/portability/portable_files" ]; then
  bash "$root/scripts/build.sh" test portable_files
fi

cd "$root/build/board-armhf"
ctest --output-on-failure --no-tests=error -j "$(nproc)" "${selection[@]}" "$@"
