#!/usr/bin/env bash
# The fault runs of the whole program on a PC: the test build's program under a private virtual
# display, with one part of the simulated unit or board broken from the start, driven page by page
# as the operator drives it. Each named fault is one run (none named: every fault of the table);
# each run's time and result are printed, and its screenshots and standard error are kept in
# build/test/tests/program_e2e_screenshots/<run>. The healthy run is part of scripts/test.sh.
#   bash scripts/e2e.sh                      every fault
#   bash scripts/e2e.sh fan_stuck clock_unreadable
#   bash scripts/e2e.sh --list               the fault names
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" test program_e2e_tests
runs="$root/build/test/tests/program_e2e_tests"
suite="Faults/ProgramFaultRun.TheBrokenPartsPageDoesNotPass"

known=$("$runs" --gtest_list_tests --gtest_filter="$suite/*" | sed -n 's/^  TheBrokenPartsPageDoesNotPass\/\([A-Za-z0-9_]*\).*/\1/p')
if [ "${1:-}" = "--list" ]; then
  printf '%s\n' $known
  exit 0
fi
faults=("$@")
if [ ${#faults[@]} -eq 0 ]; then
  read -r -a faults <<< "$(echo $known)"
fi

failed=0
summary=""
for fault in "${faults[@]}"; do
  name=${fault//-/_}
  if ! printf '%s\n' $known | grep -qx -- "$name"; then
    echo "e2e.sh: no fault \"$fault\" (bash scripts/e2e.sh --list names them)" >&2
    exit 2
  fi
  start=$(date +%s)
  if "$runs" --gtest_filter="$suite/$name"; then result=passed; else result=FAILED; failed=$((failed + 1)); fi
  summary+="$(printf '%-32s %-7s %4d s' "$name" "$result" $(( $(date +%s) - start )))"$'\n'
done
printf '\n%s' "$summary"
echo "$failed of ${#faults[@]} fault runs failed"
[ "$failed" -eq 0 ]
