"""Runs the Linux build chrooted into a tree, so that its absolute paths
name the tree's files: each run by itself through unshare (as root, or
in a user namespace of its own), many at a time. There is no batch and
no shell: a run's arguments go to the program as they are.

    machine = Linux(workdir)
    write_tree(machine.c_drive, {...})           # the chroot's root
    results = machine.run([Run("/SUB", arguments=("*.ng",)), ...])

A run's directory is a path in the tree; its arguments are Run.arguments
(by default the tail's blank-separated words). The build, its loader and
its libraries are copied into the tree for the runs, in a directory that
brevlix passes over (its name begins with '.'), and removed after them.
A result's status is the exit code as text, or minus the signal that
ended the program.

Where unshare cannot chroot here or the build is missing, a suite skips
with the reason, and in CI fails.
"""
import concurrent.futures
import os
import pathlib
import re
import shutil
import subprocess

from dosmachine import Machine, Result, cannot_run

LINUX_BINARY = pathlib.Path(os.environ.get("BREVLIX_BINARY", "build/brevlix"))
# Where the build and what it loads lie in the tree.
TOOLS = ".brevlix"
# Runs at once.
PARALLEL = 8
# For a run that hangs.
RUN_TIMEOUT = 60


def unshare(root, *command, directory="/"):
    """The command that runs `command` chrooted into `root`, in
    `directory` there."""
    return ["unshare", *([] if os.geteuid() == 0 else ["-r"]), "-R", str(root),
            "-w", directory, *command]


def chroot_works():
    """Whether runs can be chrooted here: as root, or in a user namespace."""
    try:
        return subprocess.run(unshare("/", "true"), capture_output=True,
                              check=False, timeout=30).returncode == 0
    except OSError:
        return False


def loaded_files(binary):
    """`binary`, its loader and its libraries."""
    done = subprocess.run(["ldd", str(binary)], capture_output=True, text=True,
                          check=False)
    files = [binary]
    for text in done.stdout.splitlines():
        found = re.search(r"(/\S+) \(0x", text)
        if found:
            files.append(pathlib.Path(found.group(1)))
    return files


class Linux(Machine):
    """The Linux build chrooted into `c_drive`: see the module's text."""
    name = "Linux"
    brevlix = "brevlix"

    def __init__(self, workdir, binary=None, parallel=PARALLEL, timeout=RUN_TIMEOUT):
        self.workdir = workdir
        self.binary = pathlib.Path(binary or LINUX_BINARY).resolve()
        self.parallel = parallel
        self.timeout = timeout
        self.c_drive.mkdir(parents=True, exist_ok=True)

    @classmethod
    def require(cls, binary=None, **options):
        binary = pathlib.Path(binary or LINUX_BINARY)
        if not binary.is_file():
            cannot_run(f"{binary} is not built")
        if not chroot_works():
            cannot_run("the Linux runs cannot be chrooted here: neither root "
                       "nor a user namespace")

    @property
    def c_drive(self):
        return self.workdir / "root"

    def run(self, runs, setup=()):
        if setup:
            raise ValueError("the Linux machine runs no commands but its runs")
        files = loaded_files(self.binary)
        tools = self.c_drive / TOOLS
        tools.mkdir()
        try:
            for file in files:
                shutil.copy(file, tools / file.name)
            # None for a static build, which needs no loader.
            loader = next((file.name for file in files
                           if file.name.startswith("ld-")), None)
            with concurrent.futures.ThreadPoolExecutor(self.parallel) as pool:
                return list(pool.map(lambda run: self._run_one(run, loader), runs))
        finally:
            shutil.rmtree(tools)

    def _run_one(self, run, loader):
        tools = "/" + TOOLS
        program = run.program or self.binary.name
        arguments = run.arguments if run.arguments is not None else run.tail.split()
        load = [f"{tools}/{loader}", "--library-path", tools] if loader else []
        command = unshare(self.c_drive, *load, f"{tools}/{program}", *arguments,
                          directory=run.directory)
        try:
            done = subprocess.run(command, capture_output=True,
                                  timeout=self.timeout, check=False)
        except subprocess.TimeoutExpired as error:
            raise AssertionError(f"{program} {arguments} did not end within "
                                 f"{self.timeout} s") from error
        return Result(done.stdout, done.stderr, str(done.returncode))
