"""The Linux brevlix against BREVLIX.COM in DOSBox, over one tree of 8.3
names: DOS's own find-first against the matcher that the other platforms
use in its place.

For each file specification both must list the same lines, in any order (the
Linux directory and DOSBox give entries in different orders), and give
the same summary and exit status. DOS shows every name in upper case, as
it holds names; Linux shows them as stored, so the names are compared in
upper case, the titles as they are. DOS's lines end in CR LF, Linux's in
LF. The few cases where the two differ by design are checked apart, each
with its reason.

The Linux build is BREVLIX_BINARY (build/brevlix by default).
"""
import os
import pathlib
import subprocess
import unittest

from dosbox import NOT_A_GUIDE, DosBoxTest, Run, guide, write_tree

LINUX_BINARY = pathlib.Path(os.environ.get("BREVLIX_BINARY", "build/brevlix"))

# Names in several cases, with and without extensions; directories, one
# named like a guide.
TREE = {
    "TOOLS.NG": guide("DOS Tools and Utilities"),
    "clipper.ng": guide("Clipper 5.3 Reference"),
    "Help.Ng": guide("Help in an EH guide", b"EH\0"),
    "ASM.NGX": guide("Assembler, extension NGX"),
    "NOTES.TXT": b"Not a guide\r\n",
    "README": b"Not a guide either",
    "TOOLS": guide("Tools, no extension"),
    "NG": guide("A file named NG"),
    "A.N": guide("Extension N"),
    "AB.NG": guide("Two letters"),
    "ABCDEFGH.NG": guide("Eight letters"),
    "A_B-C.NG": guide("Punctuation"),
    "$X.NG": guide("A dollar"),
    "EMPTY.NG": b"",
    "SHORT.NG": b"NG\0\xff\xff\xff\xff\xffABCD",
    "X.NG/IN.NG": guide("Inside X.NG"),
    "GUIDES/ONE.NG": guide("Guide one"),
    "GUIDES/two.ng": guide("Guide two"),
    "GUIDES/THREE.TXT": b"NG",
    "GUIDES/SUB/DEEP.NG": guide("Deep down"),
    "GUIDES/EMPTY": None,
}

# The current directory, relative to the tree, and the arguments.
SPECIFICATIONS = [
    ("", []),
    *[("", [argument]) for argument in [
        "*", "*.*", "*.ng", "*.NG", "TOOLS", "tools.", "TOOLS.NG", "Tools.Ng",
        "*.", "?", "??", "?.*", "??.*", "???.*", "A*", "A*.*", "A?", "a?.n?",
        "*.N", "*.N*", "*.NG?", "*.?", "*.??", "*.???", "????????.NG",
        "ABCDEFGH", "ABCDEFG?", "*A", "T*S", "*.*G", "NG.", "NG", ".NG", "*.NGX",
        "A_B-C", "$X", "X", "X.NG", r"X.NG\*", "EMPTY", "SHORT", "README.",
        r"GUIDES\*", "GUIDES/*.*", r"GUIDES\SUB\*", r"GUIDES\SUB\..\*",
        r"GUIDES\.\*.*", r".\*", "GUIDES\\", "GUIDES", ".", "..", "D:*",
        r"D:GUIDES\*", r"NOSUCH\*", "**", "*?", "?*", "TOOLS.NG.BAK",
        r"GUIDES\EMPTY\*.*", "TOOLS.NG.", "...", "....", "?B*.*", "*.?G", "$*",
        r"X.NG\\", r"X.NG\IN", r"GUIDES\*.NG\\", r"GUIDES\\*",
        "D:", "D:.", r"D:.\*",
        r"GUIDES\\\*.*", "A.N.", "tools.ng", "T??LS.*",
        # A '.' after a '*' in the name: DOS finds nothing, nor does Linux.
        "T*.*.*", "*.NG.", "*..", "*.*.NG",
    ]],
    ("", ["TOOLS", "tools", "*.TXT", r"GUIDES\*.*"]),
    *[("GUIDES", [argument]) for argument in [
        "*", r"..\*", r"..\GUIDES\*.*", r"SUB\*.*", r"..\X.NG\*", "..",
    ]],
]

# Where the two differ by design: the current directory, the arguments, the
# names DOS lists, the names Linux lists, and why.
DIFFERENCES = [
    ("", ["ABCDEFGHI"], ["ABCDEFGH.NG"], [],
     "DOS cuts a name to 8 characters; Linux names are longer, and a "
     "specification cut to fit could name another file"),
    ("", ["ASM.NGXY"], ["ASM.NGX"], [], "DOS cuts an extension to 3"),
    ("", ["*.NGXY"], ["ASM.NGX"], [], "DOS cuts an extension to 3"),
    ("", [r"guides\*"], ["ONE.NG", "TWO.NG"], [],
     "Linux directories are named in their own case"),
    ("", [r"GUIDES.\*"], ["ONE.NG", "TWO.NG"], [],
     "to DOS, GUIDES. is the name GUIDES with no extension"),
]


def names(lines):
    return sorted(line.split(" ")[0] for line in lines)


def normalised(out, line_end):
    """The list's lines, names in upper case, sorted."""
    lines = []
    for text in out.decode("cp437").split(line_end)[:-1]:
        if text.endswith(NOT_A_GUIDE):
            lines.append(text[:-len(NOT_A_GUIDE)].upper() + NOT_A_GUIDE)
        else:
            name, arrow, title = text.partition(" -> ")
            lines.append(name.upper() + arrow + title)
    return sorted(lines)


class DifferentialTest(DosBoxTest):

    def run_linux(self, tree, directory, arguments):
        done = subprocess.run([LINUX_BINARY.resolve(), *arguments],
                              cwd=tree / directory, capture_output=True,
                              timeout=60, check=False)
        return normalised(done.stdout, "\n"), done.stderr, done.returncode

    def test_against_linux(self):
        if not LINUX_BINARY.is_file():
            raise AssertionError(f"{LINUX_BINARY} is not built")
        tree = self.dosbox.workdir / "TREE"
        write_tree(tree, TREE)
        self.dosbox.mount_directory("d", tree)
        cases = SPECIFICATIONS + [case[:2] for case in DIFFERENCES]
        runs = [Run("D:\\" + directory, " ".join(arguments))
                for directory, arguments in cases]
        results = self.dosbox.run(runs)

        for (directory, arguments), dos in zip(SPECIFICATIONS, results):
            with self.subTest(directory=directory, arguments=arguments):
                lines, err, status = self.run_linux(tree, directory, arguments)
                self.assertEqual(normalised(dos.out, "\r\n"), lines)
                self.assertEqual(dos.err.replace(b"\r\n", b"\n"), err)
                self.assertEqual(dos.status, str(status))

        for (directory, arguments, on_dos, on_linux, reason), dos in zip(
                DIFFERENCES, results[len(SPECIFICATIONS):]):
            with self.subTest(reason, arguments=arguments):
                lines, _, _ = self.run_linux(tree, directory, arguments)
                self.assertEqual(names(normalised(dos.out, "\r\n")), on_dos)
                self.assertEqual(names(lines), on_linux)

if __name__ == "__main__":
    unittest.main()
