"""Runs DOS programs on a real DOS kernel for the DOS tests: MS-DOS 4.0 or
FreeDOS, booted from a copy of its floppy in qemu-system-i386, headless,
with many runs per boot.

Each boot is one batch, dosmachine.py's, whose runs go through
DOSRUN.COM. The harness makes FAT16 hard disk images with mtools: C:
from the host directory `c_drive`, and the results drive (D:, a second
disk, by default) holding the programs, the batch and what the runs
write. The copy of the floppy gets an AUTOEXEC.BAT that goes to the
batch; the batch ends with OFF.COM, which writes a byte to qemu's
isa-debug-exit port, and qemu ends with status 3. The results are read
back from the image with mtools.

    machine = QemuDos(workdir, dos=MS_DOS)      # or FREE_DOS
    write_tree(machine.c_drive, {...})
    letter = machine.mount_image(floppy_image)  # B:, the second floppy
    results = machine.run([Run(r"C:\\G", "*.NG"), ...], setup=[...])
    machine.result_file("SCREEN").read_bytes()

QemuDos(workdir, dos=MS_DOS, cpu="486", results_drive="D",
        qemu_options=(), drive_files=None, programs=(), timeout=...):
    dos            MS_DOS or FREE_DOS: the floppy booted (a Dos: its name,
                   as cases name differences, and where its image is)
    cpu            qemu's CPU model; under TCG a 486 has no instruction
                   of the 686 (CMOV, ...)
    results_drive  "D", a disk of its own, or "C", in C:\\R beside the tree
    qemu_options   more arguments for qemu, such as a -monitor socket
    drive_files    a map of a drive letter to qemu's file= for its disk,
                   with {image} for the image's path: for example
                   "blkdebug:RULES:{image}" makes reads of chosen
                   sectors fail
    programs       more host files copied beside the build's programs
    timeout        seconds for the whole boot, after which the test fails
                   with what the screen showed

Beyond the DOS machine's interface (dosmachine.py, where commands(lines)
runs DOS command lines as they are, as one batch, on every BatchMachine):
    machine.image(letter)         the host path of a hard disk's image,
                                  there once run or commands has begun
    machine.screen()              the text screen as lines, read when the
                                  boot timed out (empty otherwise)
    machine.started(), ended()    whether the batch began and finished

The batch never reaches DOS cut: COMMAND.COM of MS-DOS 4.0 keeps only
the first 127 characters of a batch line, and a longer line is refused
here (ValueError), before the boot.

Where qemu, mtools or mkfs.fat is missing, or qemu does not start the
batch, or a floppy named is not there, the suite skips with the reason;
in CI it fails. A boot that begins the batch and stops before its end,
or does not end within its time, fails everywhere. A DOS that boots but
cannot start the batch (it cannot read the results drive) keeps its
screen on the boot floppy and ends the machine: the test fails with that
screen. FreeDOS's floppy lies beside the project, in ../shared/freedos
(BREVLIX_FREEDOS_FLOPPY names another). MS-DOS runs only where
BREVLIX_MSDOS_FLOPPY names an MS-DOS 4.00 boot floppy; without it the
MS-DOS tests raise NotGiven, a skip in CI too, as a machine nobody gave
is no tool that failed. The floppies are never changed, and every boot
is from a fresh copy.
"""
import os
import pathlib
import re
import shutil
import struct
import subprocess
from dataclasses import dataclass

from dosmachine import (SAID, DosMachine, NotGiven, built, cannot_run,
                        require_build, require_tools)

PROGRAMS = ("BREVLIX.COM", "DOSRUN.COM", "SCREEN.COM", "CLOBBER.COM",
            "OFF.COM")
SHARED = pathlib.Path(__file__).resolve().parent.parent.parent / "shared"


@dataclass(frozen=True)
class Dos:
    """A DOS on a boot floppy: its name, the floppy's path (None where
    nobody gave one), the variable that names another, and whether its
    kernel waits for F5/F8 at boot (FreeDOS's KERNEL.SYS)."""
    name: str
    floppy: pathlib.Path
    variable: str
    kernel_waits: bool

    @property
    def given(self):
        return self.floppy is not None


