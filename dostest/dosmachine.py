"""What the DOS tests share, whichever DOS runs BREVLIX.COM: the runs and
their results, the fixtures' bytes, and the machine that every DOS
harness is (DOSBox in dosbox.py; MS-DOS 4.0 and FreeDOS in qemu in
qemu_dos.py).

A machine holds one start of its DOS:

    machine.name             "MS-DOS", "FreeDOS" or "DOSBox": what a
                             case names a difference by
    machine.c_drive          a host directory whose tree C: holds; a file
                             without write permission is read-only there
    machine.mount_image(image) -> letter
                             gives a FAT floppy image a drive of its own
                             and returns its letter
    machine.tool(name)       the DOS path of a program of the build
                             (BREVLIX.COM, DOSRUN.COM, SCREEN.COM,
                             CLOBBER.COM)
    machine.result(name)     the DOS path of a file for the test to read
    machine.run(runs, setup=()) -> [Result]
                             runs each Run in one start, after the DOS
                             commands of `setup`
    machine.result_file(name)
                             after run: the host path of what the batch
                             wrote as result(name)

Where a machine or a tool a suite needs cannot run, the suite skips and
says why; in CI (the environment variable CI set) it fails instead, so
that a passing run means the tests ran.

The tests find the DOS build in BREVLIX_DOS_BUILD (build-dos by default).
"""
import os
import pathlib
import re
import tempfile
import unittest
from dataclasses import dataclass

BUILD = pathlib.Path(os.environ.get("BREVLIX_DOS_BUILD", "build-dos"))

BANNER = (b"\r\nBrevlix - Norton Guides database title reader\r\n"
          b"Version 1.00 - released 8/26/94\r\n"
          b"Copyright (c) The Brevlix developers. Released under the MIT License.\r\n")
NO_GUIDES = b"\r\nNo NG database files found\r\n"
NOT_A_GUIDE = " is not a Norton Guides file!"


def cannot_run(reason):
    """Ends a test whose tool cannot run here: a skip with `reason`, or in
    CI a failure."""
    if os.environ.get("CI"):
        raise AssertionError(f"{reason}\n(CI is set: a suite that cannot "
                             f"run fails)")
    raise unittest.SkipTest(reason)


def require_build(programs):
    """Fails when one of `programs` is not built."""
    for program in programs:
        if not (BUILD / program).is_file():
            raise AssertionError(f"{BUILD / program} is not built")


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
    """One run of BREVLIX.COM: the current directory it starts in (drive
    and path), its command tail as typed after the program's name, and
    whether its standard output is closed, or open for reading only, or
    the DOS file it goes to instead of the result's."""
    directory: str
    tail: str = ""
    close_output: bool = False
    read_only_output: bool = False
    output: str = None

    def runner_option(self):
        """DOSRUN's option for the standard output, with its blank."""
        if self.close_output:
            return "/C "
        return "/R " if self.read_only_output else ""


@dataclass
class Result:
    out: bytes
    err: bytes
    status: str  # DOSRUN's line: the exit code, or how the program ended

    def lines(self):
        """The list's lines without their CR LF."""
        return self.out.decode("cp437").split("\r\n")[:-1] if self.out else []


class DosTest(unittest.TestCase):
    """A test case with a fresh machine of the class's DOS in
    `self.machine`, its directories removed at the end, and checks shared
    by the DOS tests. A subclass sets `machine_class`; it starts with the
    class's `machine_options`."""
    machine_class = None
    machine_options = {}

    def setUp(self):
        self.machine_class.require()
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
