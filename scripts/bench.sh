#!/usr/bin/env bash
# Builds the release configuration and runs every benchmark (or those given by name).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" release all benchmarks
for exe in "$root"/build/release/bench/*_bench; do
  [ -x "$exe" ] || continue
  if [ $# -gt 0 ]; then
    case " $* " in *" $(basename "$exe") "*) ;; *) continue ;; esac
  fi
  echo "== $(basename "$exe")"
  "$exe"
done
