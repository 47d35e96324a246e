"""The harness itself, without a DOS: when a machine that cannot run skips
and when it fails, what a start that stops short gives, the longest batch
line, and the registry's classes, filters and reports. The machines'
programs are fakes on a PATH of the test's own; mtools and mkfs.fat run
for real where the harness makes disks.

Run from dostest/: python3 -m unittest -v harness_test"""
import fnmatch
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

import dosmachine
import machines
import qemu_dos
from dosbox import PROGRAMS as DOSBOX_PROGRAMS
from dosbox import DosBox
from dosmachine import NotGiven, Result, Run, cannot_run
from qemu_dos import PROGRAMS as QEMU_PROGRAMS
from qemu_dos import QEMU, Dos, QemuDos
from linux import Linux
from wine import Wine

# The values of CI that make a suite that cannot run fail: any that is
# not empty, "0" and "false" too.
CI_VALUES = {None: "skip", "": "skip", "1": "fail", "true": "fail", "0": "fail",
             "false": "fail"}

# Where the real programs are, mkfs.fat's directories included.
HOST_PATH = f"{os.environ.get('PATH', '')}:{qemu_dos.SYSTEM_PROGRAMS}"
EVERY_TOOL = ("dosbox", QEMU, *qemu_dos.MTOOLS, "mkfs.fat")

# A DOSBox that writes the markers named in FAKE_WRITES where the batch
# would, and says so.
FAKE_DOSBOX = """#!/bin/sh
c=$(sed -n 's/^mount c "\\(.*\\)"$/\\1/p' "$2")
for marker in $FAKE_WRITES; do echo x > "$c/R/$marker"; done
echo "the fake DOSBox wrote: $FAKE_WRITES"
"""

# A qemu that writes the markers named in FAKE_WRITES to the results
# disk, the screen file to the boot floppy where FAKE_SCREEN is set, waits
# for its monitor's quit where FAKE_HANG is set, and exits with
# FAKE_STATUS.
FAKE_QEMU = """#!{python}
import os, subprocess, sys
env = dict(os.environ, MTOOLS_NO_VFAT="1", MTOOLS_SKIP_CHECK="1")
files = [a.split("file=", 1)[1] for a in sys.argv if "file=" in a]
floppy = next(f for f in files if f.endswith("A.img"))
results = next(f for f in files if f.endswith("D.img"))
work = os.path.dirname(floppy)
def put(image, name):
    path = os.path.join(work, os.path.basename(name))
    with open(path, "w") as marker:
        marker.write("x")
    subprocess.run(["mcopy", "-o", "-i", image, path, "::" + name], env=env, check=True)
for marker in os.environ.get("FAKE_WRITES", "").split():
    put(f"{{results}}@@{offset}", "R/" + marker)
if os.environ.get("FAKE_SCREEN"):
    put(floppy, "SCREEN.TXT")
print("the fake qemu was here")
if os.environ.get("FAKE_HANG"):
    for line in sys.stdin:
        if line.strip() == "quit":
            break
sys.exit(int(os.environ.get("FAKE_STATUS", "3")))
""".format(python=sys.executable, offset=qemu_dos.PARTITION_START * qemu_dos.SECTOR)


# A wine whose cmd.exe does what a batch's ECHO lines say, and gives
# each run the status in FAKE_STATUSES, a word a start, and the last for
# the starts after; each start adds a line to FAKE_LOG.
FAKE_WINE = """#!{python}
import os, pathlib, re, sys
devices = pathlib.Path(os.environ["WINEPREFIX"]) / "dosdevices"
def host(path):
    drive, rest = path.split(":", 1)
    return devices.joinpath(drive.lower() + ":", *rest.strip("\\\\").split("\\\\"))
with open(os.environ["FAKE_LOG"], "a") as log:
    log.write("start\\n")
starts = len(pathlib.Path(os.environ["FAKE_LOG"]).read_text().split())
statuses = os.environ["FAKE_STATUSES"].split()
status = statuses[min(starts, len(statuses)) - 1]
for line in host(sys.argv[3]).read_text(encoding="latin-1").splitlines():
    echo = re.fullmatch(r"(?i)echo (.*?) ?> ?(\\S+)", line)
    if echo:
        text = status if echo.group(1) == "%ERRORLEVEL%" else echo.group(1)
        host(echo.group(2)).write_text(text + "\\n")
""".format(python=sys.executable)


