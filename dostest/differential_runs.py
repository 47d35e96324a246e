"""The runs of the differential test, on the machines of the registry
(machines.py) that the differential job runs: each round, one tree and
the specifications run over it, on every machine at once. How a round
reaches a machine depends on what the machine takes:

- a machine that mounts directories as drives (DOSBox, wine) takes many
  rounds in one start, each round's tree on the round's own drive;
- a DOS on a disk of its own (MS-DOS and FreeDOS in qemu) takes up to
  RUNS_PER_BOOT runs of one round in one boot, the tree as C: (each
  spec's drive letter made C), with an empty floppy as B:;
- Linux takes one round at a time, chrooted into the tree, which there
  is the root directory and takes no drive letter.

The current directory is the same directory of the tree everywhere. A
DOS's tree leaves out the names no DOS name can be. Each run gives a
dosmachine.Result, made comparable.
"""
import concurrent.futures
import itertools
import os
import pathlib
import shutil
from dataclasses import dataclass

from dosmachine import NotGiven, Run
from differential_cases import ROUND_DRIVES, Tree, respell
from differential_rules import JOB, compared, needed_runs
from linux import Linux
from machines import REFERENCE, job_machines
from qemu_dos import mtools

# Boots of the DOSes in qemu at once, and the runs of each: the batch
# line of a run, with its numbered files, leaves the command tail its
# room (differential_cases.DOS_TAIL_ROOM) within MS-DOS's 127 characters
# while the numbers have two digits.
QEMU_BOOTS = 6
RUNS_PER_BOOT = 100
# A hundred runs take some 15 s on MS-DOS and 45 s on FreeDOS; this is
# for a boot that hangs on a machine under load.
QEMU_BOOT_TIMEOUT = 300
# The starts of each machine that mounts drives, per wave of rounds.
STARTS_PER_WAVE = 3
# The lines of the list end so on DOS and Windows, and so on Linux.
DOS_LINE_END = b"\r\n"
LINUX_LINE_END = b"\n"


def job_entries():
    """The registry's machines of the differential job that run: the
    reference where it is given, the other DOSes that BREVLIX_DIFF_DOSES
    names (every one by default), and the rest. Where one cannot run
    here its own require skips, or in CI fails, the test."""
    entries = job_machines(JOB)
    others = [entry.name for entry in entries if entry.is_dos and entry.name != REFERENCE]
    named = {name.strip() for name in os.environ.get(
        "BREVLIX_DIFF_DOSES", ",".join(others)).split(",") if name.strip()}
    if named - set(others):
        raise ValueError(f"BREVLIX_DIFF_DOSES names no DOS of {others}: "
                         f"{sorted(named - set(others))}")
    running = []
    for entry in entries:
        if entry.is_dos and entry.name != REFERENCE and entry.name not in named:
            continue
        try:
            entry.machine_class.require(**entry.options)
        except NotGiven:
            continue
        running.append(entry)
    return running


@dataclass
class Round:
    """One tree, its drive letter and the specifications run over it."""
    tree: Tree
    drive: str
    specs: list
    root: pathlib.Path = None  # where the tree is written
    dos_root: pathlib.Path = None  # where the DOSes' tree is written

    def runs(self, system, systems):
        """Every spec to run on `system` of `systems`: the round's, and
        those the expectations compare with there."""
        seen = {}
        for spec in self.specs:
            for source, needed in needed_runs(self.tree, spec, systems):
                if source == system:
                    seen.setdefault(needed, None)
        return list(seen)

    def directory(self, drive):
        return f"{drive}:\\" + self.tree.cwd.replace("/", "\\")


def batches(items, size):
    return [items[at:at + size] for at in range(0, len(items), size)]


def mounts_drives(entry):
    return hasattr(entry.machine_class, "mount_directory")


