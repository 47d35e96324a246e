"""Runs DOS programs in DOSBox for the DOS tests, many runs per start.

DOSBox runs headless with a configuration of its own: its [autoexec]
mounts host directories as drives, calls one batch file and exits. The
batch and its runs are dosmachine.py's (a DosMachine): the programs and
the batch lie in C:\\B, the results in C:\\R. DOSBox's own exit status says
nothing (it is 0 even for a configuration it cannot read), so what a
start did is judged by the files it wrote.

Run as root, DOSBox would open any host file for writing, a read-only one
too; so as root DOSBox runs as nobody, to whom the start's files are
given, and a file's permissions hold as DOS's read-only attribute does.
(DOSBox 0.74 keeps no read-only attribute of a FAT image on opening.)

    machine = DosBox(workdir)
    machine.mount_directory("e", tree)          # E: a host directory
    letter = machine.mount_image(floppy_image)  # A:, then B:
"""
import os
import pwd
import shutil
import subprocess

from dosmachine import DosMachine, require_build, require_tools

PROGRAMS = ("BREVLIX.COM", "DOSRUN.COM", "SCREEN.COM", "CLOBBER.COM")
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


class DosBox(DosMachine):
    """One start of DOSBox. C: is a fresh directory holding the programs;
    tests add their fixtures under `c_drive` and mount more drives. What
    DOSBox mounts lies under `workdir`, which a run as root gives to
    UNPRIVILEGED_USER."""
    name = "DOSBox"
    what = "DOSBox"

    def __init__(self, workdir, timeout=START_TIMEOUT):
        super().__init__(workdir)
        self.timeout = timeout
        self.mounts = []
        self.floppies = 0
        self.programs = list(PROGRAMS)

    @classmethod
    def require(cls, **options):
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

    def mount_directory(self, letter, directory):
        self.mounts.append(f'mount {letter} "{directory}"')

    def tool(self, name):
        return rf"C:\{TOOLS_DIR}\{name}"

    def result(self, name):
        return rf"C:\{RESULTS_DIR}\{name}"

    def result_file(self, name):
        """The host path of a file that the batch writes as C:\\R\\name."""
        return self.c_drive / RESULTS_DIR / name

    def start(self, batch):
        tools = self.c_drive / TOOLS_DIR
        results = self.c_drive / RESULTS_DIR
        tools.mkdir(parents=True, exist_ok=True)
        shutil.rmtree(results, ignore_errors=True)
        results.mkdir()
        self.copy_programs(tools)
        (tools / "RUN.BAT").write_bytes(batch)

        autoexec = [f'mount c "{self.c_drive}"', *self.mounts,
                    rf"call C:\{TOOLS_DIR}\RUN.BAT", "exit"]
        configuration = self.workdir / "dosbox.conf"
        configuration.write_text(CONFIGURATION.format(autoexec="\n".join(autoexec)))
        environment = dict(os.environ, SDL_VIDEODRIVER="dummy",
                           SDL_AUDIODRIVER="dummy", HOME=str(self.workdir))
        log = self.workdir / "dosbox.log"
        user = unprivileged(self.workdir)
        stopped = ""
        try:
            with open(log, "wb") as output:
                subprocess.run(["dosbox", "-conf", str(configuration), "-exit"],
                               stdin=subprocess.DEVNULL, stdout=output,
                               stderr=subprocess.STDOUT, env=environment,
                               timeout=self.timeout, check=False, **user)
        except subprocess.TimeoutExpired:
            stopped = f"\n(stopped after its timeout, {self.timeout} s)"
        except OSError as error:
            stopped = f"\n(it does not start: {error})"
        return log.read_text(errors="replace") + stopped


def require_programs():
    """Skips (in CI fails) when DOSBox or a program of the build is
    missing."""
    require_tools(["dosbox"], "DOSBox")
    require_build(PROGRAMS)
