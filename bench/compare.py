#!/usr/bin/env python3
"""Compares brevlix with the floor program on the workloads under ROOT.

  compare.py BREVLIX FLOOR ROOT

Each program is run in the workload's directory, its list written to a
file, with no arguments or with the one that the workload's file SPEC
holds. First every workload's outputs are compared (standard
output, standard error, exit status); then each timed workload is run in
pairs, the two programs taking turns to go first, and the table gives the
median time of each, the median of the paired ratios, the time per directory
entry, the peak resident memory (/usr/bin/time -f %M), and the system calls
per guide (strace -f -c, every thread, less those of the empty directory). The environment
variable NAMES gives the two programs' names in the table ("brevlix floor"
unless set).
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

CHECK_ONLY = {"mixed"}
SPEC_FILE = "SPEC"
# Each workload is timed for about this long, in at least MIN_PAIRS pairs.
SECONDS_PER_WORKLOAD = 6.0
MIN_PAIRS = 11
NAMES = os.environ.get("NAMES", "brevlix floor").split()
MAX_PAIRS = 501
WARMUP_RUNS = 2
RSS_RUNS = 5
# The system calls that a guide or an entry can cost.
COUNTED_CALLS = ("openat", "read", "pread64", "close", "fstat",
                 "newfstatat", "getdents64", "write")


def workloads(root):
    names = [n for n in os.listdir(root)
             if os.path.isdir(os.path.join(root, n))]
    names.sort(key=lambda n: (entry_count(root, n), n))
    return [n for n in names if n not in CHECK_ONLY], names


def arguments(directory):
    """The workload's arguments: none, or the specification in SPEC."""
    spec = os.path.join(directory, SPEC_FILE)
    if not os.path.isfile(spec):
        return []
    with open(spec) as f:
        return [f.read()]


def entry_count(root, name):
    """Entries in the directory searched."""
    directory = os.path.join(root, name)
    args = arguments(directory)
    if args:
        directory = os.path.join(directory, os.path.dirname(args[0]))
    return len(os.listdir(directory))


def guide_count(status_text):
    match = re.search(rb"(\d+) NG database files found", status_text)
    return int(match.group(1)) if match else 0


def capture(program, directory):
    result = subprocess.run([program] + arguments(directory), cwd=directory,
                            stdin=subprocess.DEVNULL, capture_output=True)
    return result.stdout, result.stderr, result.returncode


def check_identical(programs, root, names):
    ok = True
    for name in names:
        directory = os.path.join(root, name)
        brevlix, floor = (capture(p, directory) for p in programs)
        for stream, a, b in zip(("standard output", "standard error",
                                 "exit status"), brevlix, floor):
            if a != b:
                print("DIFFERENT on %s: %s" % (name, stream))
                ok = False
    return ok


def timed_run(program, output, args):
    """Wall-clock seconds of one run, its standard output in `output`."""
    fd = os.open(output, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    actions = [(os.POSIX_SPAWN_DUP2, fd, 1), (os.POSIX_SPAWN_CLOSE, fd),
               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0)]
    start = time.perf_counter()
    pid = os.posix_spawn(program, [program] + args, os.environ,
                         file_actions=actions)
    os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    os.close(fd)
    return elapsed


def paired_times(runs, output, seconds=SECONDS_PER_WORKLOAD):
    """The seconds of each of two runs (program, args), after a warm-up, in
    as many pairs as `seconds` for the workload allow, the order within a
    pair alternating."""
    for _ in range(WARMUP_RUNS):
        for program, args in runs:
            timed_run(program, output, args)
    probe = sum(timed_run(program, output, args) for program, args in runs)
    pairs = max(MIN_PAIRS, min(MAX_PAIRS, int(seconds / probe)))
    times = ([], [])
    for i in range(pairs):
        for which in ((0, 1) if i % 2 == 0 else (1, 0)):
            program, args = runs[which]
            times[which].append(timed_run(program, output, args))
    return times


def time_pairs(programs, directory, output):
    """Median seconds of each program and the median ratio of the pairs."""
    os.chdir(directory)
    args = arguments(directory)
    times = paired_times([(program, args) for program in programs], output)
    ratios = [a / b for a, b in zip(*times)]
    return (statistics.median(times[0]), statistics.median(times[1]),
            statistics.median(ratios), len(ratios))


