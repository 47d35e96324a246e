"""BREVLIX.COM on FAT floppy images that mtools makes, where DOS holds the
attributes that DOSBox cannot give host files (hidden, system, volume
label), and where a disk can be full; on MS-DOS 4.0 and FreeDOS in qemu
and on DOSBox. The image is the drive the machine gives it ({image} in
the cases)."""
import re
import subprocess
import unittest

from dosmachine import BANNER, Run, guide, line, require_tools, summary
from machines import test_classes

# Read as a name, ABCDEFGH.NG. (DOSBox 0.74 passes over label entries in
# every search but one for the label alone, so there the case shows little;
# MS-DOS and FreeDOS do not.)
LABEL = "ABCDEFGHNG"
PLAIN = line("PLAIN.NG", "Plain")
READ_ONLY = line("RO.NG", "Read only")

IN_HIDDEN = r"HID\*"

# drive, command tail, the list's lines in the directory's order, status.
ATTRIBUTE_CASES = [
    ("{image}:", "", [PLAIN, READ_ONLY], 2),
    ("{image}:", "*.*", [PLAIN, READ_ONLY, line("NOTES.TXT")], 2),
    ("{image}:", "HIDDEN SYSTEM BOTH", [], 0),
    ("{image}:", "ABCDEFGH", [], 0),
    ("{image}:", "{image}:DIR", [], 0),
    ("{image}:", "RO", [READ_ONLY], 1),
    ("{image}:", IN_HIDDEN, [line("IN.NG", "In a hidden directory")], 1),
    ("C:", "{image}:*.*", [PLAIN, READ_ONLY, line("NOTES.TXT")], 2),
]

# Where a DOS gives other than MS-DOS: the command tail, the DOS, and the
# list's lines and status that DOS gives.
DIFFERENCES = {
    # DOSBox 0.74 finds nothing in a hidden directory of an image.
    IN_HIDDEN: {"DOSBox": ([], 0)},
}

# Directory entries as no DOS writes them: a name in lower case, and one
# whose first byte is E5h (code page 437's sigma), which the entry holds
# as 05h, since E5h there marks a free entry.
LOWER_ENTRY = b"LOWER   NG "
SIGMA_ENTRY = b"SIGMA   NG "
FREE_MARK_STAND_IN = 0x05
LOWER = line("lower.ng", "Lower")
SIGMA = line("\u03c3IGMA.NG", "Sigma")

# Command tail on the image's root, the list's lines, status. MS-DOS finds
# the name in lower case with *.*, but cannot open it, and passes over it.
RAW_CASES = [
    ("", [SIGMA], 1),
    ("*.*", [SIGMA], 1),
    ("lower", [], 0),
    ("?IGMA", [SIGMA], 1),
]
RAW_DIFFERENCES = {
    # DOSBox opens the name in lower case and shows it so, and passes over
    # the entry that begins 05h.
    "": {"DOSBox": ([LOWER], 1)},
    "*.*": {"DOSBox": ([LOWER], 1)},
    "lower": {"DOSBox": ([LOWER], 1)},
    "?IGMA": {"DOSBox": ([], 0)},
}

# The full disk: what is left of it, and a list longer than that.
ROOM = 1024
LIST_GUIDES = 40
# A list longer than the output buffer of 32 KiB: lines of 118 bytes.
LONG_LIST_GUIDES = 300


def mtools(*arguments):
    subprocess.run(arguments, check=True, capture_output=True)


def attribute_image(image, workdir):
    """A floppy image with a volume label, a guide of each attribute, a
    directory named like a guide and a guide in a hidden directory."""
    mtools("mformat", "-C", "-i", image, "-f", "1440", "-v", LABEL, "::")
    files = {
        "PLAIN.NG": guide("Plain"), "HIDDEN.NG": guide("Hidden"),
        "SYSTEM.NG": guide("System"), "BOTH.NG": guide("Hidden and system"),
        "RO.NG": guide("Read only"), "NOTES.TXT": b"Not a guide",
    }
    for name, content in files.items():
        source = workdir / name
        source.write_bytes(content)
        mtools("mcopy", "-i", image, source, "::" + name)
    mtools("mmd", "-i", image, "::DIR.NG")
    mtools("mmd", "-i", image, "::HID")
    (workdir / "IN.NG").write_bytes(guide("In a hidden directory"))
    mtools("mcopy", "-i", image, workdir / "IN.NG", "::HID/IN.NG")
    for attributes, name in [("+h", "HIDDEN.NG"), ("+s", "SYSTEM.NG"),
                             ("+h", "BOTH.NG"), ("+s", "BOTH.NG"),
                             ("+r", "RO.NG"), ("+h", "HID")]:
        mtools("mattrib", "-i", image, attributes, "::" + name)