def executable(path, text):
    path.write_text(text)
    path.chmod(0o755)


class HarnessFixture(unittest.TestCase):
    """A temporary directory that DOSBox's user may read, with a PATH of
    stubs (`tools`), a build of stubs (`build`) and a FAT boot floppy of
    no DOS (`dos`)."""

    def setUp(self):
        temporary = tempfile.TemporaryDirectory(prefix="brevlix-harness-")
        self.addCleanup(temporary.cleanup)
        self.root = pathlib.Path(temporary.name)
        self.root.chmod(0o755)
        self.bin = self.root / "bin"
        self.build = self.root / "build"
        for directory in (self.bin, self.build):
            directory.mkdir()
            directory.chmod(0o755)
        for program in {*DOSBOX_PROGRAMS, *QEMU_PROGRAMS, "LEAVE.COM"}:
            (self.build / program).write_bytes(b"\xc3")
        floppy = self.root / "floppy.img"
        self.dos = Dos("Test DOS", floppy, "TEST_FLOPPY", False)
        for patch in (mock.patch.object(dosmachine, "BUILD", self.build),
                      mock.patch.object(qemu_dos, "SYSTEM_PROGRAMS", str(self.bin)),
                      mock.patch.dict(os.environ, {"PATH": str(self.bin)})):
            patch.start()
            self.addCleanup(patch.stop)

    def tools(self, present, real=()):
        """Puts stubs of `present` on the PATH, and links to the host's own
        `real` programs, which must be there."""
        for name in present:
            executable(self.bin / name, "#!/bin/sh\nexit 0\n")
        for name in real:
            found = shutil.which(name, path=HOST_PATH)
            if found is None:
                cannot_run(f"{name} is not installed")
            (self.bin / name).unlink(missing_ok=True)
            (self.bin / name).symlink_to(found)

    def ci(self, value):
        """The environment with CI set to `value` (None: unset)."""
        environment = {key: item for key, item in os.environ.items() if key != "CI"}
        if value is not None:
            environment["CI"] = value
        return mock.patch.dict(os.environ, environment, clear=True)

    def assertSkipsOrFails(self, call, reason):
        """Outside CI `call` skips with `reason`; with each value of CI that
        counts it fails with it."""
        for value, expected in CI_VALUES.items():
            with self.subTest(CI=value), self.ci(value):
                kind = unittest.SkipTest if expected == "skip" else AssertionError
                self.assertEnds(call, kind, reason)

    def assertFailsEverywhere(self, call, reason):
        for value in CI_VALUES:
            with self.subTest(CI=value), self.ci(value):
                self.assertEnds(call, AssertionError, reason)

    def assertEnds(self, call, kind, reason):
        """`call` raises `kind` (a skip is caught here, so that one where a
        failure is due fails the test rather than skipping it) with
        `reason` in its text."""
        try:
            call()
        except unittest.SkipTest as raised:
            self.assertIs(kind, unittest.SkipTest, f"a skip: {raised}")
            self.assertIn(reason, str(raised))
        except AssertionError as raised:
            self.assertIs(kind, AssertionError, f"a failure: {raised}")
            self.assertIn(reason, str(raised))
        else:
            self.fail(f"no {kind.__name__}")