def floppy_from(variable, default=None):
    path = os.environ.get(variable) or default
    return pathlib.Path(path) if path else None


# MS-DOS runs only where someone gives its boot floppy; FreeDOS's lies
# beside the project.
MS_DOS = Dos("MS-DOS", floppy_from("BREVLIX_MSDOS_FLOPPY"), "BREVLIX_MSDOS_FLOPPY", False)
FREE_DOS = Dos("FreeDOS", floppy_from("BREVLIX_FREEDOS_FLOPPY",
                                      SHARED / "freedos" / "freedos-boot-1440k.img"),
               "BREVLIX_FREEDOS_FLOPPY", True)

QEMU = "qemu-system-i386"
SYSTEM_PROGRAMS = "/usr/sbin:/sbin"
# A batch of 40 runs takes some seconds under TCG (FreeDOS 6 to 8, MS-DOS
# 2); this is for a batch that hangs.
BOOT_TIMEOUT = 120
# What qemu exits with when OFF.COM writes its byte (1) to the port; for
# its own errors qemu gives 1.
OFF_STATUS = 3
DEBUG_EXIT = "isa-debug-exit,iobase=0xf4,iosize=0x04"
# A date for the machine's clock, so that the dates DOS writes are of one
# day whenever the tests run.
CLOCK = "2000-01-01T12:00:00"

# The longest batch line COMMAND.COM of MS-DOS 4.0 keeps.
LONGEST_LINE = 127
RESULTS_DIR = "R"
# Where the boot floppy keeps the screen when the batch cannot start.
SCREEN_FILE = "SCREEN.TXT"

# The disks: 16 heads and 63 sectors a track, as qemu's BIOS reads the
# partition table; one partition from the second track on, FAT16.
SECTOR = 512
HEADS = 16
SECTORS_PER_TRACK = 63
PARTITION_START = SECTORS_PER_TRACK
CYLINDERS = 32  # 15.75 MiB: below 32 MiB, where MS-DOS 4.0 warns of SHARE
FAT16_UNDER_32M = 0x04
# MS-DOS 4.0's IO.SYS takes a partition's BPB only where its OEM name is
# one it knows, and only with one reserved sector.
OEM_NAME = b"MSDOS4.0"
OEM_OFFSET = 3
VOLUME_ID = "19890617"
MBR_TABLE = 446
MBR_SIGNATURE = b"\x55\xaa"

# FreeDOS's kernel waits for F5/F8 as long as a byte of its configuration
# block says (2 s): the block begins "CONFIG", a word of its size, two
# bytes, then that one; -1 waits not at all. The floppy's SWITCHES=/N skips
# the wait as well, but a FreeDOS floppy given in BREVLIX_FREEDOS_FLOPPY
# need not have it.
KERNEL = "KERNEL.SYS"
KERNEL_CONFIG = b"CONFIG"
SKIP_CONFIG_SECONDS = 10
NO_WAIT = 0xff

# The text screen, as qemu's monitor reads it from the VGA's memory.
TEXT_MEMORY = 0xb8000
COLUMNS = 80
ROWS = 25


# The mtools programs the harness uses.
MTOOLS = ("mcopy", "mmd", "mattrib", "mdir", "mtype")

# The permission bit whose absence makes a file read-only on the disk.
OWNER_WRITES = 0o200


def require_floppy(dos):
    """Raises NotGiven where nobody gave the floppy of `dos`; skips (in CI
    fails) where the floppy named is not there."""
    if not dos.given:
        raise NotGiven(f"{dos.name} is not given: {dos.variable} names no "
                       f"boot floppy")
    if not dos.floppy.is_file():
        cannot_run(f"the {dos.name} floppy is not there: {dos.floppy}")


def mtools_environment():
    # No long names; and no check of a BPB's geometry against the image.
    return dict(os.environ, MTOOLS_NO_VFAT="1", MTOOLS_SKIP_CHECK="1")