def raw_entries_image(image, workdir):
    """A floppy image holding the two entries that no DOS writes."""
    mtools("mformat", "-C", "-i", image, "-f", "1440", "::")
    for name, title in [("LOWER.NG", "Lower"), ("SIGMA.NG", "Sigma")]:
        (workdir / name).write_bytes(guide(title))
        mtools("mcopy", "-i", image, workdir / name, "::" + name)
    disk = bytearray(image.read_bytes())
    lower = disk.index(LOWER_ENTRY)
    disk[lower:lower + len(LOWER_ENTRY)] = LOWER_ENTRY.lower()
    disk[disk.index(SIGMA_ENTRY)] = FREE_MARK_STAND_IN
    image.write_bytes(disk)


def full_image(image, workdir):
    """A 160 KiB floppy image with only ROOM bytes free."""
    mtools("mformat", "-C", "-i", image, "-f", "160", "::")
    listing = subprocess.run(["mdir", "-i", image, "::"], check=True,
                             capture_output=True, text=True).stdout
    free = int(re.search(r"([\d ]+) bytes free", listing).group(1).replace(" ", ""))
    filler = workdir / "FILLER"
    filler.write_bytes(b"\0" * (free - ROOM))
    mtools("mcopy", "-i", image, filler, "::FILLER")


def require_mtools():
    require_tools(("mformat", "mcopy", "mattrib", "mmd", "mdir"), "mtools")


class FatImageCases:
    """The cases, for a test class of each DOS."""

    def test_attributes(self):
        require_mtools()
        workdir = self.machine.workdir
        attribute_image(workdir / "attrib.img", workdir)
        letter = self.machine.mount_image(workdir / "attrib.img")
        cases = [(drive.format(image=letter), tail.format(image=letter), lines, status)
                 for drive, tail, lines, status in ATTRIBUTE_CASES]
        self.check(cases, DIFFERENCES)

    def test_entries_that_no_dos_writes(self):
        require_mtools()
        workdir = self.machine.workdir
        raw_entries_image(workdir / "raw.img", workdir)
        letter = self.machine.mount_image(workdir / "raw.img")
        self.check([(letter + ":", tail, lines, status)
                    for tail, lines, status in RAW_CASES], RAW_DIFFERENCES)

    def check(self, cases, differences):
        """Runs `cases` (drive, command tail, the list's lines, status) from
        the drive's root, this DOS's differences named in `differences`
        by the command tail."""
        results = self.machine.run([Run(drive + "\\", tail)
                                    for drive, tail, _, _ in cases])
        for (drive, tail, *expected), result in zip(cases, results):
            lines, status = self.differs(differences, tail, tuple(expected))
            with self.subTest(drive=drive, tail=tail):
                self.assertEqual(result.lines(), lines)
                self.assertEqual(result.status, str(status))
                self.assertEqual(result.err, BANNER + summary(status))

    def test_a_full_disk(self):
        require_mtools()
        workdir = self.machine.workdir
        full_image(workdir / "full.img", workdir)
        letter = self.machine.mount_image(workdir / "full.img")
        many = self.machine.c_drive / "F"
        many.mkdir(parents=True)
        for i in range(LIST_GUIDES):
            (many / f"G{i:02}.NG").write_bytes(guide(f"A title long enough: {i:02}"))
        long_list = self.machine.c_drive / "L"
        long_list.mkdir()
        for i in range(LONG_LIST_GUIDES):
            (long_list / f"G{i:03}.NG").write_bytes(guide("t" * 100))
        full, full_alone, full_long = self.machine.run([
            # The list to the full disk, where it is written at the end.
            Run(r"C:\F", output=letter + r":\LIST.TXT"),
            # A list longer than its buffer stops at the first block, and
            # the specification after it is not searched.
            Run(r"C:\L", "*", output=letter + r":\ALONE.TXT"),
            Run(r"C:\L", r"* C:\F\*", output=letter + r":\LONG.TXT")])
        with self.subTest("a full disk"):
            self.assertEqual(full.status, "255")
            self.assertEqual(full.err, BANNER +
                             b"brevlix: cannot write the list: disk full\r\n" +
                             summary(LIST_GUIDES))
        with self.subTest("a full disk and a long list"):
            self.assertEndsAtTheFailedWrite(full_long, full_alone, b"disk full",
                                            LONG_LIST_GUIDES)


globals().update(test_classes(FatImageCases))


if __name__ == "__main__":
    unittest.main()
