#!/usr/bin/env python3
"""Runs the validation battery on every Linux VST 2.4 plugin installed from
Debian's packages and compares each verdict with tools/validate/corpus.table.

A verdict is the list of tests that failed (or were flaky), or PASS. A row
lists the tests that must fail; one marked with "?" (a race that one run hits
and the next may not) may fail too. Every plugin found must have a row, every
row a plugin; a verdict outside its row is reported with the failing lines,
and the run then exits 1.

  corpus.py --validator PATH [--level N] [--jobs N] [--only REGEX] [--write-table]
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TABLE = os.path.join(ROOT, "tools", "validate", "corpus.table")
FOLDERS = ["/usr/lib/vst", "/usr/lib/lxvst"]
ENTRY_NAMES = {"VSTPluginMain", "main", "main_plugin"}
RESULT = re.compile(r"^(PASS|WARN|FAIL|FLAKY|SKIP)  (\S+)(.*)$")
SUMMARY = re.compile(r"^validate: \d+ passed, \d+ failed, \d+ skipped$")


def installed_plugins():
    """Every shared object below the plugin folders that exports an entry point."""
    found = []
    for folder in FOLDERS:
        for base, _, files in os.walk(folder):
            for name in files:
                if not name.endswith(".so"):
                    continue
                path = os.path.join(base, name)
                symbols = subprocess.run(["nm", "-D", "--defined-only", path], capture_output=True, text=True).stdout
                if any(line.split()[-1] in ENTRY_NAMES for line in symbols.splitlines() if line.split()):
                    found.append(path)
    return sorted(found)


def read_table():
    """path -> (verdict, why); verdict is "PASS" or a comma list of tests, "?" after the optional ones."""
    rows = {}
    with open(TABLE, encoding="utf-8") as table:
        for number, line in enumerate(table, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            parts = line.split("\t")
            if len(parts) != 3:
                sys.exit(f"{TABLE}:{number}: want three tab-separated columns: path, verdict, why")
            path, verdict, why = parts
            rows[path] = (verdict, why)
    return rows


def agrees(verdict, expected):
    """The failed tests are all the required ones and no others than the optional ones."""
    failed = set() if verdict == "PASS" else set(verdict.split(","))
    listed = [] if expected == "PASS" else expected.split(",")
    required = {name for name in listed if not name.endswith("?")}
    optional = {name[:-1] for name in listed if name.endswith("?")}
    return required <= failed <= required | optional


def validate(validator, level, timeout, path, logs):
    """Runs the battery; answers (verdict, failing lines)."""
    log = os.path.join(logs, path.strip("/").replace("/", "_") + ".log")
    try:
        run = subprocess.run([validator, "--level", str(level), "--timeout", str(timeout), path],
                             capture_output=True, timeout=timeout * 4, stdin=subprocess.DEVNULL)
        output = run.stdout.decode("utf-8", "replace")
        errors = run.stderr.decode("utf-8", "replace")
    except subprocess.TimeoutExpired as expired:
        output = (expired.stdout or b"").decode("utf-8", "replace")
        errors = "the whole run took too long"
    with open(log, "w", encoding="utf-8") as out:
        out.write(output + "\n--- stderr ---\n" + errors)
    failed, lines, complete = [], [], False
    for line in output.splitlines():
        if SUMMARY.match(line):
            complete = True
        match = RESULT.match(line)
        if match and match.group(1) in ("FAIL", "FLAKY"):
            failed.append(match.group(2))
            lines.append(line)
    if not complete:
        return "INCOMPLETE", lines + [f"(no summary line; see {log})"]
    return (",".join(sorted(set(failed))) if failed else "PASS"), lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--validator", required=True)
    parser.add_argument("--level", type=int, default=4)
    parser.add_argument("--timeout", type=int, default=600, help="seconds one test may take (editors of big plugins are slow under load)")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--only", default="", help="regex on plugin paths")
    parser.add_argument("--write-table", action="store_true",
                        help="print the verdicts as table rows (keeping known reasons) instead of comparing")
    args = parser.parse_args()

    rows = read_table()
    plugins = [p for p in installed_plugins() if re.search(args.only, p)]
    logs = os.path.join(ROOT, "build", "corpus")
    os.makedirs(logs, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = {p: pool.submit(validate, args.validator, args.level, args.timeout, p, logs) for p in plugins}
        results = {p: f.result() for p, f in futures.items()}

    if args.write_table:
        for path in plugins:
            verdict, _ = results[path]
            why = rows.get(path, ("", "WHY?"))[1]
            print(f"{path}\t{verdict}\t{why}")
        return 0

    disagreements = 0
    for path in plugins:
        verdict, lines = results[path]
        if path not in rows:
            disagreements += 1
            print(f"NEW      {path}: {verdict} (no row in the table)")
            for line in lines:
                print(f"           {line}")
            continue
        expected, why = rows[path]
        if agrees(verdict, expected):
            print(f"agrees   {path}: {verdict}")
            continue
        disagreements += 1
        print(f"CHANGED  {path}: {verdict}, the table says {expected} ({why})")
        for line in lines:
            print(f"           {line}")
    if not args.only:
        for path in sorted(set(rows) - set(plugins)):
            disagreements += 1
            print(f"MISSING  {path}: in the table, not installed")
    agreed = sum(1 for p in plugins if p in rows and agrees(results[p][0], rows[p][0]))
    print(f"corpus: {agreed} of {len(plugins)} verdicts agree with the table, {disagreements} disagreements")
    return 1 if disagreements else 0


if __name__ == "__main__":
    sys.exit(main())
