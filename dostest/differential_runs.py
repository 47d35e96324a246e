"""The runs of the differential test: each round, one tree and the
specifications run over it, on every system at once. One wine start
(cmd.exe running a batch file) and one DOSBox start take many rounds,
each round on a drive of its own; each boot of MS-DOS or FreeDOS takes up
to RUNS_PER_BOOT runs of one round, whose tree is its C:, with an empty
floppy as B:; each run of the Linux build is chrooted into a copy of the
tree. The current directory is the same directory of the tree
everywhere. Each run gives a dosmachine.Result, made comparable.
"""
import concurrent.futures
import itertools
import os
import pathlib
import re
import shutil
import subprocess
from dataclasses import dataclass

from dosbox import DosBox
from dosmachine import Result, Run, cannot_run
from differential_cases import ROUND_DRIVES, Tree, respell
from differential_rules import (DOSBOX, FREEDOS, LINUX, MS_DOS, SYSTEMS, WINDOWS,
                                compared, needed_specs)
from qemu_dos import FREE_DOS, MS_DOS as MS_DOS_FLOPPY, QemuDos, mtools

LINUX_BINARY = pathlib.Path(os.environ.get("BREVLIX_BINARY", "build/brevlix"))
WINDOWS_BUILD = pathlib.Path(os.environ.get("BREVLIX_WINDOWS_BUILD", "build-win"))
# wine as the Windows build's tests start it.
WINE = pathlib.Path(__file__).resolve().parent.parent / "cmake/wine-fixed-layout.sh"
# One wine batch of a few hundred runs takes some seconds; this is for a
# batch that hangs.
WINE_TIMEOUT = 120

# The DOSes beside MS-DOS that BREVLIX_DIFF_DOSES may name.
OTHER_DOSES = (DOSBOX, FREEDOS)


def running_systems():
    """The systems that run: MS-DOS where its floppy is given, the DOSes
    that BREVLIX_DIFF_DOSES names (DOSBox and FreeDOS by default), Windows
    and Linux."""
    named = {name.strip() for name in os.environ.get(
        "BREVLIX_DIFF_DOSES", ",".join(OTHER_DOSES)).split(",") if name.strip()}
    if named - set(OTHER_DOSES):
        raise ValueError(f"BREVLIX_DIFF_DOSES names no DOS of {OTHER_DOSES}: "
                         f"{sorted(named - set(OTHER_DOSES))}")
    running = named | {WINDOWS, LINUX} | ({MS_DOS} if MS_DOS_FLOPPY.given else set())
    return tuple(system for system in SYSTEMS if system in running)


@dataclass
class Round:
    """One tree, its drive letter and the specifications run over it."""
    tree: Tree
    drive: str
    specs: list
    root: pathlib.Path = None  # where the tree is written
    dos_root: pathlib.Path = None  # where the DOSes' tree is written

    def runs(self, systems):
        """Every spec to run on `systems`, those the expectations need
        included."""
        seen = {}
        for spec in self.specs:
            for needed in needed_specs(self.tree, spec, systems):
                seen.setdefault(needed, None)
        return list(seen)