def mtools(*arguments):
    return subprocess.run([str(argument) for argument in arguments], check=True,
                          capture_output=True, env=mtools_environment()).stdout


def mkfs_fat():
    """mkfs.fat's path: on the PATH, or where Debian puts it, which an
    ordinary user's PATH does not hold."""
    return shutil.which("mkfs.fat") or shutil.which("mkfs.fat", path=SYSTEM_PROGRAMS)


def chs(sector):
    """A partition table's cylinder, head and sector bytes for an LBA."""
    cylinder, rest = divmod(sector, HEADS * SECTORS_PER_TRACK)
    head, sector_on_track = divmod(rest, SECTORS_PER_TRACK)
    return bytes([head, (sector_on_track + 1) | (cylinder >> 8) << 6,
                  cylinder & 0xff])


def make_hard_disk(image):
    """Makes `image` an empty hard disk with one FAT16 partition that both
    DOSes read, and returns the partition's mtools image name."""
    sectors = CYLINDERS * HEADS * SECTORS_PER_TRACK
    partition = sectors - PARTITION_START
    with open(image, "wb") as disk:
        disk.truncate(sectors * SECTOR)
    subprocess.run([mkfs_fat(), "-F", "16", "-R", "1", "-a", "-i", VOLUME_ID,
                    "-g", f"{HEADS}/{SECTORS_PER_TRACK}", "-h", str(PARTITION_START),
                    f"--offset={PARTITION_START}", "--invariant", str(image),
                    str(partition * SECTOR // 1024)],
                   check=True, capture_output=True)
    entry = (b"\x00" + chs(PARTITION_START) + bytes([FAT16_UNDER_32M]) +
             chs(sectors - 1) + struct.pack("<II", PARTITION_START, partition))
    with open(image, "r+b") as disk:
        disk.seek(MBR_TABLE)
        disk.write(entry)
        disk.seek(SECTOR - len(MBR_SIGNATURE))
        disk.write(MBR_SIGNATURE)
        disk.seek(PARTITION_START * SECTOR + OEM_OFFSET)
        disk.write(OEM_NAME)
    return f"{image}@@{PARTITION_START * SECTOR}"


def copy_tree(volume, root, into="::"):
    """Copies the host tree `root` into the directory `into` of `volume`,
    in the names' order, a file without write permission read-only."""
    entries = sorted(root.iterdir(), key=lambda entry: entry.name)
    files = [entry for entry in entries if entry.is_file()]
    if files:
        mtools("mcopy", "-i", volume, *files, into + "/")
    read_only = [into + "/" + entry.name for entry in files
                 if not entry.stat().st_mode & OWNER_WRITES]
    if read_only:
        mtools("mattrib", "-i", volume, "+r", *read_only)
    for entry in entries:
        if entry.is_dir():
            mtools("mmd", "-i", volume, into + "/" + entry.name)
            copy_tree(volume, entry, into + "/" + entry.name)


def boot_floppy(dos, copy, autoexec, programs):
    """Copies the floppy of `dos` to `copy`, with `autoexec` as its
    AUTOEXEC.BAT, `programs` in its root and, for FreeDOS, a kernel that
    does not wait."""
    shutil.copyfile(dos.floppy, copy)
    copy.chmod(0o644)
    work = copy.parent
    batch = work / "AUTOEXEC.BAT"
    batch.write_bytes(autoexec)
    mtools("mcopy", "-o", "-i", copy, batch, *programs, "::")
    if dos.kernel_waits:
        kernel = work / KERNEL
        mtools("mcopy", "-o", "-i", copy, f"::{KERNEL}", kernel)
        data = bytearray(kernel.read_bytes())
        data[data.index(KERNEL_CONFIG) + SKIP_CONFIG_SECONDS] = NO_WAIT
        kernel.write_bytes(data)
        mtools("mcopy", "-o", "-i", copy, kernel, f"::{KERNEL}")


def screen_rows(dump):
    """The text screen's rows from the monitor's words of the VGA's
    memory (character low, colour high), without trailing blanks."""
    words = [int(word, 16) for row in re.findall(r"^[0-9a-f]+: (.*)$", dump, re.M)
             for word in re.findall(r"0x([0-9a-f]{4})", row)]
    text = bytes(word & 0xff for word in words).decode("cp437")
    rows = [text[at:at + COLUMNS].rstrip() for at in range(0, len(text), COLUMNS)]
    while rows and not rows[-1]:
        rows.pop()
    return rows


class QemuDos(DosMachine):
    """One boot of MS-DOS 4.0 or FreeDOS in qemu: see the module's text."""
    longest_line = LONGEST_LINE
    kind = "in qemu"

    def __init__(self, workdir, dos=MS_DOS, cpu="486", results_drive="D",
                 qemu_options=(), drive_files=None, programs=(),
                 timeout=BOOT_TIMEOUT):
        require_floppy(dos)
        super().__init__(workdir)
        self.dos = dos
        self.cpu = cpu
        self.results_drive = results_drive.upper()
        self.qemu_options = list(qemu_options)
        self.drive_files = dict(drive_files or {})
        self.programs = list(PROGRAMS)
        self.host_files = list(programs)
        self.timeout = timeout
        self.floppies = []
        self.volumes = {}
        self.output = ""
        self.screen_text = []
        self.c_drive.mkdir(parents=True, exist_ok=True)

    @property
    def name(self):
        return self.dos.name

    @property
    def what(self):
        return f"{self.dos.name} in qemu"

    @property
    def c_drive(self):
        return self.workdir / "C"

    @classmethod
    def require(cls, dos=None, **options):
        """Raises NotGiven where nobody gave the floppy of `dos` (if
        named); skips (in CI fails) when that floppy, qemu, mtools,
        mkfs.fat or a program of the build is missing."""
        if dos is not None:
            require_floppy(dos)
        require_tools([QEMU], "qemu")
        require_tools(MTOOLS, "mtools")
        if mkfs_fat() is None:
            cannot_run("mkfs.fat (dosfstools) is not installed")
        require_build(PROGRAMS)

    def mount_image(self, image):
        """Gives a FAT floppy image the second floppy drive, B:."""
        if self.floppies:
            raise ValueError("qemu has one floppy drive beside the boot floppy")
        self.floppies.append(image)
        return "B"

    def image(self, letter):
        return self.workdir / f"{letter.upper()}.img"

    def tool(self, name):
        return rf"{self.results_drive}:\{RESULTS_DIR}\{name}"

    def result(self, name):
        return self.tool(name)

    def result_file(self, name):
        return self.workdir / RESULTS_DIR / name

    def started(self):
        return self.result_file("STARTED").exists()

    def ended(self):
        return self.result_file("ENDED").exists()

    def screen(self):
        return self.screen_text

    def head(self):
        # The runs name their files relative to the results directory.
        return [f"{self.results_drive}:", rf"CD \{RESULTS_DIR}"]

    def tail(self):
        return ["OFF"]

    def runner(self):
        # On the PATH, which AUTOEXEC.BAT sets.
        return "DOSRUN"

    def numbered(self, number, drive):
        return self.program_path(str(number), drive)

    def program_path(self, program, drive):
        # Relative to the results directory, the current one of its drive
        # unless the run is on that drive, so that a line leaves the command
        # tail as much room as it can.
        if drive.upper() == self.results_drive:
            return self.result(program)
        return f"{self.results_drive}:{program}"

    def start(self, batch):
        self._make_disks(batch)
        status = self._boot()
        self._collect()
        if status is None:
            raise AssertionError(f"{self.what} did not end within "
                                 f"{self.timeout} s; the screen showed:\n" +
                                 "\n".join(self.screen_text))
        if not self.started() and status == OFF_STATUS:
            screen = mtools("mtype", "-i", self.workdir / "A.img", f"::{SCREEN_FILE}")
            raise AssertionError(f"{self.what} did not start the batch; "
                                 f"the screen showed:\n" + screen.decode("cp437"))
        if not self.started():
            cannot_run(f"{self.name} does not start in qemu (status {status}); "
                       f"it said:\n{self.output[-SAID:]}")
        if self.ended() and status != OFF_STATUS:
            raise AssertionError(f"{self.what} ended the batch but not the "
                                 f"machine (status {status}); qemu said:\n"
                                 f"{self.output[-SAID:]}")
        return f"(status {status})\n{self.output}"

    def _make_disks(self, batch):
        for letter in sorted({"C", self.results_drive}):
            self.volumes[letter] = make_hard_disk(self.image(letter))
        copy_tree(self.volumes["C"], self.c_drive)
        results = self.volumes[self.results_drive]
        mtools("mmd", "-i", results, f"::{RESULTS_DIR}")
        staged = self.workdir / "staged"
        shutil.rmtree(staged, ignore_errors=True)
        staged.mkdir()
        self.copy_programs(staged)
        for program in self.host_files:
            shutil.copy(program, staged / pathlib.Path(program).name)
        (staged / "RUN.BAT").write_bytes(batch)
        copy_tree(results, staged, f"::{RESULTS_DIR}")
        # The batch is gone to for good; should it not be there, the screen
        # is kept on the floppy, and the machine ends.
        autoexec = "\r\n".join([
            "@ECHO OFF", rf"PATH {self.results_drive}:\{RESULTS_DIR}",
            self.tool("RUN.BAT"), rf"A:\SCREEN A:\{SCREEN_FILE}", r"A:\OFF", ""])
        boot_floppy(self.dos, self.workdir / "A.img", autoexec.encode("cp437"),
                    [built("SCREEN.COM"), built("OFF.COM")])

    def _arguments(self):
        # A DOS that crashes ends qemu rather than booting again.
        arguments = [QEMU, "-nodefaults", "-no-reboot", "-display", "none", "-vga", "std",
                     "-accel", "tcg", "-cpu", self.cpu, "-m", "16",
                     "-rtc", f"base={CLOCK},clock=vm",
                     "-device", DEBUG_EXIT, "-monitor", "stdio",
                     "-boot", "a", "-drive",
                     f"if=floppy,index=0,format=raw,file={self.workdir / 'A.img'}"]
        for image in self.floppies:
            arguments += ["-drive", f"if=floppy,index=1,format=raw,file={image}"]
        for index, letter in enumerate(sorted(self.volumes)):
            file = self.drive_files.get(letter, "{image}").format(
                image=self.image(letter))
            arguments += ["-drive", f"if=ide,index={index},format=raw,file={file}"]
        return arguments + self.qemu_options

    def _boot(self):
        """Boots and waits for qemu's end: its status, or None after the
        timeout, when qemu is stopped. Keeps the screen either way."""
        try:
            qemu = subprocess.Popen(self._arguments(), stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT)
        except OSError as error:
            cannot_run(f"{QEMU} does not start: {error}")
        with qemu:
            try:
                qemu.wait(self.timeout)
                status = qemu.returncode
                self.output = qemu.communicate()[0].decode(errors="replace")
                self.screen_text = []
            except subprocess.TimeoutExpired:
                status = None
                dump = f"xp /{COLUMNS * ROWS}hx {TEXT_MEMORY:#x}\nquit\n".encode()
                self.output = qemu.communicate(dump)[0].decode(errors="replace")
                self.screen_text = screen_rows(self.output)
        return status

    def _collect(self):
        results = self.workdir / RESULTS_DIR
        shutil.rmtree(results, ignore_errors=True)
        results.mkdir()
        listing = mtools("mdir", "-b", "-i", self.volumes[self.results_drive],
                         f"::{RESULTS_DIR}").decode("cp437").split()
        names = [path.rsplit("/", 1)[-1] for path in listing]
        if names:
            mtools("mcopy", "-n", "-i", self.volumes[self.results_drive],
                   *[f"::{RESULTS_DIR}/{name}" for name in names], results)
        # mtools gives a host file a name in lower case.
        for entry in results.iterdir():
            entry.rename(entry.with_name(entry.name.upper()))

