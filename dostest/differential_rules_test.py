"""The differential test's rules without a machine: what they say each DOS
reads a specification as, for cases whose results on FreeDOS (in qemu)
and on MS-DOS 4.00 are known, and how the comparison reads a list.

Run from dostest/: python3 -m unittest -v differential_rules_test"""
import unittest
from unittest import mock

import differential_rules
from differential_cases import Spec, Tree
from differential_rules import (DOSBOX, FREEDOS, MS_DOS, NOTHING, SYSTEMS, Difference, Result,
                                compared, expectations, judged, listed, nothing, recount)

GUIDE = b"NG\0\xff\xff\xff\xff\xffT\0"
# Beside the cases' own, a current directory of 62 characters and a
# nest below it, for paths that are long once resolved.
DEEP = "/".join(["ABCDEFGH"] * 7)


def read_by(system, tree, argument, depth=5):
    """What the rules say `system` reads `argument` as, after each named
    difference that sets it apart: the argument it gives the result of,
    or None for nothing."""
    for _ in range(depth):
        apart = expectations(tree, Spec((argument,)), SYSTEMS)
        if system not in apart:
            return argument
        _, expected = apart[system]
        if expected.spec is NOTHING:
            return None
        argument, = expected.spec.arguments
    raise AssertionError(f"{argument} is read again and again")


