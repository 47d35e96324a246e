"""The machines that run the builds for the DOS tests and the differential
test, and what their tests share: the runs and their results, the
fixtures' bytes, and the choice between a skip and a failure.

Every machine is a Machine:

    machine.name             "MS-DOS", "FreeDOS", "DOSBox", "Windows" or
                             "Linux": what a case names a difference by
    Class.require(**options) skips (in CI fails) where the machine cannot
                             run here; raises NotGiven, a skip in CI too,
                             for a machine nobody gave
    machine.run(runs, setup=()) -> [Result]
                             runs each Run in one start, after the
                             commands of `setup`, and reads the results
                             back, in order

A BatchMachine runs one batch file per start, written and read back
here once for every such machine:

    @echo off                       (and the machine's own head)
    ECHO started>STARTED            a marker: the batch began
    setup...
    the lines of run 0              its files 0.O, 0.E and 0.S: standard
    the lines of run 1 ...          output, standard error, exit status
    ECHO ended>ENDED                a marker: the batch reached its end
                                    (and the machine's own tail)

A start that leaves no STARTED is a machine that cannot run here (a skip,
in CI a failure); one that leaves STARTED but no ENDED stopped in the
middle of the batch, which only a fault of what ran explains: that fails
everywhere. A batch line longer than the machine's shell keeps whole
(`longest_line`) is refused before the start.

A DosMachine is a BatchMachine whose runs go through DOSRUN.COM, which
gives the program's standard error (or leaves it on the console) and
exit code to files, since COMMAND.COM can redirect neither; the standard
output is redirected as usual. The DOS machines also give:

    machine.c_drive          a host directory whose tree C: holds; a file
                             without write permission is read-only there
    machine.mount_image(image) -> letter
                             gives a FAT floppy image a drive of its own
                             and returns its letter
    machine.tool(name)       the DOS path of a program of the build
                             beside the batch (BREVLIX.COM, DOSRUN.COM,
                             SCREEN.COM, CLOBBER.COM, and each program a
                             run names)
    machine.result(name)     the DOS path of a file for the test to read
    machine.result_file(name)
                             after run: the host path of what the batch
                             wrote as result(name)

The machines: DosBox (dosbox.py), QemuDos for MS-DOS 4.0 and FreeDOS
(qemu_dos.py), Wine for brevlix.exe under cmd.exe (wine.py) and Linux
for the Linux build chrooted into a tree (linux.py). machines.py holds
the registry that the suites' classes, the CI jobs' filters and the
differential test's machines are made from.

The tests find the DOS build in BREVLIX_DOS_BUILD (build-dos by default).
"""
import os
import pathlib
import re
import shutil
import tempfile
import unittest
from dataclasses import dataclass

BUILD = pathlib.Path(os.environ.get("BREVLIX_DOS_BUILD", "build-dos"))

BANNER = (b"\r\nBrevlix - Norton Guides database title reader\r\n"
          b"Version 1.00 - released 8/26/94\r\n"
          b"Copyright (c) The Brevlix developers. Released under the MIT License.\r\n")
NO_GUIDES = b"\r\nNo NG database files found\r\n"
NOT_A_GUIDE = " is not a Norton Guides file!"

# How much of what a machine said a failure shows.
SAID = 2000


class NotGiven(unittest.SkipTest):
    """A machine nobody gave (a DOS without its boot floppy): no tool that
    failed, so a skip in CI too."""


def cannot_run(reason):
    """Ends a test whose tool cannot run here: a skip with `reason`, or in
    CI (CI set to any value that is not empty) a failure."""
    if os.environ.get("CI"):
        raise AssertionError(f"{reason}\n(CI is set: a suite that cannot "
                             f"run fails)")
    raise unittest.SkipTest(reason)


def built(program):
    """The host path of a program of the DOS build; a build without it
    cannot run the test (a skip, in CI a failure)."""
    path = BUILD / program
    if not path.is_file():
        cannot_run(f"{path} is not built")
    return path


def require_build(programs):
    """Skips (in CI fails) when one of `programs` is not built."""
    for program in programs:
        built(program)


