"""Runs BREVLIX.COM in DOSBox for the DOS tests, many runs per start.

DOSBox runs headless with a configuration of its own: its [autoexec]
mounts host directories as drives, calls one batch file and exits. Each
run goes through DOSRUN.COM, which gives the program's standard error and
exit code to files, since COMMAND.COM can redirect neither; the standard
output is redirected as usual. DOSBox's own exit status says nothing (it
is 0 even for a configuration it cannot read), so what a start did is
judged by the files it wrote.

Run as root, DOSBox would open any host file for writing, a read-only one
too; so as root DOSBox runs as nobody, to whom the start's files are
given, and a file's permissions hold as DOS's read-only attribute does.
(DOSBox 0.74 keeps no read-only attribute of a FAT image on opening.)

DosBox is one of the machines of dosmachine.py, whose interface it
gives; where DOSBox cannot run, a suite skips, or in CI fails.
"""
import os
import pathlib
import pwd
import shutil
import subprocess
from dataclasses import dataclass, field

# The differential test takes these from here too.
from dosmachine import (BUILD, NOT_A_GUIDE, DosTest, Result, Run,  # noqa: F401
                        cannot_run, require_build, write_tree)

PROGRAMS = ("BREVLIX.COM", "DOSRUN.COM", "SCREEN.COM")
# One start with a few hundred runs takes some seconds; this is for a
# batch that hangs.
START_TIMEOUT = 120

# Whom DOSBox runs as when the tests run as root.
UNPRIVILEGED_USER = "nobody"

# The drives of the floppy images a test mounts, in turn.
FLOPPY_LETTERS = "AB"

# The programs and the batch on C: of every start, the results beside them.
TOOLS_DIR = "B"
RESULTS_DIR = "R"

CONFIGURATION = """\
[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
core=auto
cycles=max
[mixer]
nosound=true
[midi]
mpu401=none
mididevice=none
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
[joystick]
joysticktype=none
[serial]
serial1=disabled
serial2=disabled
[autoexec]
{autoexec}
"""


def unprivileged(tree):
    """As root, gives `tree` to UNPRIVILEGED_USER and returns the arguments
    that start a process as that user; otherwise returns none."""
    if os.geteuid() != 0:
        return {}
    user = pwd.getpwnam(UNPRIVILEGED_USER)
    for directory, _, files in os.walk(tree):
        os.chown(directory, user.pw_uid, user.pw_gid)
        for name in files:
            os.chown(os.path.join(directory, name), user.pw_uid, user.pw_gid)
    return {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": []}


@dataclass
class DosBox:
    """One start of DOSBox. C: is a fresh directory holding the programs;
    tests add their fixtures under `c_drive` and mount more drives. What
    DOSBox mounts lies under `workdir`, which a run as root gives to
    UNPRIVILEGED_USER."""
    workdir: pathlib.Path
    mounts: list = field(default_factory=list)
    floppies: int = 0
    # What a case names its differences in DOSBox by.
    name = "DOSBox"

    @staticmethod
    def require():
        require_programs()

    @property
    def c_drive(self):
        return self.workdir / "C"

    def mount_image(self, image):
        """Mounts a FAT floppy image as the next drive from A: on, and
        returns its letter."""
        letter = FLOPPY_LETTERS[self.floppies]
        self.floppies += 1
        self.mounts.append(f'imgmount {letter} "{image}" -t floppy')
        return letter

    def tool(self, name):
        return rf"C:\{TOOLS_DIR}\{name}"

    def result(self, name):
        return rf"C:\{RESULTS_DIR}\{name}"

    def mount_directory(self, letter, directory):
        self.mounts.append(f'mount {letter} "{directory}"')

    def result_file(self, name):
        """The path of a file that the batch writes as C:\\R\\name."""
        return self.c_drive / RESULTS_DIR / name

    def run(self, runs, setup=()):
        """Runs each of `runs` in one start, after the DOS commands in
        `setup`, and returns their results in order. Skips (in CI fails)
        when DOSBox cannot start here, and fails when it stops before the
        end."""
        tools = self.c_drive / TOOLS_DIR
        results = self.c_drive / RESULTS_DIR
        tools.mkdir(parents=True, exist_ok=True)
        results.mkdir(exist_ok=True)
        for program in PROGRAMS:
            shutil.copy(BUILD / program, tools / program)
        batch = ["@echo off", rf"echo started > C:\{RESULTS_DIR}\STARTED", *setup]
        for number, run in enumerate(runs):
            batch += self._commands(number, run)
        batch.append(rf"echo ended > C:\{RESULTS_DIR}\ENDED")
        (tools / "RUN.BAT").write_bytes("\r\n".join(batch + [""]).encode("cp437"))

        autoexec = [f'mount c "{self.c_drive}"', *self.mounts,
                    rf"call C:\{TOOLS_DIR}\RUN.BAT", "exit"]
        configuration = self.workdir / "dosbox.conf"
        configuration.write_text(CONFIGURATION.format(autoexec="\n".join(autoexec)))
        environment = dict(os.environ, SDL_VIDEODRIVER="dummy",
                           SDL_AUDIODRIVER="dummy", HOME=str(self.workdir))
        log = self.workdir / "dosbox.log"
        user = unprivileged(self.workdir)
        try:
            with open(log, "wb") as output:
                subprocess.run(["dosbox", "-conf", str(configuration), "-exit"],
                               stdin=subprocess.DEVNULL, stdout=output,
                               stderr=subprocess.STDOUT, env=environment,
                               timeout=START_TIMEOUT, check=False, **user)
        except subprocess.TimeoutExpired:
            pass
        written = {entry.name.upper(): entry for entry in results.iterdir()}
        if "STARTED" not in written:
            cannot_run("DOSBox cannot run here; it said:\n" +
                       log.read_text(errors="replace")[-2000:])
        if "ENDED" not in written:
            raise AssertionError(f"DOSBox stopped before the end of the batch "
                                 f"(timeout {START_TIMEOUT} s); it said:\n" +
                                 log.read_text(errors="replace")[-2000:])
        return [self._result(written, number) for number in range(len(runs))]

    @staticmethod
    def _commands(number, run):
        drive, directory = run.directory.split(":", 1)
        close = "/C " if run.close_output else ""
        out = rf"C:\{RESULTS_DIR}\{number}"
        return [f"{drive}:", "CD " + (directory or "\\"),
                rf"C:\{TOOLS_DIR}\DOSRUN {close}{out}.E {out}.S "
                rf"C:\{TOOLS_DIR}\BREVLIX.COM{' ' + run.tail if run.tail else ''}"
                rf" > {run.output or out + '.O'}"]

    @staticmethod
    def _result(written, number):
        # DOSBox gives the host files the case DOS wrote them in.
        def read(suffix):
            found = written.get(f"{number}.{suffix}")
            return found.read_bytes() if found else None
        status = read("S")
        return Result(read("O") or b"", read("E"),
                      status.decode("cp437").strip() if status is not None else None)


def require_programs():
    """Skips (in CI fails) when DOSBox is missing; the build must be
    there."""
    if shutil.which("dosbox") is None:
        cannot_run("dosbox is not installed")
    require_build(PROGRAMS)


class DosBoxTest(DosTest):
    """A DOS test on DOSBox."""
    machine_class = DosBox
