#!/usr/bin/env bash
# Configures and builds one configuration into build/<name>.
#   scripts/build.sh test      ASan + UBSan (what the tests run), with clang
#   scripts/build.sh release   optimised (the application; add the target "benchmarks" for those)
#   scripts/build.sh tsan      ThreadSanitizer
#   scripts/build.sh board     the board build (toolkit with our DRM/libinput backend), Test config,
#                              with clang
#   scripts/build.sh board-release   the board build, optimised (its benchmarks)
#   scripts/build.sh board-tsan      the board build with ThreadSanitizer (its audio and event threads)
#   scripts/build.sh board-armhf     the board build for the board's 32-bit ARM, optimised with
#                                    assertions (cross compiler; its tests run under qemu-user)
#   scripts/build.sh fuzz      the libFuzzer targets with clang (ASan + UBSan; fuzz/), nothing else
# Extra arguments go to the build tool (for example a target name).
# Compilers: the test and board builds use clang (it compiles the sanitized test build in about
# half of GCC's time); the release, ThreadSanitizer and ARM builds use GCC.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:-test}
shift || true

case "$kind" in
  test)    args=(-DCMAKE_BUILD_TYPE=Test -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++) ;;
  release) args=(-DCMAKE_BUILD_TYPE=Release) ;;
  tsan)    args=(-DCMAKE_BUILD_TYPE=Debug -DQZ_TSAN=ON) ;;
  board)   args=(-DCMAKE_BUILD_TYPE=Test -DQZ_BOARD_BUILD=ON -DCMAKE_C_COMPILER=clang
                 -DCMAKE_CXX_COMPILER=clang++) ;;
  board-release) args=(-DCMAKE_BUILD_TYPE=Release -DQZ_BOARD_BUILD=ON) ;;
  board-tsan) args=(-DCMAKE_BUILD_TYPE=Debug -DQZ_TSAN=ON -DQZ_BOARD_BUILD=ON) ;;
  board-armhf) args=(-DCMAKE_BUILD_TYPE=Release -DQZ_BOARD_BUILD=ON
                     -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-armhf.cmake") ;;
  fuzz)    bash "$root/scripts/install-deps.sh"
           args=(-DCMAKE_BUILD_TYPE=Test -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                 -DQZ_BUILD_FUZZERS=ON -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCHMARKS=OFF) ;;
  *) echo "build.sh: unknown configuration '$kind' (test, release, tsan, board, board-release, board-tsan, board-armhf, fuzz)" >&2; exit 2 ;;
esac

# ccache keys on paths relative to the checkout, so clones and worktrees share one cache.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
# Test suites use precompiled headers; ccache caches them and the files using them only when
# told that the headers' macros and time macros may be ignored in its hash. With clang, the files
# using a header read the .pch that was written moments before: ccache must not refuse it as an
# include file changed during the build (its time stamps; its contents are still hashed).
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros,include_file_mtime,include_file_ctime"

# QZ_CMAKE_ARGS: further cache settings for a new build folder (the test command hands the board
# build the test build's toolkit objects this way).
read -r -a extra <<< "${QZ_CMAKE_ARGS:-}"
build="$root/build/$kind"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja "${args[@]}" "${extra[@]}"
else
  # A build folder configured with another compiler (made before the test build moved to clang)
  # is configured again from scratch: cmake cannot change the compiler of a configured folder.
  for a in "${args[@]}"; do
    case "$a" in
      -DCMAKE_CXX_COMPILER=*)
        want=$(command -v "${a#*=}" || true)
        have=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
        if [ -n "$want" ] && [ "$have" != "$want" ]; then
          echo "build.sh: $build was configured with '${have:-another compiler}'; configuring it again with $want"
          cmake --fresh -S "$root" -B "$build" -G Ninja "${args[@]}" "${extra[@]}"
        fi ;;
    esac
  done
fi
cmake --build "$build" -- "$@"
