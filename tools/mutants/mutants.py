#!/usr/bin/env python3
"""Applies each listed source change to a scratch copy of the tree, builds the
native tree, runs the tests that should notice, and reports per change whether
they did.

    mutants.py [--filter REGEX] [--jobs N] [--timeout SECONDS]

Rows come from tools/mutants/*.tsv, tab-separated:
    id  file  original text  replacement  ctest regex
The original text is a substring that occurs exactly once in the file; in it
and in the replacement, \\n stands for a line break (a statement the house
style breaks over two lines). Lines starting with '#' and blank lines are
ignored.

The scratch copy lives in build/mutants/src and keeps its build tree between
rows and runs, so each row costs an incremental build. A row that does not
build, does not apply, reaches no natively compiled code or selects no test is
an error like a survivor. Exit status: 0 when every selected row is killed, 1
when any row is not, and 1 with a message when the unchanged tree does not
build or its tests fail (no row could be judged)."""

import argparse
import fcntl
import glob
import os
import re
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLES = os.path.join(ROOT, "tools", "mutants", "*.tsv")
SCRATCH = os.path.join(ROOT, "build", "mutants")
SOURCE = os.path.join(SCRATCH, "src")
BUILD = os.path.join(SOURCE, "build", "native")
LOGS = os.path.join(SCRATCH, "logs")

KILLED, SURVIVED, BUILD_FAILED, NOT_APPLIED, NO_TESTS = (
    "killed", "survived", "build-failed", "not-applied", "no-tests")


class Row:
    def __init__(self, where, fields):
        self.where = where  # table:line, for messages
        self.id, self.file, self.original, self.replacement, self.tests = fields
        self.original = self.original.replace("\\n", "\n")
        self.replacement = self.replacement.replace("\\n", "\n")
        self.status = None
        self.note = ""
        self.seconds = 0.0


# Table reading ---------------------------------------------------------------

def read_tables(paths):
    """Every row of every table; malformed rows come back already judged."""
    rows, seen = [], set()
    for path in paths:
        with open(path, encoding="utf-8") as table:
            for number, line in enumerate(table, 1):
                line = line.rstrip("\r\n")
                if not line.strip() or line.startswith("#"):
                    continue
                where = "%s:%d" % (os.path.relpath(path, ROOT), number)
                fields = line.split("\t")
                if len(fields) != 5:
                    row = Row(where, [where, "", "", "", ""])
                    reject(row, "%d columns, want 5" % len(fields))
                else:
                    row = Row(where, fields)
                    if row.id in seen:
                        reject(row, "id repeats an earlier row")
                    seen.add(row.id)
                rows.append(row)
    return rows


def reject(row, why):
    row.status = NOT_APPLIED
    row.note = why


def check_row(row):
    """Judges a row not-applied when it cannot be applied to the scratch tree."""
    if row.status:
        return
    if not row.id or not row.original or not row.tests:
        return reject(row, "empty id, original text or test regex")
    target = os.path.normpath(row.file)
    if os.path.isabs(target) or target.startswith(".."):
        return reject(row, "file outside the tree")
    path = os.path.join(SOURCE, target)
    if not os.path.isfile(path):
        return reject(row, "no such file")
    with open(path, "rb") as source:
        count = occurrences(source.read(), row.original.encode("utf-8"))
    if count != 1:
        return reject(row, "original text found %d times" % count)


def occurrences(text, part):
    count, at = 0, text.find(part)
    while at >= 0:
        count += 1
        at = text.find(part, at + 1)
    return count


# Scratch tree ----------------------------------------------------------------

def tree_files():
    """The working tree's files, committed or not, without ignored ones (build/)."""
    listed = subprocess.run(["git", "ls-files", "-co", "--exclude-standard", "-z"], cwd=ROOT,
                            check=True, stdout=subprocess.PIPE).stdout.decode("utf-8")
    return sorted(f for f in listed.split("\0") if f and os.path.lexists(os.path.join(ROOT, f)))


def same_content(a, b):
    if os.path.islink(a) or os.path.islink(b):
        return os.path.islink(a) and os.path.islink(b) and os.readlink(a) == os.readlink(b)
    if not os.path.isfile(b) or os.path.getsize(a) != os.path.getsize(b):
        return False
    with open(a, "rb") as x, open(b, "rb") as y:
        return x.read() == y.read()


