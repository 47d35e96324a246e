"""Runs brevlix.exe under wine, many runs per start: one cmd.exe batch of
dosmachine.py's BatchMachine, started through cmake/wine-fixed-layout.sh
as the Windows build's own tests start wine. cmd.exe redirects the
standard error itself (2>) and gives the exit status as %ERRORLEVEL%, so
no runner is needed.

    machine = Wine(workdir)                    # the prefix of build-win
    machine.mount_directory("e", tree)         # E: a host directory
    results = machine.run([Run(r"E:\\SUB", '"A B" *.NG'), ...])

A run's tail is the command line as typed after the program's name.
The machine's files (the programs, the batch, the results) lie in
`workdir`, whose files a start removes first, reached through the drive
RESULTS_DRIVE mapped to the directory above it. The drives live in the
prefix (its dosdevices), which every machine on it shares: machines that
run at once map different letters, and RESULTS_DRIVE to one directory.
Under load, wine's cmd.exe now and then fails to start a program (status
9009, "Can't recognize ..."): such runs go again once, in a start of
their own.

Where wine, the prefix or brevlix.exe is missing, or wine cannot run the
batch, a suite skips with the reason, and in CI fails.
"""
import os
import pathlib
import shutil
import subprocess

from dosmachine import BatchMachine, cannot_run, require_tools

WINDOWS_BUILD = pathlib.Path(os.environ.get("BREVLIX_WINDOWS_BUILD", "build-win"))
# wine as the Windows build's tests start it: with a fixed address layout.
WINE = pathlib.Path(__file__).resolve().parent.parent / "cmake/wine-fixed-layout.sh"
# One start with a few hundred runs takes some seconds; this is for a
# batch that hangs.
START_TIMEOUT = 120
RESULTS_DRIVE = "R"
# cmd.exe's status for a program it could not start.
CMD_CANNOT_START = "9009"


def map_drive(devices, letter, target):
    """Points the drive `letter` of a prefix's `devices` at `target`,
    replacing at once what it pointed at, so that machines that map the
    same letter to the same directory at the same time do no harm."""
    link = devices / f"{letter.lower()}:"
    if link.is_symlink() and os.readlink(link) == str(target):
        return
    new = devices / f".{letter.lower()}.{os.getpid()}.{id(target)}"
    if new.is_symlink():
        new.unlink()
    new.symlink_to(target)
    os.replace(new, link)


class Wine(BatchMachine):
    """brevlix.exe under wine: see the module's text."""
    name = "Windows"
    what = "wine"
    brevlix = "BREVLIX.EXE"
    kind = "under wine"
    encoding = "latin-1"

    def __init__(self, workdir, prefix=None, exe=None, timeout=START_TIMEOUT):
        super().__init__(workdir)
        self.prefix = pathlib.Path(prefix or WINDOWS_BUILD / "wineprefix").resolve()
        self.exe = pathlib.Path(exe or WINDOWS_BUILD / "brevlix.exe").resolve()
        self.timeout = timeout
        self.drives = {}

    @classmethod
    def require(cls, prefix=None, exe=None, **options):
        require_tools(["wine"], "wine")
        exe = pathlib.Path(exe or WINDOWS_BUILD / "brevlix.exe")
        if not exe.is_file():
            cannot_run(f"{exe} is not built")
        prefix = pathlib.Path(prefix or WINDOWS_BUILD / "wineprefix")
        if not (prefix / "dosdevices").is_dir():
            cannot_run(f"no wine prefix in {prefix}: see docs/windows.md")

    def mount_directory(self, letter, directory):
        self.drives[letter] = pathlib.Path(directory).resolve()

    def tool(self, name):
        return rf"{RESULTS_DRIVE}:\{self.workdir.name}\{name}"

    def result(self, name):
        return self.tool(name)

    def result_file(self, name):
        return self.workdir / name

    def run_lines(self, number, run):
        drive, directory = run.directory.split(":", 1)
        out = self.result(str(number))
        tail = " " + run.tail if run.tail else ""
        return [f"{drive}:", "cd " + (directory or "\\"),
                f"{self.tool(run.program or self.brevlix)}{tail} "
                f"> {run.output or out + '.O'} 2> {out}.E",
                f"echo %ERRORLEVEL% > {out}.S"]

    def run(self, runs, setup=()):
        results = super().run(runs, setup)
        again = [number for number, result in enumerate(results)
                 if result.status == CMD_CANNOT_START]
        if again:
            redone = super().run([runs[number] for number in again], setup)
            for number, result in zip(again, redone):
                results[number] = result
        return results

    def start(self, batch):
        devices = self.prefix / "dosdevices"
        if not devices.is_dir():
            cannot_run(f"no wine prefix in {self.prefix}: see docs/windows.md")
        self.workdir.mkdir(parents=True, exist_ok=True)
        for entry in self.workdir.iterdir():
            if entry.is_file():
                entry.unlink()
        for letter, directory in self.drives.items():
            map_drive(devices, letter, directory)
        map_drive(devices, RESULTS_DRIVE, self.workdir.resolve().parent)
        for program in self.programs:
            source = self.exe if program == self.brevlix else self.exe.parent / program
            shutil.copy(source, self.workdir / program)
        (self.workdir / "RUN.BAT").write_bytes(batch)
        environment = dict(os.environ, WINEPREFIX=str(self.prefix),
                           WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        try:
            done = subprocess.run([WINE, "cmd", "/c", self.tool("RUN.BAT")],
                                  stdin=subprocess.DEVNULL, capture_output=True,
                                  env=environment, timeout=self.timeout,
                                  check=False)
            return (done.stdout + done.stderr).decode(errors="replace")
        except subprocess.TimeoutExpired as error:
            return f"(stopped after its timeout, {self.timeout} s) {error}"
        except OSError as error:
            return f"(it does not start: {error})"
