#!/usr/bin/env python3
"""brevlix against the floor program where storage is slow: on the slow
file system of bench/slowfs.c, which stands in for a network share, and
on a cold disk.

  slow.py BREVLIX FLOOR ROOT [cold]

Writes the workloads under ROOT (the disk measured for the cold cache):
  share-1ms-2000     2,000 guides, each open, read and release waiting 1 ms
  share-200us-2000   the same at 200 us
  cold-10000         10,000 guides on the disk, its caches dropped before
                     each run (root only: /proc/sys/vm/drop_caches)
  hot-10000          the same with a hot cache
First it checks that both programs give the same output on each (standard
output, standard error, exit status). Then it times them in pairs, taking
turns to go first, with the list written to a file, and gives the medians,
the median of the paired ratios and the peak resident memory of each
(/usr/bin/time -f %M). With `cold`, only the cold and hot workloads.
"""
import os
import statistics
import subprocess
import sys
import tempfile

from compare import peak_rss_kib, timed_run
import make_workloads
import slowfs

DROP_CACHES = "/proc/sys/vm/drop_caches"
# (name, guides, delay per operation in us or None for the disk, cold,
# pairs)
WORKLOADS = (
    ("share-1ms-2000", 2_000, 1000, False, 7),
    ("share-200us-2000", 2_000, 200, False, 11),
    ("cold-10000", 10_000, None, True, 15),
    ("hot-10000", 10_000, None, False, 101),
)


def drop_caches():
    os.sync()
    with open(DROP_CACHES, "w") as f:
        f.write("3\n")


def capture(program, directory):
    result = subprocess.run([program], cwd=directory,
                            stdin=subprocess.DEVNULL, capture_output=True)
    return result.stdout, result.stderr, result.returncode


def paired(programs, directory, output, pairs, cold):
    """Seconds of each program in `pairs` pairs, the order within a pair
    alternating; with `cold`, the caches dropped before each run."""
    os.chdir(directory)
    times = ([], [])
    for i in range(pairs):
        for which in ((0, 1) if i % 2 == 0 else (1, 0)):
            if cold:
                drop_caches()
            times[which].append(timed_run(programs[which], output, []))
    return times


def measure(programs, name, directory, output, pairs, cold):
    if capture(programs[0], directory) != capture(programs[1], directory):
        sys.exit("%s: the outputs differ" % name)
    if not cold:  # a warm-up
        paired(programs, directory, output, 1, False)
    times = paired(programs, directory, output, pairs, cold)
    ratios = [a / b for a, b in zip(*times)]
    rss = [peak_rss_kib(p, directory, [], output) for p in programs]
    os.chdir(os.path.dirname(output))  # out of the mount, which is to go
    print("| %s | %d | %.4f | %.4f | %.3f | %d / %d |" % (
        name, pairs, statistics.median(times[0]),
        statistics.median(times[1]), statistics.median(ratios), rss[0],
        rss[1]))
    sys.stdout.flush()


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit("usage: slow.py BREVLIX FLOOR ROOT [cold]")
    programs = tuple(os.path.abspath(p) for p in sys.argv[1:3])
    root = os.path.abspath(sys.argv[3])
    only_disk = sys.argv[4:] == ["cold"]
    output = os.path.join(root, "list.txt")
    os.makedirs(root)
    can_drop = os.access(DROP_CACHES, os.W_OK)
    program = None
    if not only_disk:
        program, why = slowfs.build(root)
        if program is None:
            print("== no slow file system: %s" % why)
    print("| workload | pairs | brevlix s | floor s | ratio "
          "| peak RSS KiB brevlix / floor |")
    print("|---|---:|---:|---:|---:|---:|")
    for name, guides, delay, cold, pairs in WORKLOADS:
        if (delay is not None and (program is None or only_disk)) or (
                cold and not can_drop):
            continue
        source = os.path.join(root, name)
        os.makedirs(source)
        make_workloads.make_guides(source, guides)
        if delay is None:
            measure(programs, name, source, output, pairs, cold)
            continue
        with tempfile.TemporaryDirectory(dir=root) as mountpoint:
            with slowfs.Mount(program, source, mountpoint, delay):
                measure(programs, name, mountpoint, output, pairs, cold)
    if not can_drop:
        print("== no cold cache: %s cannot be written (not root)" % DROP_CACHES)


if __name__ == "__main__":
    main()