class ReadingTest(unittest.TestCase):
    # (current directory, argument, what MS-DOS reads, what FreeDOS reads;
    # None: nothing)
    CASES = [
        # A directory whose blanks name no file: MS-DOS refuses it even
        # where a '..' takes it away, FreeDOS takes it away.
        ("", r"SUB\ Z\..\Y", None, r"SUB\.\.\Y"),
        ("", r"SUB\  \..\Y", None, r"SUB\.\.\Y"),
        ("", r"SUB \ \..\Y", None, r"SUB\.\.\Y"),
        # ... but not a dot with blanks.
        ("SUB", r". \..\Y", None, None),
        # A directory of blanks alone is no empty name, which two
        # separators make.
        ("", r"SUB\ \Y", None, None),
        ("", r"D: SUB\Y", None, None),
        ("", r". \X", None, None),
        ("", r"SUB\\Y", r"SUB\\Y", r"SUB\\Y"),
        # Blanks that end a part pad it.
        ("", r"SUB \Y", r"SUB\Y", r"SUB\Y"),
        ("", r"SUB\Y .NG", r"SUB\Y.NG", r"SUB\Y.NG"),
        ("", r"A B.NG", None, None),
        # What follows a '*' is ignored before the blanks are read.
        ("", r"NOEXT. *G", "NOEXT.", "NOEXT."),
        ("", r"X* Q.NG", "X*.NG", "X*.NG"),
        ("", r"X *.NG", "X.NG", "X.NG"),
        # The characters DOS forbids: MS-DOS refuses them in a directory
        # as typed; FreeDOS cuts the directory first, and a '*' swallows
        # them in the final name.
        ("", r"ABCDEFGH[\Y", None, r"ABCDEFGH\Y"),
        ("", r"ABC.DEF;\Y", None, r"ABC.DEF\Y"),
        ("", r"ABC.DE;F\Y", None, None),
        ("", r"ABC[\Y", None, None),
        ("", r"SUB[\..\Y", None, None),
        ("", "*;", None, "*"),
        ("", "*,.NG", None, "*.NG"),
        ("", "X.*[", None, "X.*"),
        ("", "X;.NG", None, None),
        ("", "?;", None, None),
        ("", "D?I?*,..", None, None),
        # BREVLIX.COM cuts the final name before DOS sees it.
        ("", "ABCDEFGH;.NG", "ABCDEFGH.NG", "ABCDEFGH.NG"),
        # The paths each kernel takes once resolved: after the drive,
        # the root's backslash included, with a '*' filling its name,
        # 131 characters on MS-DOS, 126 on FreeDOS.
        (DEEP, "ABCDEFGH\\" * 5 + r"ABCDE\*", "ABCDEFGH\\" * 5 + r"ABCDE\*",
         "ABCDEFGH\\" * 5 + r"ABCDE\*"),
        (DEEP, "ABCDEFGH\\" * 5 + r"ABCDEF\*", "ABCDEFGH\\" * 5 + r"ABCDEF\*", None),
        (DEEP, "ABCDEFGH\\" * 5 + r"ABCDE\Y*", "ABCDEFGH\\" * 5 + r"ABCDE\Y*",
         "ABCDEFGH\\" * 5 + r"ABCDE\Y*"),
        (DEEP, "ABCDEFGH\\" * 5 + r"ABCDEF\Y*", "ABCDEFGH\\" * 5 + r"ABCDEF\Y*", None),
        (DEEP, "ABCDEFGH\\" * 5 + r"ABCDEF\?", "ABCDEFGH\\" * 5 + r"ABCDEF\?",
         "ABCDEFGH\\" * 5 + r"ABCDEF\?"),
        (DEEP, "ABCDEFGH\\" * 6 + r"A\*", "ABCDEFGH\\" * 6 + r"A\*", None),
        (DEEP, "ABCDEFGH\\" * 6 + r"AB\*", None, None),
        (DEEP, "ABCDEFGH\\" * 6 + "ABCDE", "ABCDEFGH\\" * 6 + "ABCDE",
         "ABCDEFGH\\" * 6 + "ABCDE"),
        (DEEP, "ABCDEFGH\\" * 6 + "ABCDEF", "ABCDEFGH\\" * 6 + "ABCDEF", None),
        (DEEP, "ABCDEFGH\\" * 7 + "A", "ABCDEFGH\\" * 7 + "A", None),
        (DEEP, "ABCDEFGH\\" * 7 + "AB", None, None),
    ]

    def test_cases(self):
        for cwd, argument, ms_dos, freedos in self.CASES:
            tree = Tree({"SUB": None, "SUB/Y.NG": GUIDE, DEEP: None}, cwd)
            for system, expected in ((MS_DOS, ms_dos), (FREEDOS, freedos)):
                with self.subTest(argument=argument, system=system):
                    self.assertEqual(read_by(system, tree, argument), expected)

    # (current directory, argument, whether DOSBox finds nothing), as
    # DOSBox 0.74 gives them: 79 characters after the drive as typed, 80
    # of the resolved path, the root's backslash included.
    DOSBOX_CASES = [
        ("ABCDEFGH/ABCDEFGH/ABCDEFGH", "ABCDEFGH\\" * 5 + r"AB\*", False),
        ("ABCDEFGH/ABCDEFGH/ABCDEFGH", "ABCDEFGH\\" * 5 + r"ABC\*", True),
        ("ABCDEFGH/ABCDEFGH/ABCDEFGH", "ABCDEFGH\\" * 5 + r"AB\Y.NG", False),
        ("ABCDEFGH/ABCDEFGH/ABCDEFGH", "ABCDEFGH\\" * 5 + r"ABC\Y.NG", True),
        ("", ".\\" * 35 + r"SUB\*", False),
        ("", ".\\" * 36 + r"SUB\*", True),
        # The path it resolves holds no blank: it drops them first.
        (DEEP, r"XGGJYXE6\WTN_.P* Q", False),
        (DEEP, r"XGGJYXE6\WTN_.P*Q", True),
        # The characters it forbids in a directory, as typed.
        ("", r"ABCDEFGH[\Y", True),
        ("", r"E.TXT=\..\Y", True),
        ("", r"C++\Y", False),
    ]

    def test_dosbox_path_limits(self):
        for cwd, argument, finds_nothing in self.DOSBOX_CASES:
            with self.subTest(argument=argument):
                tree = Tree({"SUB": None}, cwd)
                apart = expectations(tree, Spec((argument,)), SYSTEMS)
                self.assertEqual(DOSBOX in apart and apart[DOSBOX][1].spec is NOTHING,
                                 finds_nothing)

    def test_the_same_specs_are_judged_whichever_systems_run(self):
        # Of two arguments, one that only MS-DOS reads otherwise: no spec
        # of several arguments is judged where a difference applies to
        # one, on whichever systems, as what a system gives instead is
        # the whole list.
        only_ms_dos = Difference("only-ms-dos", "", lambda tree, argument: argument == "A",
                                 nothing(MS_DOS))
        tree = Tree({"SUB": None})
        with mock.patch.object(differential_rules, "DIFFERENCES", [only_ms_dos]):
            self.assertFalse(judged(tree, Spec(("A", "B"))))
            self.assertTrue(judged(tree, Spec(("B", "C"))))
            self.assertTrue(judged(tree, Spec(("A",))))


class ComparedTest(unittest.TestCase):

    def test_a_title_with_a_line_feed_stays_in_its_line(self):
        out = b"B.NG         -> one\r\ntwo\r\nA.NG is not a Norton Guides file!\r\n"
        result = compared(Result(out, b"x\r\n", " 1 "), b"\r\n")
        self.assertEqual(listed(result), [b"A.NG is not a Norton Guides file!",
                                          b"B.NG         -> one\r\ntwo"])
        self.assertEqual((result.err, result.status), (b"x\n", "1"))

    def test_a_list_without_its_last_line_end_says_so(self):
        result = compared(Result(b"A.NG         -> T", b"", "1"), b"\n")
        self.assertIn(b"(no line end)", listed(result))

    def test_recount(self):
        result = compared(Result(b"A.NG         -> T\nB.NG         -> U\n",
                                 b"banner\n\n2 NG database files found\n", "2"), b"\n")
        fewer = recount([b"A.NG         -> T"], result)
        self.assertEqual(fewer.err, b"banner\n\n1 NG database files found\n")
        self.assertEqual(fewer.status, "1")
        self.assertEqual(recount([], result).err, b"banner\n\nNo NG database files found\n")


if __name__ == "__main__":
    unittest.main()