class Runner:
    """Runs rounds on `systems`, many at a time."""

    def __init__(self, workdir, systems):
        self.workdir = workdir
        self.systems = systems
        # Directory numbers, taken from several threads at once.
        self.numbers = itertools.count(1)
        self.prefix = (WINDOWS_BUILD / "wineprefix").resolve()
        self.exe = (WINDOWS_BUILD / "brevlix.exe").resolve()
        self.linux_files = linux_files()
        self.empty_floppy = self.workdir / "EMPTY.IMG"
        mtools("mformat", "-C", "-f", "1440", "-i", self.empty_floppy, "::")

    def run(self, rounds):
        """{(round index, system, spec): Result} for every run of `rounds`."""
        results = {}
        for start in range(0, len(rounds), len(ROUND_DRIVES)):
            wave = rounds[start:start + len(ROUND_DRIVES)]
            for round_ in wave:
                round_.root = self.workdir / f"T{next(self.numbers)}"
                round_.tree.write(round_.root)
                round_.dos_root = self.workdir / f"T{next(self.numbers)}"
                round_.tree.write_dos(round_.dos_root)
            indexed = list(enumerate(wave, start))
            groups = [indexed[i::STARTS_PER_WAVE] for i in range(STARTS_PER_WAVE)]
            groups = [group for group in groups if group]
            boots = [(dos, index, round_, specs) for dos in QEMU_DOSES
                     if dos in self.systems for index, round_ in indexed
                     for specs in batches(round_.runs(self.systems), RUNS_PER_BOOT)]
            with concurrent.futures.ThreadPoolExecutor(8) as pool, \
                    concurrent.futures.ThreadPoolExecutor(QEMU_BOOTS) as qemu:
                futures = [pool.submit(self.run_linux, indexed)]
                if DOSBOX in self.systems:
                    futures += [pool.submit(self.run_dosbox, group) for group in groups]
                futures += [qemu.submit(self.run_qemu, *boot) for boot in boots]
                self.map_wine_drives(wave)
                futures += [pool.submit(self.run_windows, group) for group in groups]
                for future in futures:
                    results.update(future.result())
            for round_ in wave:
                shutil.rmtree(round_.root)
                shutil.rmtree(round_.dos_root)
        return results

    # DOSBox: one start for a group of rounds, each on its own drive.
    def run_dosbox(self, group):
        box = DosBox(self.workdir / f"D{next(self.numbers)}")
        box.workdir.mkdir()
        runs, keys = [], []
        for index, round_ in group:
            box.mount_directory(round_.drive.lower(), round_.dos_root)
            for spec in round_.runs(self.systems):
                runs.append(Run(f"{round_.drive}:\\" + round_.tree.cwd.replace("/", "\\"),
                                spec.dos_tail()))
                keys.append((index, DOSBOX, spec))
        done = box.run(runs)
        shutil.rmtree(box.workdir)
        return {key: compared(result, b"\r\n") for key, result in zip(keys, done)}

    # MS-DOS and FreeDOS: one boot for some runs of one round, whose tree
    # is C:, with an empty floppy as B:.
    def run_qemu(self, system, index, round_, specs):
        machine = QemuDos(self.workdir / f"Q{next(self.numbers)}",
                          dos=QEMU_DOSES[system], timeout=QEMU_BOOT_TIMEOUT)
        round_.tree.write_dos(machine.c_drive)
        floppy = machine.workdir / "B.IMG"
        shutil.copy(self.empty_floppy, floppy)
        machine.mount_image(floppy)
        directory = "C:\\" + round_.tree.cwd.replace("/", "\\")
        done = machine.run([Run(directory, respell(spec, round_.drive, "C").dos_tail())
                            for spec in specs])
        shutil.rmtree(machine.workdir)
        return {(index, system, spec): compared(result, b"\r\n")
                for spec, result in zip(specs, done)}

    # wine: one cmd.exe batch for a group of rounds.
    def map_wine_drives(self, wave):
        devices = self.prefix / "dosdevices"
        if not devices.is_dir():
            cannot_run(f"no wine prefix in {self.prefix}: see docs/windows.md")
        for round_ in wave:
            link = devices / f"{round_.drive.lower()}:"
            if link.is_symlink():
                link.unlink()
            link.symlink_to(round_.root)
        results = devices / "r:"
        if results.is_symlink():
            results.unlink()
        results.symlink_to(self.workdir)

    def run_windows(self, group):
        jobs = [((index, WINDOWS, spec), round_)
                for index, round_ in group for spec in round_.runs(self.systems)]
        results = self.run_batch(jobs)
        # Under load, wine's cmd.exe now and then fails to start a program
        # (status 9009, "Can't recognize ..."); such runs go again once.
        again = [(key, round_) for key, round_ in jobs
                 if results[key].status == CMD_CANNOT_START]
        if again:
            results.update(self.run_batch(again))
        return results

    def run_batch(self, jobs):
        """Runs `jobs`, (key, round) pairs, in one cmd.exe batch."""
        name = f"W{next(self.numbers)}"
        out = self.workdir / name
        out.mkdir()
        shutil.copy(self.exe, out / "BREVLIX.EXE")
        batch = ["@echo off", rf"echo started > R:\{name}\STARTED"]
        for number, ((_, _, spec), round_) in enumerate(jobs):
            file = rf"R:\{name}\{number}"
            batch += [f"{round_.drive}:",
                      "cd \\" + round_.tree.cwd.replace("/", "\\"),
                      rf"R:\{name}\BREVLIX.EXE {spec.windows_command_line()}"
                      rf" > {file}.O 2> {file}.E",
                      rf"echo %ERRORLEVEL% > {file}.S"]
        batch.append(rf"echo ended > R:\{name}\ENDED")
        (out / "RUN.BAT").write_bytes("\r\n".join(batch + [""]).encode("latin-1"))
        environment = dict(os.environ, WINEPREFIX=str(self.prefix),
                           WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        try:
            done = subprocess.run([WINE, "cmd", "/c", rf"R:\{name}\RUN.BAT"],
                                  stdin=subprocess.DEVNULL, capture_output=True,
                                  env=environment, timeout=WINE_TIMEOUT,
                                  check=False)
            said = done.stdout + done.stderr
        except (OSError, subprocess.TimeoutExpired) as error:
            said = str(error).encode()
        if not (out / "STARTED").exists():
            cannot_run("wine cannot run the batch here; it said:\n" +
                       said.decode(errors="replace")[-2000:])
        if not (out / "ENDED").exists():
            raise AssertionError("wine stopped before the end of the batch:\n" +
                                 said.decode(errors="replace")[-2000:])

        def read(number, suffix):
            path = out / f"{number}.{suffix}"
            return path.read_bytes() if path.exists() else b""
        results = {key: compared(Result(read(n, "O"), read(n, "E"), read(n, "S").decode()),
                                 b"\r\n")
                   for n, (key, _) in enumerate(jobs)}
        shutil.rmtree(out)
        return results

    # Linux: each run chrooted into a copy of the tree, in parallel.
    def run_linux(self, rounds):
        jobs = []
        for index, round_ in rounds:
            root = self.workdir / f"L{next(self.numbers)}"
            shutil.copytree(round_.root, root, symlinks=True)
            tools = root / LINUX_TOOLS
            tools.mkdir()
            for file in self.linux_files:
                shutil.copy(file, tools / file.name)
            jobs += [(index, round_, root, spec) for spec in round_.runs(self.systems)]
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            done = list(pool.map(lambda job: self.run_one_linux(*job), jobs))
        for root in {job[2] for job in jobs}:
            shutil.rmtree(root)
        return {(index, LINUX, spec): result
                for (index, _, _, spec), result in zip(jobs, done)}

    def run_one_linux(self, index, round_, root, spec):
        tools = "/" + LINUX_TOOLS
        loader = next(f.name for f in self.linux_files if f.name.startswith("ld-"))
        command = ["unshare", *([] if os.geteuid() == 0 else ["-r"]),
                   "-R", str(root), "-w", "/" + round_.tree.cwd,
                   f"{tools}/{loader}", "--library-path", tools,
                   f"{tools}/{LINUX_BINARY.name}", *spec.arguments]
        done = subprocess.run(command, capture_output=True, timeout=60,
                              check=False)
        return compared(Result(done.stdout, done.stderr, done.returncode), b"\n")


# The boots of MS-DOS and FreeDOS in qemu, at most so many at once, and
# the runs of each: the batch line of a run, with its numbered files,
# leaves the command tail its DOS_TAIL_ROOM within MS-DOS's 127
# characters while the numbers have two digits.
QEMU_DOSES = {MS_DOS: MS_DOS_FLOPPY, FREEDOS: FREE_DOS}
QEMU_BOOTS = 6
RUNS_PER_BOOT = 100
# A hundred runs take some 15 s on MS-DOS and 45 s on FreeDOS; this is
# for a boot that hangs on a machine under load.
QEMU_BOOT_TIMEOUT = 300


def batches(items, size):
    return [items[at:at + size] for at in range(0, len(items), size)]


# cmd.exe's status for a program it could not start.
CMD_CANNOT_START = "9009"

# The Linux build and what it loads, in a hidden directory of the chroot
# (brevlix passes over names that begin with '.').
LINUX_TOOLS = ".brevlix"
STARTS_PER_WAVE = 3


def linux_files():
    """The Linux build, its loader and its libraries."""
    binary = LINUX_BINARY.resolve()
    done = subprocess.run(["ldd", str(binary)], capture_output=True, text=True,
                          check=False)
    files = [binary]
    for line in done.stdout.splitlines():
        found = re.search(r"(/\S+) \(0x", line)
        if found:
            files.append(pathlib.Path(found.group(1)))
    return files


def chroot_works():
    """Whether runs can be chrooted here: as root, or in a user namespace."""
    command = ["unshare", *([] if os.geteuid() == 0 else ["-r"]), "-R", "/",
               "true"]
    try:
        return subprocess.run(command, capture_output=True, check=False,
                              timeout=30).returncode == 0
    except OSError:
        return False