class Runner:
    """Runs rounds on the machines of `entries`, many at a time."""

    def __init__(self, workdir, entries):
        self.workdir = workdir
        self.entries = entries
        self.systems = tuple(entry.name for entry in entries)
        # Directory numbers, taken from several threads at once.
        self.numbers = itertools.count(1)
        self.empty_floppy = self.workdir / "EMPTY.IMG"
        mtools("mformat", "-C", "-f", "1440", "-i", self.empty_floppy, "::")
        # The wine machines' directories share a parent, which their
        # results drive maps.
        self.wine_results = self.workdir / "W"
        self.wine_results.mkdir()

    def run(self, rounds):
        """{(round index, system, spec): Result} for every run of `rounds`.
        The DOSes on a disk of their own boot for every round at once;
        the machines that mount drives, and Linux, take the rounds in
        waves of as many as there are drive letters."""
        with concurrent.futures.ThreadPoolExecutor(QEMU_BOOTS) as qemu:
            boots = [qemu.submit(self.run_on_c, entry, index, round_, specs)
                     for entry in self.entries if not self.by_drives_or_chroot(entry)
                     for index, round_ in enumerate(rounds)
                     for specs in batches(round_.runs(entry.name, self.systems),
                                          RUNS_PER_BOOT)]
            results = {}
            for start in range(0, len(rounds), len(ROUND_DRIVES)):
                results.update(self.run_wave(list(enumerate(
                    rounds[start:start + len(ROUND_DRIVES)], start))))
            for boot in boots:
                results.update(boot.result())
        return results

    @staticmethod
    def by_drives_or_chroot(entry):
        return entry.machine_class is Linux or mounts_drives(entry)

    def run_wave(self, indexed):
        """The runs of the rounds of `indexed`, (index, round) pairs, on
        the machines that mount drives and on Linux."""
        for _, round_ in indexed:
            round_.root = self.workdir / f"T{next(self.numbers)}"
            round_.tree.write(round_.root)
            round_.dos_root = self.workdir / f"T{next(self.numbers)}"
            round_.tree.write_dos(round_.dos_root)
        groups = [indexed[i::STARTS_PER_WAVE] for i in range(STARTS_PER_WAVE)]
        groups = [group for group in groups if group]
        results = {}
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            futures = []
            for entry in self.entries:
                if entry.machine_class is Linux:
                    futures.append(pool.submit(self.run_chrooted, entry, indexed))
                elif mounts_drives(entry):
                    futures += [pool.submit(self.run_on_drives, entry, group)
                                for group in groups]
            for future in futures:
                results.update(future.result())
        for _, round_ in indexed:
            shutil.rmtree(round_.root)
            shutil.rmtree(round_.dos_root)
        return results

    def run_on_drives(self, entry, group):
        """One start for a group of rounds, each on its own drive."""
        if entry.is_dos:
            workdir = self.workdir / f"M{next(self.numbers)}"
        else:
            workdir = self.wine_results / f"M{next(self.numbers)}"
        machine = entry.make(workdir)
        workdir.mkdir(exist_ok=True)
        runs, keys = [], []
        for index, round_ in group:
            machine.mount_directory(round_.drive.lower(),
                                    round_.dos_root if entry.is_dos else round_.root)
            for spec in round_.runs(entry.name, self.systems):
                tail = spec.dos_tail() if entry.is_dos else spec.windows_command_line()
                runs.append(Run(round_.directory(round_.drive), tail))
                keys.append((index, entry.name, spec))
        done = machine.run(runs)
        shutil.rmtree(workdir)
        return {key: compared(result, DOS_LINE_END) for key, result in zip(keys, done)}

    def run_on_c(self, entry, index, round_, specs):
        """One boot for some runs of one round, whose tree is C:, with an
        empty floppy as B:."""
        machine = entry.make(self.workdir / f"Q{next(self.numbers)}",
                             timeout=QEMU_BOOT_TIMEOUT)
        round_.tree.write_dos(machine.c_drive)
        floppy = machine.workdir / "B.IMG"
        shutil.copy(self.empty_floppy, floppy)
        machine.mount_image(floppy)
        done = machine.run([Run(round_.directory("C"),
                                respell(spec, round_.drive, "C").dos_tail())
                            for spec in specs])
        shutil.rmtree(machine.workdir)
        return {(index, entry.name, spec): compared(result, DOS_LINE_END)
                for spec, result in zip(specs, done)}

    def run_chrooted(self, entry, rounds):
        """Each round in turn, chrooted into its tree."""
        results = {}
        for index, round_ in rounds:
            machine = entry.make(self.workdir / f"L{next(self.numbers)}")
            round_.tree.write(machine.c_drive)
            specs = round_.runs(entry.name, self.systems)
            done = machine.run([Run("/" + round_.tree.cwd, arguments=spec.arguments)
                                for spec in specs])
            shutil.rmtree(machine.workdir)
            results.update({(index, entry.name, spec): compared(result, LINUX_LINE_END)
                            for spec, result in zip(specs, done)})
        return results
