#!/usr/bin/env python3
"""Runs the cases of one GoogleTest test suite (fixture) in as few processes as it can.

    run_test_batch.py --case-timeout SECONDS --filter 'Fixture.*' -- [emulator...] executable

CTest registers one test per fixture with this runner (cmake/QZTargets.cmake): starting one
sanitizer process per case cost more than most cases themselves, and under the ARM emulator far
more. Every case still runs, and a failing case still names itself and does not hide the others:
- a case that fails its checks is reported by GoogleTest and the process goes on with the next;
- a case that ends the process (a sanitizer report, a signal, an abort) or runs past the case
  timeout is named as failed here, and the cases after it run in a new process;
- a process that fails after all its cases passed (a leak found at exit, a fault in a static
  destructor) has its cases run again one process each, so that the case responsible is named.
No failing case is run again: a failure counts the first time. Suites whose cases need a process
each (they leave process-wide state behind) are run with --each: one process per case.
Exits 0 when every case passed, 1 otherwise.
"""

import argparse
import os
import re
import select
import signal
import subprocess
import sys
import time

RUN = re.compile(r"^\[ RUN      \] (\S+)")
END = re.compile(r"^\[ +(OK|FAILED|SKIPPED) +\] ([^\s,]+)")


class Outcome:
    def __init__(self):
        self.passed = []      # cases that passed or were skipped, in order
        self.failed = {}      # case -> reason
        self.started = []     # cases started in the last process, in order


def run_once(command, gtest_filter, case_timeout, outcome):
    """Runs one process over the filter; returns (exit code, case cut off or None, timed out)."""
    outcome.started = []
    proc = subprocess.Popen(command + ["--gtest_filter=" + gtest_filter],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            start_new_session=True)
    current = None
    current_since = 0.0
    timed_out = None
    pending = b""
    out = sys.stdout.buffer
    while True:
        wait = None
        if current is not None:
            wait = max(0.0, current_since + case_timeout - time.monotonic())
        ready, _, _ = select.select([proc.stdout], [], [], wait)
        if not ready:
            timed_out = current
            out.write(("\nrun_test_batch: %s still running after %d s: stopped\n"
                       % (current, case_timeout)).encode())
            os.killpg(proc.pid, signal.SIGKILL)
            break
        chunk = os.read(proc.stdout.fileno(), 65536)
        if not chunk:
            break
        out.write(chunk)
        out.flush()
        pending += chunk
        *lines, pending = pending.split(b"\n")
        for raw in lines:
            line = raw.decode("utf-8", "replace")
            m = RUN.match(line)
            if m:
                current = m.group(1)
                current_since = time.monotonic()
                outcome.started.append(current)
                continue
            m = END.match(line)
            if m and m.group(2) == current:
                if m.group(1) == "FAILED":
                    outcome.failed[current] = "failed"
                else:
                    outcome.passed.append(current)
                current = None
    proc.stdout.close()
    code = proc.wait()
    if timed_out is not None:
        return code, timed_out, True
    return code, current, False


def list_cases(command, gtest_filter, left_out):
    """The full names of the cases the filter selects, in GoogleTest's order."""
    if left_out:
        gtest_filter += "-" + left_out
    listing = subprocess.run(command + ["--gtest_list_tests", "--gtest_filter=" + gtest_filter],
                             stdout=subprocess.PIPE, check=True).stdout.decode("utf-8", "replace")
    cases = []
    suite = None
    for line in listing.splitlines():
        m = re.match(r"^([^ #]+)\.( +#.*)?$", line)
        if m:
            suite = m.group(1)
            continue
        m = re.match(r"^  ([^ ]+)", line)
        if m and suite is not None and not m.group(1).startswith("DISABLED_"):
            cases.append(suite + "." + m.group(1))
    return cases


def describe(code):
    if code < 0:
        try:
            return "killed by " + signal.Signals(-code).name
        except ValueError:
            return "killed by signal %d" % -code
    return "exit code %d" % code


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--case-timeout", type=float, required=True)
    parser.add_argument("--filter", required=True)
    parser.add_argument("--each", action="store_true",
                        help="one process per case (for suites whose cases need a fresh process)")
    parser.add_argument("command", nargs="+")
    args = parser.parse_args()
    # Cases left out where they cannot run, as a GoogleTest negative filter (Case.A:Case.B).
    left_out = os.environ.get("QZ_TEST_LEAVE_OUT", "")

    outcome = Outcome()
    if args.each:
        for case in list_cases(args.command, args.filter, left_out):
            single = Outcome()
            code, cut_off, timed_out = run_once(args.command, case, args.case_timeout, single)
            if code == 0:
                outcome.passed.append(case)
            elif timed_out:
                outcome.failed[case] = "no result within %d s" % args.case_timeout
            else:
                outcome.failed[case] = "failed (%s)" % describe(code)
    while not args.each:
        done = outcome.passed + list(outcome.failed)
        negative = ":".join(filter(None, done + [left_out]))
        gtest_filter = args.filter + ("-" + negative if negative else "")
        code, cut_off, timed_out = run_once(args.command, gtest_filter, args.case_timeout, outcome)
        if cut_off is not None:
            outcome.failed[cut_off] = ("no result within %d s" % args.case_timeout if timed_out
                                       else "ended the process (%s)" % describe(code))
            print("\nrun_test_batch: %s %s; the cases after it go on in a new process"
                  % (cut_off, outcome.failed[cut_off]), flush=True)
            continue
        if code != 0 and not any(c in outcome.failed for c in outcome.started):
            # The process failed after its cases: find the case it belongs to, one at a time.
            print("\nrun_test_batch: the process ended with %s outside its cases; "
                  "running them again one process each" % describe(code), flush=True)
            blamed = False
            for case in list(outcome.started):
                single = Outcome()
                alone, _, _ = run_once(args.command, case, args.case_timeout, single)
                if alone != 0:
                    outcome.failed[case] = "fails alone (%s)" % describe(alone)
                    if case in outcome.passed:
                        outcome.passed.remove(case)
                    blamed = True
            if not blamed:
                outcome.failed["(" + args.filter + " as one process)"] = describe(code)
        break

    total = len(outcome.passed) + len(outcome.failed)
    if outcome.failed:
        print("\nrun_test_batch: %d of %d cases failed:" % (len(outcome.failed), total))
        for case, reason in outcome.failed.items():
            print("  FAILED %s: %s" % (case, reason))
        return 1
    if total == 0:
        print("run_test_batch: no case of %s ran (disabled or left out)" % args.filter)
    return 0


if __name__ == "__main__":
    sys.exit(main())
