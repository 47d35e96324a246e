#!/usr/bin/env python3
"""Names given one by one, as a shell expands `brevlix *.ng`, against the
wildcard over the same directory.

  names.py BREVLIX [OTHER] ROOT

Writes the workloads under ROOT: guides-N, N guides in one directory, named
by the argument '*' or by their N names in the order a shell sorts them;
alternating-N, N/2 guides in each of A and B, named by 'A/*' 'B/*' or by
A/G1.NG B/G1.NG A/G2.NG ...; and turns-D-N, N guides over D directories,
named by the D wildcards 'D00/*' 'D01/*' ... or by their names with the
directories taken in turn, D00/G1.NG D01/G2001.NG ... D00/G2.NG ..., once
with the limits of descriptors the benchmark is given and once more, for
the most directories, with a soft limit of LOW_DESCRIPTORS, the usual one,
which brevlix raises towards the hard one as it needs. First it checks that the
names list what the wildcards list (the same lines, the same standard
error and exit status). Then it times the two in pairs, taking turns to go
first, with a hot cache and the list written to a file, and gives the
medians, the median of the paired ratios and the peak resident memory of
each (/usr/bin/time -f %M). OTHER, another build of brevlix (of the main
branch, say), is timed in pairs against BREVLIX with the wildcard and with
the first name alone, and once with the names where that takes less than
OTHER_LIMIT seconds.
"""
import os
import resource
import statistics
import subprocess
import sys
import time

from compare import paired_times, peak_rss_kib
import make_workloads

SIZES = (10_000, 50_000)
# (directories, guides) of the workloads whose directories come in turn.
TURNS = ((20, 40_000), (4_000, 40_000))
LOW_DESCRIPTORS = 1024
STARTING_DESCRIPTORS = resource.getrlimit(resource.RLIMIT_NOFILE)[0]
SECONDS_PER_WORKLOAD = 20.0
# A build whose names cost more than this per run is timed no further.
OTHER_LIMIT = 120
# OTHER is run once on the names only where, reading the directory for
# each name as builds before the index did, it would read at most this
# many entries in all.
OTHER_ENTRIES = SIZES[0] ** 2


def make_turns(root, directories, guides):
    """Guides over many directories, their names taken in turn."""
    width = len(str(directories - 1))
    subs = ["D%0*d" % (width, d) for d in range(directories)]
    per = guides // directories
    for d, sub in enumerate(subs):
        os.makedirs(os.path.join(root, sub))
        make_workloads.make_guides(os.path.join(root, sub), per, d * per)
    lists = [sorted(os.listdir(os.path.join(root, sub))) for sub in subs]
    return ([sub + "/*" for sub in subs],
            [sub + "/" + names[i] for i in range(per)
             for sub, names in zip(subs, lists)])