def require_tools(tools, package):
    """Skips (in CI fails) when one of the host programs `tools` is not on
    the PATH."""
    for tool in tools:
        if shutil.which(tool) is None:
            cannot_run(f"{tool} ({package}) is not installed")


def guide(title, signature=b"NG\0"):
    """A guide's header: signature, five bytes not examined, the title
    (text, or the bytes themselves)."""
    if isinstance(title, str):
        title = title.encode("cp437")
    return signature + b"\xff" * 5 + title + b"\0" * 8


def summary(count):
    return NO_GUIDES if count == 0 else b"\r\n%d NG database files found\r\n" % count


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
    """One run of a program: the current directory it starts in (drive
    and path; on Linux a path in the tree), its command tail as typed
    after the program's name, and whether its standard output is closed,
    or open for reading only, or the DOS file it goes to instead of the
    result's. `program` is a program of the build (None: the machine's
    own brevlix); `error_to_console` leaves its standard error on the
    console, where the result has none; `arguments` are the arguments
    themselves, for a machine that splits no command line (Linux; by
    default the tail's blank-separated words); `before` are batch lines
    run just before it, on a machine that runs a batch."""
    directory: str
    tail: str = ""
    close_output: bool = False
    read_only_output: bool = False
    output: str = None
    program: str = None
    error_to_console: bool = False
    arguments: tuple = None
    before: tuple = ()

    def runner_option(self):
        """DOSRUN's option for the standard output, with its blank."""
        if self.close_output:
            return "/C "
        return "/R " if self.read_only_output else ""


@dataclass
class Result:
    out: bytes
    err: bytes  # None where the run's standard error was the console
    status: str  # the exit code, or DOSRUN's word of how the program ended

    def lines(self):
        """The list's lines without their CR LF."""
        return self.out.decode("cp437").split("\r\n")[:-1] if self.out else []


class Machine:
    """A machine that runs a build's program: see the module's text."""
    name = None
    # The file name of the machine's own brevlix.
    brevlix = "BREVLIX.COM"
    # Said after the name in reports: "in qemu", ...
    kind = ""

    @classmethod
    def require(cls, **options):
        """Skips (in CI fails) where the machine cannot run here."""

    def run(self, runs, setup=()):
        raise NotImplementedError


class BatchMachine(Machine):
    """A machine that runs one batch file per start (the module's text).
    A subclass gives tool, result, result_file, run_lines and start, and
    may add lines before and after the batch's own (head, tail)."""
    # The longest batch line the machine's shell keeps whole; None: no
    # limit the runs come near.
    longest_line = None
    encoding = "cp437"
    # Said in messages: "DOSBox", "FreeDOS in qemu", ...
    what = None

    def __init__(self, workdir):
        self.workdir = workdir
        # The programs of the build that a start puts beside the batch:
        # the machine's own, and those its runs name.
        self.programs = []

    def head(self):
        return []

    def tail(self):
        return []

    def run(self, runs, setup=()):
        for run in runs:
            program = run.program or self.brevlix
            if program not in self.programs:
                self.programs.append(program)
        lines = list(setup)
        for number, run in enumerate(runs):
            lines += [*run.before, *self.run_lines(number, run)]
        self.commands(lines)
        return [self.read_result(number, run) for number, run in enumerate(runs)]

    def batch(self, lines):
        """The batch file's lines around `lines`; refuses a line the
        machine's shell would cut."""
        batch = ["@echo off", *self.head(), f"ECHO started>{self.result('STARTED')}",
                 *lines, f"ECHO ended>{self.result('ENDED')}", *self.tail()]
        if self.longest_line is not None:
            too_long = [line for line in batch if len(line) > self.longest_line]
            if too_long:
                raise ValueError(f"batch lines longer than {self.longest_line} "
                                 f"characters, which {self.what} cuts: {too_long}")
        return ("\r\n".join(batch) + "\r\n").encode(self.encoding)

    def commands(self, lines):
        """Runs `lines` as they are, as one batch, in one start; returns
        nothing. Skips (in CI fails) where the batch does not begin, and
        fails where it stops before its end."""
        said = self.start(self.batch(lines))
        if not self.result_file("STARTED").exists():
            cannot_run(f"{self.what} cannot run the batch here; it said:\n"
                       f"{said[-SAID:]}")
        if not self.result_file("ENDED").exists():
            raise AssertionError(f"{self.what} stopped before the end of the "
                                 f"batch; it said:\n{said[-SAID:]}")

    def read_result(self, number, run):
        def read(suffix):
            path = self.result_file(f"{number}.{suffix}")
            return path.read_bytes() if path.exists() else None
        status = read("S")
        return Result(read("O") or b"", None if run.error_to_console else read("E"),
                      status.decode(self.encoding).strip() if status is not None else None)

    def start(self, batch):
        """Runs `batch`, the batch file's bytes, in one start; returns
        what the machine said, as text, with the batch's files there for
        result_file."""
        raise NotImplementedError