def sync_scratch():
    """Makes the scratch sources equal to the working tree. Only changed files
    are written, with a fresh time, so the build redoes exactly what changed
    (a row left behind by an interrupted run is undone here too)."""
    wanted = tree_files()
    for name in wanted:
        source, copy = os.path.join(ROOT, name), os.path.join(SOURCE, name)
        if same_content(source, copy):
            continue
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        if os.path.lexists(copy):
            os.remove(copy)
        if os.path.islink(source):
            os.symlink(os.readlink(source), copy)
        else:
            shutil.copyfile(source, copy)
            shutil.copymode(source, copy)
    keep = set(wanted)
    for directory, subdirs, files in os.walk(SOURCE):
        if directory == SOURCE and "build" in subdirs:
            subdirs.remove("build")
        for name in files:
            path = os.path.join(directory, name)
            if os.path.relpath(path, SOURCE) not in keep:
                os.remove(path)


def write_fresh(path, data):
    # A fresh modification time, newer than any object built from the old text.
    with open(path, "wb") as out:
        out.write(data)


# Build and tests -------------------------------------------------------------

def run_logged(command, log, cwd, timeout=None):
    log.write("\n$ %s\n" % " ".join(command))
    log.flush()
    try:
        return subprocess.run(command, cwd=cwd, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                              timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        log.write("\n(timed out after %d s)\n" % timeout)
        return -1


def build(jobs, log):
    if not os.path.isfile(os.path.join(BUILD, "build.ninja")):
        if run_logged(["cmake", "--preset", "native"], log, SOURCE) != 0:
            return False
    return run_logged(["cmake", "--build", BUILD, "-j", str(jobs)], log, SOURCE) == 0


COMPILED = (".c", ".cc", ".cpp", ".h", ".hpp")


def compiled_files():
    """Every source and header some object of the native tree was built from
    (Windows-only code is not among them: no native test can notice a change there)."""
    listed = subprocess.run(["ninja", "-C", BUILD, "-t", "deps"], stdout=subprocess.PIPE,
                            stdin=subprocess.DEVNULL).stdout.decode("utf-8", "replace")
    prefix = SOURCE + os.sep
    return {os.path.relpath(line.strip(), SOURCE) for line in listed.splitlines()
            if line.startswith(" ") and line.strip().startswith(prefix)}


def tests_matching(regex):
    """Names of the native tests that a ctest regex selects (none when it does not compile)."""
    listed = subprocess.run(["ctest", "--test-dir", BUILD, "-N", "-R", regex], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL).stdout.decode("utf-8", "replace")
    return re.findall(r"^\s*Test\s+#\d+: (\S+)$", listed, re.M)


def exactly(names):
    # One group only: ctest's regular expressions allow few parentheses.
    return "^(" + "|".join(re.sub(r"([^A-Za-z0-9_])", r"\\\1", n) for n in sorted(names)) + ")$"


def run_tests(regex, jobs, timeout, log, stop_on_failure):
    """Names of the failed tests (empty when every test passed)."""
    command = ["ctest", "--test-dir", BUILD, "-R", regex, "-j", str(jobs), "--timeout", str(timeout),
               "--output-on-failure"]
    if stop_on_failure:
        command.append("--stop-on-failure")
    start = log.tell()
    code = run_logged(command, log, SOURCE)
    log.flush()
    with open(log.name, encoding="utf-8", errors="replace") as written:
        written.seek(start)
        output = written.read()
    failed = re.findall(r"^\s*\d+ - (\S+) \(", output.split("The following tests FAILED:")[-1], re.M)
    if code != 0 and not failed:
        failed = ["ctest exit %d" % code]
    if code == 0 and "No tests were found" in output:
        failed = ["no test ran"]  # ctest answers 0 then, even for a regex it cannot compile
    return failed if code != 0 or failed else []


# Rows ------------------------------------------------------------------------

def log_path(name):
    return os.path.join(LOGS, re.sub(r"[^A-Za-z0-9_.-]", "_", name) + ".log")


def judge(row, jobs, timeout):
    path = os.path.join(SOURCE, os.path.normpath(row.file))
    with open(path, "rb") as source:
        original = source.read()
    mutated = original.replace(row.original.encode("utf-8"), row.replacement.encode("utf-8"), 1)
    with open(log_path(row.id), "w", encoding="utf-8") as log:
        try:
            write_fresh(path, mutated)
            if not build(jobs, log):
                row.status, row.note = BUILD_FAILED, "see " + os.path.relpath(log.name, ROOT)
                return
            failed = run_tests(row.tests, jobs, timeout, log, stop_on_failure=True)
        finally:
            write_fresh(path, original)
    if failed:
        row.status, row.note = KILLED, "by " + ", ".join(failed[:3]) + (" ..." if len(failed) > 3 else "")
    else:
        row.status, row.note = SURVIVED, "tests: " + row.tests


def print_row(row, width):
    print("%-*s  %-12s  %6.1fs  %s" % (width, row.id, row.status, row.seconds, row.note), flush=True)


def hold_scratch():
    """One run at a time per scratch tree; the lock goes with the process."""
    os.makedirs(LOGS, exist_ok=True)
    lock = open(os.path.join(SCRATCH, "lock"), "w")
    try:
        fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
    except BlockingIOError:
        sys.exit("mutants: another run uses %s" % os.path.relpath(SCRATCH, ROOT))
    return lock


def judge_rows_against_build(rows):
    """Rejects rows the native tree cannot judge; answers the tests the rest need."""
    compiled = compiled_files()
    needed = set()
    for row in rows:
        target = os.path.normpath(row.file)
        if not row.status and target.endswith(COMPILED) and target not in compiled:
            reject(row, "not compiled in the native tree")
        if row.status:
            continue
        names = tests_matching(row.tests)
        if not names:
            row.status, row.note = NO_TESTS, "no test matches (or ctest cannot read) " + row.tests
        needed.update(names)
    return needed


def prepare_baseline(rows, args):
    """Builds the unchanged tree and runs the rows' tests on it: they must pass,
    or every row would look killed. Answers the seconds of the tests."""
    with open(os.path.join(LOGS, "baseline.log"), "w", encoding="utf-8") as log:
        if not build(args.jobs, log):
            sys.exit("mutants: the unchanged tree does not build, see %s" % os.path.relpath(log.name, ROOT))
        needed = judge_rows_against_build(rows)
        if not needed:
            return 0.0
        start = time.monotonic()
        failed = run_tests(exactly(needed), args.jobs, args.timeout, log, stop_on_failure=False)
        if failed:
            sys.exit("mutants: tests fail on the unchanged tree: %s (see %s)"
                     % (", ".join(failed), os.path.relpath(log.name, ROOT)))
        return time.monotonic() - start


def print_summary(rows, first_build, baseline_seconds, total):
    counts = {}
    for row in rows:
        counts[row.status] = counts.get(row.status, 0) + 1
    judged = [r.seconds for r in rows if r.seconds > 0]
    print("\n%d rows: %s" % (len(rows), ", ".join("%d %s" % (n, s) for s, n in sorted(counts.items()))))
    print("first build %.0f s, baseline tests %.1f s, rows %.0f s (%.1f s a row), total %.0f s"
          % (first_build, baseline_seconds, sum(judged), sum(judged) / len(judged) if judged else 0.0, total))
    return counts.get(KILLED, 0) == len(rows)


def main():
    options = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    options.add_argument("--filter", default="", help="regex on row ids")
    options.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    options.add_argument("--timeout", type=int, default=300, help="seconds for one test without its own")
    args = options.parse_args()
    lock = hold_scratch()

    filtered = re.compile(args.filter)
    rows = [r for r in read_tables(sorted(glob.glob(TABLES))) if filtered.search(r.id)]
    if not rows:
        sys.exit("mutants: no rows selected")
    started = time.monotonic()
    sync_scratch()
    for row in rows:
        check_row(row)
    baseline_seconds = prepare_baseline(rows, args)
    first_build = time.monotonic() - started - baseline_seconds

    width = max(len("id"), *(len(r.id) for r in rows))
    print("%-*s  %-12s  %7s  %s" % (width, "id", "result", "time", "note"), flush=True)
    for row in rows:
        if not row.status:
            row_start = time.monotonic()
            judge(row, args.jobs, args.timeout)
            row.seconds = time.monotonic() - row_start
        print_row(row, width)
    all_killed = print_summary(rows, first_build, baseline_seconds, time.monotonic() - started)
    lock.close()
    sys.exit(0 if all_killed else 1)


if __name__ == "__main__":
    main()