def make(root):
    """The workloads: (name, directory, wildcard arguments, names, the most
    descriptors or None)."""
    made = []
    for size in SIZES:
        directory = os.path.join(root, "guides-%d" % size)
        os.makedirs(directory)
        make_workloads.make_guides(directory, size)
        made.append(("guides-%d" % size, directory, ["*"],
                     sorted(os.listdir(directory)), None))
        directory = os.path.join(root, "alternating-%d" % size)
        for sub in ("A", "B"):
            os.makedirs(os.path.join(directory, sub))
            make_workloads.make_guides(os.path.join(directory, sub), size // 2)
        names = sorted(os.listdir(os.path.join(directory, "A")))
        made.append(("alternating-%d" % size, directory, ["A/*", "B/*"],
                     [sub + "/" + name for name in names for sub in "AB"],
                     None))
    for directories, guides in TURNS:
        name = "turns-%d-%d" % (directories, guides)
        directory = os.path.join(root, name)
        wildcards, names = make_turns(directory, directories, guides)
        made.append((name, directory, wildcards, names, None))
        if directories == max(d for d, _ in TURNS):
            made.append((name + "-soft%d" % LOW_DESCRIPTORS, directory,
                         wildcards, names, LOW_DESCRIPTORS))
    return made


def descriptors(most):
    """Sets the soft limit of descriptors of the runs to come: `most`, or
    the one the benchmark started with (None)."""
    hard = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    resource.setrlimit(resource.RLIMIT_NOFILE,
                       (STARTING_DESCRIPTORS if most is None else most, hard))


def capture(program, directory, args):
    result = subprocess.run([program] + args, cwd=directory,
                            stdin=subprocess.DEVNULL, capture_output=True)
    return result.stdout, result.stderr, result.returncode


def lines(text):
    return sorted(text.splitlines())


def same_list(program, directory, wildcard, names):
    """Whether the names list what the wildcard lists, in any order."""
    star = capture(program, directory, wildcard)
    each = capture(program, directory, names)
    return lines(star[0]) == lines(each[0]) and star[1:] == each[1:]


def pairs_of(runs, output):
    """Median seconds of each of two runs (program, args) and the median of
    their paired ratios, the second over the first."""
    times = paired_times(runs, output, SECONDS_PER_WORKLOAD)
    ratios = [b / a for a, b in zip(*times)]
    return (statistics.median(times[0]), statistics.median(times[1]),
            statistics.median(ratios), len(ratios))


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: names.py BREVLIX [OTHER] ROOT")
    program = os.path.abspath(sys.argv[1])
    other = os.path.abspath(sys.argv[2]) if len(sys.argv) == 4 else None
    root = os.path.abspath(sys.argv[-1])
    output = os.path.join(root, "list.txt")
    workloads = make(root)
    for name, directory, wildcard, names, most in workloads:
        descriptors(most)
        if not same_list(program, directory, wildcard, names):
            sys.exit("%s: the names list otherwise than the wildcard" % name)
    descriptors(None)
    print("the names list what the wildcard lists on: %s\n"
          % ", ".join(w[0] for w in workloads))

    print("| workload | names | pairs | wildcard s | names s | ratio "
          "| peak RSS KiB wildcard / names |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for name, directory, wildcard, names, most in workloads:
        os.chdir(directory)
        descriptors(most)
        star, each, ratio, count = pairs_of(
            [(program, wildcard), (program, names)], output)
        rss = [peak_rss_kib(program, directory, args, output)
               for args in (wildcard, names)]
        print("| %s | %d | %d | %.4f | %.4f | %.3f | %d / %d |" % (
            name, len(names), count, star, each, ratio, rss[0], rss[1]))
        sys.stdout.flush()
    if other is None:
        return

    print("\nThe wildcard and a lone name (the first), OTHER against "
          "BREVLIX, and OTHER's names once:\n")
    print("| workload | pairs | OTHER s | BREVLIX s | ratio "
          "| peak RSS KiB OTHER / BREVLIX | lone name OTHER s / BREVLIX s "
          "(ratio) | OTHER's names s |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    for name, directory, wildcard, names, most in workloads:
        os.chdir(directory)
        descriptors(most)
        theirs, ours, ratio, count = pairs_of(
            [(other, wildcard), (program, wildcard)], output)
        lone = pairs_of([(other, names[:1]), (program, names[:1])], output)
        rss = [peak_rss_kib(p, directory, wildcard, output)
               for p in (other, program)]
        # The names cost their number times their directory's entries on a
        # build that reads the directory for each: one run, when it is
        # short enough.
        once = "-"
        if len(names) * len(names) / len(wildcard) <= OTHER_ENTRIES:
            start = time.perf_counter()
            try:
                subprocess.run([other] + names, cwd=directory,
                               stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL,
                               timeout=OTHER_LIMIT, check=False)
                once = "%.2f" % (time.perf_counter() - start)
            except subprocess.TimeoutExpired:
                once = "> %d" % OTHER_LIMIT
        print("| %s | %d | %.4f | %.4f | %.3f | %d / %d "
              "| %.4f / %.4f (%.3f) | %s |" % (
                  name, count, theirs, ours, ratio, rss[0], rss[1], lone[0],
                  lone[1], lone[2], once))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