class DosMachine(BatchMachine):
    """A DOS: each run goes through DOSRUN.COM."""

    def runner(self):
        """The batch's word for DOSRUN.COM."""
        return self.tool("DOSRUN")

    def numbered(self, number, drive):
        """The batch's name for the files of run `number`, without their
        suffix, from a line on `drive`."""
        return self.result(str(number))

    def program_path(self, program, drive):
        """The batch's name for `program` from a line on `drive`."""
        return self.tool(program)

    def run_lines(self, number, run):
        drive, directory = run.directory.split(":", 1)
        out = self.numbered(number, drive)
        error = "CON" if run.error_to_console else f"{out}.E"
        program = self.program_path(run.program or self.brevlix, drive)
        tail = " " + run.tail if run.tail else ""
        return [f"{drive}:", "CD " + (directory or "\\"),
                f"{self.runner()} {run.runner_option()}{error} {out}.S {program}"
                f"{tail} >{run.output or out + '.O'}"]

    def copy_programs(self, directory):
        """Copies the build's programs the start needs into `directory`."""
        for program in self.programs:
            shutil.copy(built(program), directory / program)


class DosTest(unittest.TestCase):
    """A test case with a fresh machine of the class's DOS in
    `self.machine`, its directories removed at the end, and checks shared
    by the DOS tests. A subclass sets `machine_class`; it starts with the
    class's `machine_options`. machines.test_classes makes one for each
    DOS of the registry."""
    machine_class = None
    machine_options = {}

    def setUp(self):
        self.machine_class.require(**self.machine_options)
        self._temporary = tempfile.TemporaryDirectory(prefix="brevlix-dos-")
        self.addCleanup(self._temporary.cleanup)
        self.machine = self.machine_class(pathlib.Path(self._temporary.name),
                                          **self.machine_options)

    def differs(self, differences, name, expected):
        """What this DOS gives where `differences`, a map of a case's name
        to a map of DOS names to what that DOS gives, names it; otherwise
        `expected`, MS-DOS's."""
        return differences.get(name, {}).get(self.machine.name, expected)

    def assertEndsAtTheFailedWrite(self, long, alone, reason, guides):
        """`long` wrote `guides` guides in a list longer than its buffer,
        then a specification after it, to an output that fails with
        `reason`; `alone` the same list without the specification after
        it. The run stopped at the first failed write: status 255, the
        report and a summary of fewer guides than the list holds, and
        nothing more searched than by `alone`."""
        self.assertEqual(long.status, "255")
        head = BANNER + b"brevlix: cannot write the list: " + reason + b"\r\n"
        match = re.fullmatch(re.escape(head) + rb"\r\n(\d+) NG database files found\r\n",
                             long.err)
        self.assertIsNotNone(match, f"no report and summary after the banner: {long.err!r}")
        self.assertIn(int(match.group(1)), range(1, guides))
        self.assertEqual(long.err, alone.err)

    def assertCrLf(self, text, what):
        self.assertNotIn(b"\n", text.replace(b"\r\n", b""),
                         f"{what}: a line that does not end in CR LF")
