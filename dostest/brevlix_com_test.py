"""BREVLIX.COM on DOS itself: the main paths of the tool over fixtures on
C: in 8.3 names, all runs in one start, on MS-DOS 4.0 and FreeDOS in qemu
and on DOSBox. The cases expect what MS-DOS gives; where another DOS
gives something else, the difference is named."""
import unittest

from dosmachine import BANNER, NOT_A_GUIDE, Run, guide, line, summary, write_tree
from machines import test_classes

TOOLS = line("TOOLS.NG", "DOS Tools and Utilities")
CLIPPER = line("CLIPPER.NG", "Clipper 5.3 Reference")
HELP = line("HELP.NG", "Help in an EH guide")
EMPTY = line("EMPTY.NG")
TWO = line("TWO.NG")
THREE = line("THREE.NG", "<UNTITLED>")
EIGHT = line("EIGHT.NG", "<UNTITLED>")
TWELVE = line("TWELVE.NG", "ABCDITLED>")
READ_ONLY = line("RO.NG", "Read only")
LONGNAME = line("LONGNAME.NG", "Eight letters")
GUIDES = [line("A.NG", "Guide A"), line("B.NG", "Guide B")]
ALL_NG = [TOOLS, CLIPPER, HELP, EMPTY, TWO, THREE, EIGHT, TWELVE, READ_ONLY,
          LONGNAME]
ALL_NG_GUIDES = 8

# Bell, backspace and escape would act on the console; the bytes from 0x80
# on are DOS's letters and lines there.
ODD_TITLE = b"Bell\x07 BS\x08 Esc\x1b, \x9aber \x81ber \xc4\xc4"
ODD_ON_SCREEN = b"ODD.NG       -> Bell? BS? Esc?, \x9aber \x81ber \xc4\xc4"

# A title that fills the whole of its field, with no zero to end it.
FULL_TITLE = "Full " + "=" * 122 + "!"
FULL = line("FULL.NG", FULL_TITLE)

ROOT = line("ROOT.NG", "In the root")
IN_SUB = line("IN.NG", "In SUB")
IN_GU = line("LONGNAME.NG", "In GU, eight letters")
# Seven directories of eight letters, then X; with Y\, 67 characters.
NEST = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE/FFFFFFFF/GGGGGGGG/X"
IN_Y = line("INY.NG", "In Y")

GUIDE_COUNT = 150
MANY = [line(f"G{i:03}.NG", f"Guide {i}") for i in range(1, GUIDE_COUNT + 1)]

# A list longer than the output buffer of 32 KiB: lines of 118 bytes.
LONG_LIST_GUIDES = 300
LONG_LIST = {f"LONG/G{i:03}.NG": guide("t" * 100) for i in range(LONG_LIST_GUIDES)}

FILES = {
    "ROOT.NG": guide("In the root"),
    "G/TOOLS.NG": guide("DOS Tools and Utilities"),
    "G/CLIPPER.NG": guide("Clipper 5.3 Reference"),
    "G/HELP.NG": guide("Help in an EH guide", b"EH\0"),
    "G/EMPTY.NG": b"",
    "G/TWO.NG": b"NG",
    "G/THREE.NG": b"NG\0",
    "G/EIGHT.NG": b"NG\0" + b"\xff" * 5,
    "G/TWELVE.NG": b"NG\0" + b"\xff" * 5 + b"ABCD",
    "G/RO.NG": guide("Read only"),
    "G/LONGNAME.NG": guide("Eight letters"),
    "G/NOTES.TXT": b"Not a guide\r\n",
    "G/TOOLS": guide("No extension"),
    "G/X.NG/IN.NG": guide("Inside a directory named X.NG"),
    "G/GUIDES/A.NG": guide("Guide A"),
    "G/GUIDES/B.NG": guide("Guide B"),
    "G/GUIDES/C.TXT": b"NG",
    "G/GU/LONGNAME.NG": guide("In GU, eight letters"),
    "G/GU/LONGNAM.NG": guide("In GU, seven letters"),
    "G/SUB/IN.NG": guide("In SUB"),
    "G/S/OTHER.NG": guide("In S"),
    f"G/{NEST}/INX.NG": guide("In X"),
    f"G/{NEST}/Y/INY.NG": guide("In Y"),
    "TTY/ODD.NG": guide(ODD_TITLE),
    "TITLE/FULL.NG": guide(FULL_TITLE),
    **{f"MANY/G{i:03}.NG": guide(f"Guide {i}") for i in range(1, GUIDE_COUNT + 1)},
    **LONG_LIST,
}

# C:\G\ and 31 times ".\": a directory of 65 characters after the drive.
DIR_65 = "\\G\\" + ".\\" * 31
# C:\G\GU\ with ".\" typed 30 and 31 times: 66 and 68 characters.
DIR_66 = "\\G\\" + ".\\" * 30 + "GU\\"
DIR_68 = "\\G\\" + ".\\" * 31 + "GU\\"