class CannotRunTest(HarnessFixture):
    """A missing tool or program: a skip with the true reason, in CI a
    failure; a DOS nobody gave: a skip in CI too."""

    def test_cannot_run_counts_every_value_of_ci(self):
        self.assertSkipsOrFails(lambda: cannot_run("the reason"), "the reason")

    def test_a_missing_tool_or_program(self):
        options = {"dos": self.dos}
        cases = [
            # machine, options, what is missing, the reason given
            (DosBox, {}, "dosbox", "dosbox (DOSBox) is not installed"),
            (QemuDos, options, QEMU, f"{QEMU} (qemu) is not installed"),
            *[(QemuDos, options, tool, f"{tool} (mtools) is not installed")
              for tool in qemu_dos.MTOOLS],
            (QemuDos, options, "mkfs.fat", "mkfs.fat (dosfstools) is not installed"),
            *[(DosBox, {}, program, f"{program} is not built")
              for program in DOSBOX_PROGRAMS],
            *[(QemuDos, options, program, f"{program} is not built")
              for program in QEMU_PROGRAMS],
            (QemuDos, options, "floppy", "the Test DOS floppy is not there"),
        ]
        for machine, options, missing, reason in cases:
            with self.subTest(machine=machine.__name__, missing=missing):
                self.tools(EVERY_TOOL)
                self.dos.floppy.write_bytes(b"")
                if missing == "floppy":
                    self.dos.floppy.unlink()
                elif missing.endswith(".COM"):
                    (self.build / missing).unlink()
                else:
                    (self.bin / missing).unlink()
                self.assertSkipsOrFails(lambda: machine.require(**options), reason)
                for program in DOSBOX_PROGRAMS + QEMU_PROGRAMS:
                    (self.build / program).write_bytes(b"\xc3")

    def test_everything_there(self):
        self.tools(EVERY_TOOL)
        self.dos.floppy.write_bytes(b"")
        for machine, options in [(DosBox, {}), (QemuDos, {"dos": self.dos})]:
            with self.subTest(machine.__name__), self.ci("true"):
                machine.require(**options)

    def test_a_dos_nobody_gave(self):
        nobody = Dos("Test DOS", None, "TEST_FLOPPY", False)
        self.tools(EVERY_TOOL)
        for value in CI_VALUES:
            with self.subTest(CI=value), self.ci(value):
                for call in (lambda: QemuDos.require(dos=nobody),
                             lambda: QemuDos(self.root, dos=nobody)):
                    try:
                        call()
                    except unittest.SkipTest as raised:
                        self.assertIsInstance(raised, NotGiven)
                        self.assertIn("TEST_FLOPPY names no boot floppy", str(raised))
                    else:
                        self.fail("no NotGiven")


