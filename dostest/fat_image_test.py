"""BREVLIX.COM on FAT disk images that mtools makes, where DOS holds the
attributes that DOSBox cannot give host files (hidden, system, volume
label), and where a disk can be full."""
import re
import shutil
import subprocess
import unittest

from dosbox import (BANNER, DosBoxTest, Run, cannot_run, guide, guides_read, line,
                    summary)

# Read as a name, ABCDEFGH.NG. (DOSBox 0.74 passes over label entries in
# every search but one for the label alone, so here the case shows little.)
LABEL = "ABCDEFGHNG"
PLAIN = line("PLAIN.NG", "Plain")
READ_ONLY = line("RO.NG", "Read only")

# drive, command tail, the list's lines in the directory's order, status.
ATTRIBUTE_CASES = [
    ("A:", "", [PLAIN, READ_ONLY], 2),
    ("A:", "*.*", [PLAIN, READ_ONLY, line("NOTES.TXT")], 2),
    ("A:", "HIDDEN SYSTEM BOTH", [], 0),
    ("A:", "ABCDEFGH", [], 0),
    ("A:", "A:DIR", [], 0),
    ("A:", "RO", [READ_ONLY], 1),
    ("C:", "A:*.*", [PLAIN, READ_ONLY, line("NOTES.TXT")], 2),
]

# The full disk: what is left of it, and a list longer than that.
ROOM = 1024
LIST_GUIDES = 40
# A list longer than the output buffer of 32 KiB: lines of 118 bytes.
LONG_LIST_GUIDES = 300


def mtools(*arguments):
    subprocess.run(arguments, check=True, capture_output=True)


def attribute_image(image, workdir):
    """A floppy image with a volume label, a guide of each attribute and a
    directory named like a guide. (DOSBox 0.74 finds nothing in a hidden
    directory of an image, which DOS does.)"""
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
    for attributes, name in [("+h", "HIDDEN.NG"), ("+s", "SYSTEM.NG"),
                             ("+h", "BOTH.NG"), ("+s", "BOTH.NG"),
                             ("+r", "RO.NG")]:
        mtools("mattrib", "-i", image, attributes, "::" + name)


def full_image(image, workdir):
    """A 160 KiB floppy image with only ROOM bytes free."""
    mtools("mformat", "-C", "-i", image, "-f", "160", "::")
    listing = subprocess.run(["mdir", "-i", image, "::"], check=True,
                             capture_output=True, text=True).stdout
    free = int(re.search(r"([\d ]+) bytes free", listing).group(1).replace(" ", ""))
    filler = workdir / "FILLER"
    filler.write_bytes(b"\0" * (free - ROOM))
    mtools("mcopy", "-i", image, filler, "::FILLER")


class FatImageTest(DosBoxTest):

    def test_attributes_and_a_full_disk(self):
        for tool in ("mformat", "mcopy", "mattrib", "mmd", "mdir"):
            if shutil.which(tool) is None:
                cannot_run(f"{tool} (mtools) is not installed")
        workdir = self.dosbox.workdir
        attribute_image(workdir / "attrib.img", workdir)
        full_image(workdir / "full.img", workdir)
        self.dosbox.mount_image("a", workdir / "attrib.img")
        self.dosbox.mount_image("b", workdir / "full.img")
        many = self.dosbox.c_drive / "F"
        many.mkdir(parents=True)
        for i in range(LIST_GUIDES):
            (many / f"G{i:02}.NG").write_bytes(guide(f"A title long enough: {i:02}"))
        long_list = self.dosbox.c_drive / "L"
        long_list.mkdir()
        for i in range(LONG_LIST_GUIDES):
            (long_list / f"G{i:03}.NG").write_bytes(guide("t" * 100))

        runs = [Run(drive + "\\", tail) for drive, tail, _, _ in ATTRIBUTE_CASES]
        # The list to the full disk, where it is written at the end.
        runs.append(Run(r"C:\F", output=r"B:\LIST.TXT"))
        # A list longer than its buffer stops at the first block, and the
        # specification after it is not searched.
        runs.append(Run(r"C:\L", "*", output=r"B:\ALONE.TXT"))
        runs.append(Run(r"C:\L", r"* C:\F\*", output=r"B:\LONG.TXT"))
        results = self.dosbox.run(runs)

        for (drive, tail, lines, status), result in zip(ATTRIBUTE_CASES, results):
            with self.subTest(drive=drive, tail=tail):
                self.assertEqual(result.lines(), lines)
                self.assertEqual(result.status, str(status))
                self.assertEqual(result.err, BANNER + summary(status))

        full, full_alone, full_long = results[-3:]
        with self.subTest("a full disk and a long list"):
            self.assertEqual(full_long.status, "255")
            head = BANNER + b"brevlix: cannot write the list: disk full\r\n"
            read = guides_read(full_long.err, head)
            self.assertGreater(read, 0)
            self.assertLess(read, LONG_LIST_GUIDES)
            self.assertEqual(full_long.err, full_alone.err)
        with self.subTest("a full disk"):
            self.assertEqual(full.status, "255")
            self.assertEqual(full.err, BANNER +
                             b"brevlix: cannot write the list: disk full\r\n" +
                             summary(LIST_GUIDES))


if __name__ == "__main__":
    unittest.main()
