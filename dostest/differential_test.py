"""The three builds side by side: the Linux brevlix, brevlix.exe under wine
and BREVLIX.COM on FreeDOS in qemu and in DOSBox, and on MS-DOS 4.0 where
BREVLIX_MSDOS_FLOPPY names its boot floppy, over random trees and random
file specifications from a fixed seed (differential_cases.py). MS-DOS's
rules are what every build imitates, so every disagreement is a fault
unless a named difference explains it (differential_rules.py, and a row
of docs/differences.md for each); one that none explains fails the test
with the smallest tree and specification that still show it
(differential_shrink.py). What is compared, per specification: the lines
of the list, the standard error stream (banner, reasons, summary) and
the exit status.

The machines are those of the registry (machines.py) that the
differential job runs (differential_runs.py). How one tree is seen by
all: it is a drive of its own to DOS and to Windows: C: of its own boot
of MS-DOS or FreeDOS (each spec's drive letter made C), a drive from D:
to Y: to DOSBox and to the wine prefix (dosdevices/d: and on). Linux has
no drives and drops the letter, so there the tree is the root directory
of a chroot, and `\\SUB` means the same directory everywhere. Drive B:
holds no file: an empty floppy on MS-DOS and FreeDOS, mapped nowhere in
DOSBox and wine. Under wine, a path that begins with '/' is not compared
(wine-unix-paths).

    BREVLIX_DIFF_SEED     the seed (default 14)
    BREVLIX_DIFF_ROUNDS   trees (default 42)
    BREVLIX_DIFF_SPECS    specifications per tree (default 60)
    BREVLIX_DIFF_DOSES    the DOSes beside MS-DOS, "DOSBox,FreeDOS" by
                          default ("" for MS-DOS alone)

The builds are BREVLIX_BINARY (build/brevlix), BREVLIX_WINDOWS_BUILD
(build-win, with its wine prefix in build-win/wineprefix) and
BREVLIX_DOS_BUILD (build-dos). This suite is the job of .ci/differential,
which makes the three builds and starts wine.
"""
import os
import pathlib
import random
import tempfile
import unittest

from differential_cases import ROUND_DRIVES, random_spec, random_tree
from differential_rules import disagreements, judged
from differential_runs import Round, Runner, job_entries
from differential_shrink import failures, reproducer, shrink

SEED = int(os.environ.get("BREVLIX_DIFF_SEED", "14"))
ROUNDS = int(os.environ.get("BREVLIX_DIFF_ROUNDS", "42"))
SPECS_PER_ROUND = int(os.environ.get("BREVLIX_DIFF_SPECS", "60"))


class DifferentialTest(unittest.TestCase):

    def setUp(self):
        entries = job_entries()
        temporary = tempfile.TemporaryDirectory(prefix="brevlix-diff-")
        self.addCleanup(temporary.cleanup)
        workdir = pathlib.Path(temporary.name)
        # DOSBox, run as another user when the test runs as root, reads
        # the trees.
        workdir.chmod(0o755)
        self.runner = Runner(workdir, entries)
        self.systems = self.runner.systems

    def results_of(self, tree, spec, drive):
        results = self.runner.run([Round(tree, drive, [spec])])
        return {(system, s): r for (_, system, s), r in results.items()}

    def test_three_builds_agree(self):
        rng = random.Random(SEED)
        rounds = []
        for number in range(ROUNDS):
            tree = random_tree(rng)
            drive = ROUND_DRIVES[number % len(ROUND_DRIVES)]
            specs = []
            while len(specs) < SPECS_PER_ROUND:
                spec = random_spec(rng, tree, drive)
                if judged(tree, spec):
                    specs.append(spec)
            rounds.append(Round(tree, drive, specs))
        results = self.runner.run(rounds)
        count = sum(len(round_.specs) for round_ in rounds)
        print(f"\nseed {SEED}: {ROUNDS} trees, {count} specifications, "
              f"{len(results)} runs on {', '.join(self.systems)}")
        found = failures(rounds, results, self.systems)
        if found:
            round_, spec, problems = found[0]
            tree, spec, drive = shrink(self.runner, round_.tree, spec, round_.drive)
            view = self.results_of(tree, spec, drive)
            if not disagreements(tree, spec, view, self.systems):
                # Not shown again: the case as first found.
                tree, spec, drive = round_.tree, found[0][1], round_.drive
                view = self.results_of(tree, spec, drive)
            problems = disagreements(tree, spec, view, self.systems) or problems
            self.fail(f"{len(found)} of {count} specifications disagree "
                      f"(seed {SEED}). The smallest case:\n" +
                      reproducer(tree, spec, drive, view, problems, self.systems))


if __name__ == "__main__":
    unittest.main()