class StartTest(HarnessFixture):
    """What a start gives: a batch never begun is a machine that cannot
    run (a skip, in CI a failure); one begun and stopped fails everywhere,
    as only a fault of what ran stops it; one that ends gives its runs'
    results. Each with what the machine said."""

    def dosbox(self, writes):
        executable(self.bin / "dosbox", FAKE_DOSBOX)
        self.tools([], real=("sed",))
        workdir = self.root / f"box-{len(list(self.root.iterdir()))}"
        workdir.mkdir()
        machine = DosBox(workdir)
        return mock.patch.dict(os.environ, {"FAKE_WRITES": writes}), machine

    def qemu(self, **environment):
        self.tools([QEMU])
        executable(self.bin / QEMU, FAKE_QEMU)
        self.tools([], real=("mformat", *qemu_dos.MTOOLS, "mkfs.fat"))
        subprocess.run(["mformat", "-C", "-f", "1440", "-i", self.dos.floppy, "::"],
                       check=True, capture_output=True)
        workdir = self.root / f"qemu-{len(list(self.root.iterdir()))}"
        workdir.mkdir()
        machine = QemuDos(workdir, dos=self.dos, timeout=1)
        return mock.patch.dict(os.environ, environment), machine

    def test_dosbox(self):
        runs = [Run(r"C:\\", "X")]
        for writes, expected in [("", "cannot run"), ("STARTED", "stopped"),
                                 ("STARTED ENDED", "ended")]:
            with self.subTest(writes=writes):
                environment, machine = self.dosbox(writes)
                with environment:
                    self.check(lambda: machine.run(runs), expected,
                               f"the fake DOSBox wrote: {writes}")

    def test_qemu(self):
        runs = [Run(r"C:\\", "X")]
        cases = [
            ({"FAKE_STATUS": "1"}, "cannot run", "does not start in qemu (status 1)"),
            ({"FAKE_WRITES": "STARTED"}, "stopped", "the fake qemu was here"),
            ({"FAKE_WRITES": "STARTED ENDED", "FAKE_STATUS": "1"}, "stopped",
             "ended the batch but not the machine (status 1)"),
            # The DOS booted and ended the machine, but never began the
            # batch: the screen it kept tells why.
            ({"FAKE_SCREEN": "1"}, "stopped", "did not start the batch"),
            ({"FAKE_WRITES": "STARTED", "FAKE_HANG": "1"}, "stopped",
             "did not end within 1 s"),
            ({"FAKE_WRITES": "STARTED ENDED"}, "ended", None),
        ]
        for environment, expected, said in cases:
            with self.subTest(environment=environment):
                patch, machine = self.qemu(**environment)
                with patch:
                    self.check(lambda: machine.run(runs), expected, said)

    def check(self, start, expected, said):
        if expected == "cannot run":
            self.assertSkipsOrFails(start, said)
        elif expected == "stopped":
            self.assertFailsEverywhere(start, said)
        else:
            with self.ci("true"):
                self.assertEqual(start(), [Result(b"", None, None)])

    def test_the_longest_batch_line(self):
        # COMMAND.COM of MS-DOS 4.0 keeps 127 characters of a line.
        for length, kept in [(127, True), (128, False)]:
            with self.subTest(length=length):
                patch, machine = self.qemu(FAKE_WRITES="STARTED ENDED")
                line = "REM " + "x" * (length - len("REM "))
                with patch:
                    if kept:
                        machine.run([], setup=[line])
                    else:
                        with self.assertRaises(ValueError):
                            machine.run([], setup=[line])
                        self.assertFalse(machine.image("D").exists(),
                                         "a boot for a batch refused")

    def test_a_program_of_the_build_that_a_run_names(self):
        environment, machine = self.dosbox("STARTED ENDED")
        (self.build / "LEAVE.COM").unlink()
        with environment:
            self.assertSkipsOrFails(
                lambda: machine.run([Run(r"C:\\", "1 X", program="LEAVE.COM")]),
                "LEAVE.COM is not built")


class WineTest(HarnessFixture):
    """A run that wine's cmd.exe could not start (status 9009) goes again
    once, in a start of its own."""

    def test_a_run_that_cmd_could_not_start(self):
        for statuses, starts, status in [("0", 1, "0"), ("9009 0", 2, "0"),
                                         ("9009 9009 0", 2, "9009")]:
            with self.subTest(statuses=statuses):
                work = self.root / f"wine-{len(list(self.root.iterdir()))}"
                prefix = work / "prefix"
                (prefix / "dosdevices").mkdir(parents=True)
                executable(self.bin / "wine", FAKE_WINE)
                self.tools([], real=("setarch", "uname"))
                (self.build / "BREVLIX.EXE").write_bytes(b"MZ")
                log = work / "log"
                machine = Wine(work / "W1", prefix=prefix, exe=self.build / "BREVLIX.EXE")
                machine.mount_directory("e", work)
                environment = {"FAKE_STATUSES": statuses, "FAKE_LOG": str(log),
                               "WINEPREFIX": str(prefix)}
                # With CI set, so that a batch never begun fails here.
                with mock.patch.dict(os.environ, environment), self.ci("true"):
                    results = machine.run([Run(r"E:\\", "X")])
                self.assertEqual([result.status for result in results], [status])
                self.assertEqual(len(log.read_text().split()), starts)


