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

Where DOSBox or a tool a suite needs cannot run, the suite skips and says
why; in CI (the environment variable CI set) it fails instead, so that a
passing run means the tests ran.

The tests find the DOS build in BREVLIX_DOS_BUILD (build-dos by default).
"""
import os
import pathlib
import pwd
import re
import shutil
import subprocess
import tempfile
import unittest
from dataclasses import dataclass, field

BUILD = pathlib.Path(os.environ.get("BREVLIX_DOS_BUILD", "build-dos"))
PROGRAMS = ("BREVLIX.COM", "DOSRUN.COM", "SCREEN.COM")
# One start with a few hundred runs takes some seconds; this is for a
# batch that hangs.
START_TIMEOUT = 120

BANNER = (b"\r\nBrevlix - Norton Guides database title reader\r\n"
          b"Version 1.00 - released 8/26/94\r\n"
          b"Copyright (c) The Brevlix developers. Released under the MIT License.\r\n")
NO_GUIDES = b"\r\nNo NG database files found\r\n"
NOT_A_GUIDE = " is not a Norton Guides file!"

# Whom DOSBox runs as when the tests run as root.
UNPRIVILEGED_USER = "nobody"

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


def cannot_run(reason):
    """Ends a test whose tool cannot run here: a skip with `reason`, or in
    CI a failure."""
    if os.environ.get("CI"):
        raise AssertionError(f"{reason}\n(CI is set: a suite that cannot "
                             f"run fails)")
    raise unittest.SkipTest(reason)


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


def guide(title, signature=b"NG\0"):
    """A guide's header: signature, five bytes not examined, the title
    (text, or the bytes themselves)."""
    if isinstance(title, str):
        title = title.encode("cp437")
    return signature + b"\xff" * 5 + title + b"\0" * 8


def summary(count):
    return NO_GUIDES if count == 0 else b"\r\n%d NG database files found\r\n" % count


def guides_read(err, head):
    """The count of the summary after `head`, the banner and a report, in
    what a run wrote to standard error; fails unless that is all it wrote."""
    match = re.fullmatch(re.escape(head) + rb"\r\n(\d+) NG database files found\r\n",
                         err)
    if match is None:
        raise AssertionError(f"no report and summary after the banner: {err!r}")
    return int(match.group(1))


def line(name, title=None):
    """A line of the list, without its line end: a guide's or another file's."""
    if title is None:
        return name + NOT_A_GUIDE
    return f"{name:<12} -> {title}"


def write_tree(root, files):
    """Writes `files`, a map of relative paths (with '/') to bytes, or to
    None for a directory, under `root`."""
    for relative, content in files.items():
        path = root / relative
        if content is None:
            path.mkdir(parents=True, exist_ok=True)
        else:
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(content)


@dataclass
class Run:
    """One run of BREVLIX.COM: the current directory it starts in (drive
    and path), its command tail as typed after the program's name, and
    whether its standard output is closed, or the DOS file it goes to
    instead of the result's."""
    directory: str
    tail: str = ""
    close_output: bool = False
    output: str = None


@dataclass
class Result:
    out: bytes
    err: bytes
    status: str  # DOSRUN's line: the exit code, or how the program ended

    def lines(self):
        """The list's lines without their CR LF."""
        return self.out.decode("cp437").split("\r\n")[:-1] if self.out else []


@dataclass
class DosBox:
    """One start of DOSBox. C: is a fresh directory holding the programs;
    tests add their fixtures under `c_drive` and mount more drives. What
    DOSBox mounts lies under `workdir`, which a run as root gives to
    UNPRIVILEGED_USER."""
    workdir: pathlib.Path
    mounts: list = field(default_factory=list)

    @property
    def c_drive(self):
        return self.workdir / "C"

    def mount_image(self, letter, image):
        """Mounts a FAT floppy image as drive `letter`."""
        self.mounts.append(f'imgmount {letter} "{image}" -t floppy')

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
    for program in PROGRAMS:
        if not (BUILD / program).is_file():
            raise AssertionError(f"{BUILD / program} is not built")


class DosBoxTest(unittest.TestCase):
    """A test case with a fresh DOSBox and its directories, removed at the
    end, and checks shared by the DOS tests."""

    def setUp(self):
        require_programs()
        self._temporary = tempfile.TemporaryDirectory(prefix="brevlix-dos-")
        self.addCleanup(self._temporary.cleanup)
        self.dosbox = DosBox(pathlib.Path(self._temporary.name))

    def assertCrLf(self, text, what):
        self.assertNotIn(b"\n", text.replace(b"\r\n", b""),
                         f"{what}: a line that does not end in CR LF")