def peak_rss_kib(program, directory, args, output):
    """Median of a few runs, with address randomisation off so that where the
    libraries land does not change which of their pages are counted."""
    peaks = []
    for _ in range(RSS_RUNS):
        with tempfile.NamedTemporaryFile("r") as report:
            with open(output, "wb") as out:
                subprocess.run(["setarch", "-R", "/usr/bin/time", "-f", "%M",
                                "-o", report.name, program] + args,
                               cwd=directory, stdout=out,
                               stderr=subprocess.DEVNULL, check=False)
            peaks.append(int(report.read().split()[-1]))
    return statistics.median(peaks)


def syscall_counts(program, directory, output):
    with tempfile.NamedTemporaryFile("r") as report:
        with open(output, "wb") as out:
            subprocess.run(["strace", "-f", "-c", "-o", report.name, program] +
                           arguments(directory), cwd=directory, stdout=out,
                           stderr=subprocess.DEVNULL, check=False)
        counts = {}
        for line in report:
            fields = line.split()
            # % time, seconds, usecs/call, calls, [errors,] syscall
            if (len(fields) >= 5 and fields[3].isdigit() and
                    fields[-1] != "total"):
                counts[fields[-1]] = int(fields[3])
        return counts


def calls_per_guide(program, directory, output, start, guides):
    """System calls per guide beyond the `start` counts of the empty run."""
    counts = syscall_counts(program, directory, output)
    return {c: (n - start.get(c, 0)) / guides if guides else 0.0
            for c, n in counts.items()}


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: compare.py BREVLIX FLOOR ROOT")
    programs = tuple(os.path.abspath(p) for p in sys.argv[1:3])
    root = os.path.abspath(sys.argv[3])
    output = os.path.join(root, "list.txt")
    timed, checked = workloads(root)

    if not check_identical(programs, root, checked):
        sys.exit("the outputs differ")
    print("outputs identical (standard output, standard error, exit status) "
          "on: %s\n" % ", ".join(checked))

    calls = []
    base = [syscall_counts(p, os.path.join(root, "empty"), output)
            for p in programs]
    for name in timed:
        directory = os.path.join(root, name)
        files = entry_count(root, name)
        guides = guide_count(capture(programs[0], directory)[1])
        brevlix, floor, ratio, pairs = time_pairs(programs, directory, output)
        rss = [peak_rss_kib(p, directory, arguments(directory), output)
               for p in programs]
        per_guide = [calls_per_guide(p, directory, output, start, guides)
                     for p, start in zip(programs, base)]
        row = (name, files, guides, pairs, brevlix, floor, ratio, rss,
               [sum(p.values()) for p in per_guide])
        print_row(row, first=name == timed[0])
        if guides:
            calls.append((name, per_guide))
        sys.stdout.flush()

    print("\nSystem calls per guide beyond those of the empty directory, "
          "%s / %s:\n" % tuple(NAMES))
    print("| workload | " + " | ".join(COUNTED_CALLS) + " |")
    print("|---|" + "---:|" * len(COUNTED_CALLS))
    for name, (b, f) in calls:
        print("| %s | " % name + " | ".join(
            "%.3f / %.3f" % (b.get(c, 0), f.get(c, 0)) for c in COUNTED_CALLS)
            + " |")


def print_row(row, first):
    if first:
        a, b = NAMES
        print(f"| workload | files | guides | pairs | {a} s | {b} s "
              f"| ratio | µs/file {a} / {b} | peak RSS KiB {a} / {b} "
              f"| syscalls/guide {a} / {b} |")
        print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    name, files, guides, pairs, brevlix, floor, ratio, rss, calls = row
    per_file = ("%.2f / %.2f" % (brevlix / files * 1e6, floor / files * 1e6)
                if files else "-")
    per_guide = "%.2f / %.2f" % tuple(calls) if guides else "-"
    print("| %s | %d | %d | %d | %.6f | %.6f | %.3f | %s | %d / %d | %s |" % (
        name, files, guides, pairs, brevlix, floor, ratio, per_file,
        rss[0], rss[1], per_guide))


if __name__ == "__main__":
    main()