class LinuxTest(unittest.TestCase):
    """The Linux machine runs a program chrooted into its tree, in the
    run's directory, with the run's arguments as they are, and takes away
    what it put in the tree. The host's own programs stand in for the
    build."""

    def test_runs_in_the_tree(self):
        Linux.require(binary=shutil.which("true") or "/bin/true")
        cases = [
            # program, run, what it writes, status
            ("pwd", Run("/SUB/DEEP"), b"/SUB/DEEP\n", "0"),
            ("printf", Run("/", arguments=("%s|", "a  b", '"c"')), b'a  b|"c"|', "0"),
            ("printf", Run("/", "%s| x  y"), b"x|y|", "0"),
            ("ls", Run("/"), b"SUB\n", "0"),
            ("false", Run("/"), b"", "1"),
        ]
        for program, run, out, status in cases:
            with self.subTest(program=program, run=run):
                found = shutil.which(program)
                if found is None:
                    self.skipTest(f"{program} is not installed")
                with tempfile.TemporaryDirectory(prefix="brevlix-linux-") as work:
                    machine = Linux(pathlib.Path(work), binary=found)
                    (machine.c_drive / "SUB" / "DEEP").mkdir(parents=True)
                    result, = machine.run([run])
                    self.assertEqual((result.out, result.status), (out, status))
                    self.assertEqual([entry.name for entry in machine.c_drive.iterdir()],
                                     ["SUB"])


class RegistryTest(unittest.TestCase):
    """The classes, filters and reports made from the registry."""

    class ProbeCases:
        def test_nothing(self):
            pass

    def test_each_job_picks_the_classes_of_its_doses(self):
        classes = machines.test_classes(self.ProbeCases)
        for job, doses in [("dos", {"DOSBox"}),
                           ("dos-kernels", {"MS-DOS", "FreeDOS"}),
                           ("differential", {"MS-DOS", "FreeDOS", "DOSBox"})]:
            with self.subTest(job):
                options = machines.job_filter(job)
                self.assertEqual(options[0::2], ["-k"] * (len(options) // 2))
                # unittest's -k WORD picks the tests whose names hold WORD.
                patterns = [f"*{word}*" for word in options[1::2]]
                picked = {cls.machine_options.get("dos", cls.machine_class).name
                          for name, cls in classes.items()
                          if any(fnmatch.fnmatchcase(f"harness_test.{name}.test_nothing",
                                                     pattern) for pattern in patterns)}
                self.assertEqual(picked, doses)

    def test_a_class_starts_its_machine_with_the_entrys_options(self):
        for dos in machines.DOSES:
            with self.subTest(dos.name):
                cls = machines.test_classes(self.ProbeCases, [dos])[f"ProbeOn{dos.key}"]
                self.assertIs(cls.machine_class, dos.machine_class)
                self.assertEqual(cls.machine_options, dos.options)
                self.assertTrue(issubclass(cls, dosmachine.DosTest))

    def test_the_report_says_what_became_of_each_machine(self):
        class Ready(dosmachine.Machine):
            name = "Ready"

        class Missing(dosmachine.Machine):
            name = "Missing"

            @classmethod
            def require(cls, **options):
                cannot_run("its tool is not installed")

        class Nobody(dosmachine.Machine):
            name = "Nobody"
            kind = "in qemu"

            @classmethod
            def require(cls, **options):
                raise NotGiven("NOBODY_FLOPPY names no boot floppy")

        entries = [machines.Entry(cls.name, cls.name, ("job",), cls)
                   for cls in (Ready, Missing, Nobody)]
        entries.append(machines.Entry("Elsewhere", "Elsewhere", ("other",), Ready))
        expected = ["== machines that ran: Ready",
                    "== machines that cannot run here (skipped): Missing "
                    "(its tool is not installed)",
                    "== machines not given: Nobody in qemu "
                    "(NOBODY_FLOPPY names no boot floppy)"]
        for value in CI_VALUES:
            environment = {key: item for key, item in os.environ.items() if key != "CI"}
            if value is not None:
                environment["CI"] = value
            with self.subTest(CI=value), mock.patch.object(machines, "MACHINES", entries), \
                    mock.patch.dict(os.environ, environment, clear=True):
                self.assertEqual(machines.report("job"), expected)


if __name__ == "__main__":
    unittest.main()