BLANKS = "a blank inside quotes is kept"
DOTS = "... is no directory"
ABOVE_ROOT = ".. at the root is no directory"
TWO_BACKSLASHES = "\\\\ begins no path on the drive"

# name, current directory, command tail, the list's lines in groups (the
# order within a group is the directory's, between groups the arguments'),
# exit status.
CASES = [
    ("the default *.ng", r"C:\G", "", [ALL_NG], ALL_NG_GUIDES),
    ("arguments in order", r"C:\G", "HELP TOOLS CLIPPER",
     [[HELP], [TOOLS], [CLIPPER]], 3),
    ("a file matched twice is listed twice", r"C:\G", "TOOLS tools.ng",
     [[TOOLS], [TOOLS]], 2),
    ("a bare name gets .ng", r"C:\G", "TOOLS", [[TOOLS]], 1),
    ("a trailing dot: no extension", r"C:\G", "TOOLS.",
     [[line("TOOLS", "No extension")]], 1),
    ("*.* lists every ordinary file", r"C:\G", "*.*",
     [ALL_NG + [line("NOTES.TXT"), line("TOOLS", "No extension")]],
     ALL_NG_GUIDES + 1),
    ("lower case finds upper case", r"C:\G", "t?o?s", [[TOOLS]], 1),
    ("a directory with \\", r"C:\G", r"GUIDES\*", [GUIDES], 2),
    ("a directory with /", r"C:\G", "GUIDES/*.ng", [GUIDES], 2),
    ("a directory with both, from its parent", r"C:\G\GUIDES", r"..\GUIDES/*",
     [GUIDES], 2),
    ("the prefix C:", r"C:\G", "C:*", [ALL_NG], ALL_NG_GUIDES),
    ("the prefix C:\\DIR\\", r"C:\MANY", r"C:\G\GUIDES\*.*",
     [GUIDES + [line("C.TXT")]], 2),
    ("a root path without a drive", r"C:\MANY", r"\G\TOOLS", [[TOOLS]], 1),
    ("a directory ending in \\ finds nothing", r"C:\G", "GUIDES\\", [], 0),
    ("a directory named alone is a file name", r"C:\G", "GUIDES", [], 0),
    ("., .. and C: find nothing", r"C:\G\GUIDES", ". .. C:", [], 0),
    # The 80 counted characters end within the name, which is cut to 8:
    # LONGNAME.NG? is searched for, and \Z is never seen.
    ("a specification past 80 characters",
     r"C:\G", "C:" + DIR_65 + "LONGNAMEX.NG?\\Z", [[LONGNAME]], 1),
    ("a name of 9 characters is cut to 8, as MS-DOS cuts it",
     r"C:\G", "LONGNAMEX", [[LONGNAME]], 1),
    # MS-DOS searches the directory as typed, never a part of it: cut to 65
    # characters the first two would be S and X. The last two make search
    # patterns and file paths of 80 and 81 characters.
    (".\\ typed 32 times, then SUB\\*", r"C:\G", ".\\" * 32 + "SUB\\*",
     [[IN_SUB]], 1),
    ("a nest of directories, 67 characters", r"C:\G",
     NEST.replace("/", "\\") + "\\Y\\*", [[IN_Y]], 1),
    ("a directory of 66 characters and LONGNAME.NG?", r"C:\G",
     "C:" + DIR_66 + "LONGNAME.NG?", [[IN_GU]], 1),
    ("a directory of 68 characters and LONGNAME", r"C:\G",
     "C:" + DIR_68 + "LONGNAME", [[IN_GU]], 1),
    ("files of 0, 2, 3, 8 and 12 bytes", r"C:\G", "EMPTY TWO THREE EIGHT TWELVE",
     [[EMPTY], [TWO], [THREE], [EIGHT], [TWELVE]], 3),
    ("an EH guide", r"C:\G", "HELP", [[HELP]], 1),
    ("a directory named X.NG is not listed", r"C:\G", "X X.NG", [], 0),
    ("what the directory X.NG holds is", r"C:\G", r"X.NG\*",
     [[line("IN.NG", "Inside a directory named X.NG")]], 1),
    ("a read-only file is listed", r"C:\G", "RO", [[READ_ONLY]], 1),
    ("only files that are no guide: status 0", r"C:\G", "*.TXT",
     [[line("NOTES.TXT")]], 0),
    ("150 guides: status 100", r"C:\MANY", "", [MANY], 100),
    ("quoted arguments", r"C:\G", '"  TOOLS" "CLI"PPER "GUIDES\\*.NG"',
     [[TOOLS], [CLIPPER], GUIDES], 4),
    # A blank inside quotes stays in the name, where MS-DOS finds nothing;
    # one that ends a name, before its dot or backslash, is as the blanks
    # that pad the name to 8.
    (BLANKS, r"C:\G", '"TOO LS" "TOOLS .NG" "GUI DES\\*" "GUIDES \\*"',
     [[TOOLS], GUIDES], 3),
    (DOTS, r"C:\G\GUIDES", r"...\G\TOOLS", [], 0),
    (ABOVE_ROOT, r"C:\G", r"..\..\G\TOOLS", [], 0),
    (TWO_BACKSLASHES, r"C:\G", r"\\*.NG", [], 0),
    ("device names open no device", r"C:\G", "NUL NUL.NG CON AUX", [], 0),
    ("a title of 128 characters", r"C:\TITLE", "", [[FULL]], 1),
]


# Where a DOS gives other than MS-DOS: the case's name, the DOS, and the
# list's lines and status that DOS gives.
DIFFERENCES = {
    # DOSBox drops blanks from a path.
    BLANKS: {"DOSBox": ([[TOOLS], [TOOLS], GUIDES, GUIDES], 6)},
    # DOSBox takes "..." for the directory two levels up.
    DOTS: {"DOSBox": ([[TOOLS]], 1)},
    # DOSBox holds .. at the root, and reads \\ as \.
    ABOVE_ROOT: {"DOSBox": ([[TOOLS]], 1)},
    TWO_BACKSLASHES: {"DOSBox": ([[ROOT]], 1)},
}


def grouped(lines, groups):
    """`lines` cut into pieces of the groups' sizes, each sorted."""
    pieces, start = [], 0
    for group in groups:
        pieces.append(sorted(lines[start:start + len(group)]))
        start += len(group)
    if start < len(lines):
        pieces.append(sorted(lines[start:]))
    return pieces


class BrevlixComCases:
    """The cases, for a test class of each DOS."""

    def test_cases(self):
        self.check_cases()

    def test_cases_under_a_dos_that_changes_si_and_di(self):
        # CLOBBER.COM stays resident and changes ESI and EDI at the end of
        # every INT 21h call, as DOS may.
        self.check_cases(setup=[self.machine.tool("CLOBBER")])

    def check_cases(self, setup=()):
        """Runs CASES, a run with its standard output closed, one with it
        open for reading only and one on the console, in one start after
        the DOS commands `setup`, and checks each."""
        write_tree(self.machine.c_drive, FILES)
        (self.machine.c_drive / "G" / "RO.NG").chmod(0o444)
        runs = [Run(directory, tail) for _, directory, tail, _, _ in CASES]
        # With its standard output closed, or refusing writes, the list
        # cannot be written; a long list stops at its first block, and the
        # specification after it is not searched.
        runs.append(Run(r"C:\G", "TOOLS", close_output=True))
        runs.append(Run(r"C:\G", "TOOLS", read_only_output=True))
        runs.append(Run(r"C:\LONG", "*", close_output=True))
        runs.append(Run(r"C:\LONG", r"* C:\G\TOOLS", close_output=True))
        # On the console, read from the screen afterwards.
        console = ["C:", r"CD \TTY", "CLS", self.machine.tool("BREVLIX.COM"),
                   self.machine.tool("SCREEN") + " " + self.machine.result("SCREEN")]
        results = self.machine.run(runs, setup=[*setup, *console])

        with self.subTest("the console"):
            screen = self.machine.result_file("SCREEN").read_bytes()
            self.assertEqual(screen, b"\r\n".join([
                b"", *BANNER.split(b"\r\n")[1:-1], ODD_ON_SCREEN, b"",
                b"1 NG database files found", b""]))

        for (name, _, tail, *expected), result in zip(CASES, results):
            groups, status = self.differs(DIFFERENCES, name, tuple(expected))
            with self.subTest(name, tail=tail):
                self.assertEqual(grouped(result.lines(), groups),
                                 [sorted(group) for group in groups])
                self.assertEqual(result.status, str(status))
                count = sum(not line.endswith(NOT_A_GUIDE) for group in groups
                            for line in group)
                self.assertEqual(result.err, BANNER + summary(count))
                self.assertCrLf(result.out, "the list")
                self.assertCrLf(result.err, "standard error")

        closed, read_only, closed_alone, closed_long = results[len(CASES):]
        for (what, reason), result in zip(
                [("a closed standard output", b"invalid handle"),
                 ("a standard output open for reading only", b"access denied")],
                [closed, read_only]):
            with self.subTest(what):
                self.assertEqual(result.status, "255")
                self.assertEqual(result.err, BANNER +
                                 b"brevlix: cannot write the list: " + reason +
                                 b"\r\n" + summary(1))
        with self.subTest("a closed standard output and a long list"):
            self.assertEndsAtTheFailedWrite(closed_long, closed_alone, b"invalid handle",
                                            LONG_LIST_GUIDES)

    def test_a_redirected_title_keeps_its_bytes(self):
        # Only the line end is added: a line feed in a title gets no CR.
        write_tree(self.machine.c_drive, {"RAW/G.NG": guide(b"A\nB\rC\x1aD")})
        result, = self.machine.run([Run(r"C:\RAW", "G")])
        self.assertEqual(result.out, b"G.NG         -> A\nB\rC\x1aD\r\n")
        self.assertEqual(result.status, "1")


globals().update(test_classes(BrevlixComCases))


if __name__ == "__main__":
    unittest.main()
