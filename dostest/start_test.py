"""BREVLIX.COM's start and its calls where the parent or the DOS leaves
what DOS does not promise, on MS-DOS 4.0 and FreeDOS in qemu and on
DOSBox. PARENT.COM runs a program with a command tail of any bytes and
count, and calls DOS with ESP's upper half and the direction flag set;
STATE.COM writes what its start left main of the flags and ESP; FAULT.COM
stays resident and makes calls fail as a DOS may on a network drive or
with SHARE loaded. All runs are in one start, FAULT.COM's last."""
import unittest

from dosbox import DosBoxTest
from dosmachine import BANNER, BUILD, Result, guide, line, require_build, summary
from qemu_dos import FreeDosTest, MsDosTest

HELPERS = ("PARENT.COM", "STATE.COM", "FAULT.COM")
# Where the helpers, the tails and the guides lie on C:.
DIRECTORY = "S"

ODD_TITLE = b"Bell\x07 Esc\x1b"
GUIDES = {"A.NG": guide("Guide A"), "B.NG": guide("Guide B"),
          "ODD.NG": guide(ODD_TITLE)}
A = line("A.NG", "Guide A").encode() + b"\r\n"
B = line("B.NG", "Guide B").encode() + b"\r\n"
# What the start leaves main: interrupts on, the direction up, ESP within
# the segment.
CLEAN = b"IF 1 DF 0 ESP 0\r\n"

# 63 arguments that name no file and A: 127 bytes, the whole of the PSP's
# field, with no CR after them.
MOST_ARGUMENTS = b"X " * 63 + b"A"
assert len(MOST_ARGUMENTS) == 127

# The name, the program, the command tail PARENT.COM gives it (its count
# and bytes) or None for a run from the shell, and the program's standard
# output, standard error and exit status.
CASES = [
    ("the start under the shell", "STATE.COM", None, CLEAN, b"", "0"),
    ("the start under a parent that leaves ESP's upper half and DF set",
     "STATE.COM", b"\x00\r", CLEAN, b"", "0"),
    ("BREVLIX.COM under that parent", "BREVLIX.COM", b"\x05 A.NG\r",
     A, BANNER + summary(1), "1"),
    ("the tail ends at its count, before its CR", "BREVLIX.COM", b"\x02 A B\r",
     A, BANNER + summary(1), "1"),
    ("64 arguments in a tail of 127 bytes", "BREVLIX.COM",
     bytes([len(MOST_ARGUMENTS)]) + MOST_ARGUMENTS, A, BANNER + summary(1), "1"),
]
# Under FAULT.COM: the guide is opened denying nothing, the failed AX=4400h
# makes the list no terminal's (the title's bytes are kept), and the close
# that fails makes the list unwritten.
FAULTED = ("a DOS that fails AX=4400h and the close of the list, and opens "
           "in compatibility mode", "BREVLIX.COM ODD", None,
           b"ODD.NG       -> " + ODD_TITLE + b"\r\n",
           BANNER + b"brevlix: cannot write the list: input/output error\r\n" +
           summary(1), "255")


class StartCases:
    """The cases, for a test class of each DOS."""

    def setUp(self):
        super().setUp()
        require_build(HELPERS)

    def test_what_the_parent_and_the_dos_leave(self):
        here = self.machine.c_drive / DIRECTORY
        here.mkdir(parents=True)
        for helper in HELPERS:
            (here / helper).write_bytes((BUILD / helper).read_bytes())
        for name, content in GUIDES.items():
            (here / name).write_bytes(content)

        lines = ["C:", rf"CD \{DIRECTORY}"]
        for number, (_, program, tail, *_) in enumerate(CASES):
            program = self._program(program)
            if tail is not None:
                (here / f"T{number}").write_bytes(tail)
                program = rf"C:\{DIRECTORY}\PARENT.COM C:\{DIRECTORY}\T{number} {program}"
            lines.append(self._run(number, program))
        lines.append(rf"C:\{DIRECTORY}\FAULT.COM")
        lines.append(self._run(len(CASES), self._program(FAULTED[1])))
        self.machine.run([], setup=lines)

        for number, (name, _, _, out, err, status) in enumerate(CASES + [FAULTED]):
            with self.subTest(name):
                self.assertEqual(self._result(number), Result(out, err, status))

    def _program(self, words):
        program, *rest = words.split(" ", 1)
        path = (self.machine.tool(program) if program == "BREVLIX.COM"
                else rf"C:\{DIRECTORY}\{program}")
        return " ".join([path, *rest])

    def _run(self, number, program):
        result = self.machine.result(str(number))
        return (f"{self.machine.tool('DOSRUN')} {result}.E {result}.S {program} "
                f">{result}.O")

    def _result(self, number):
        def read(suffix):
            path = self.machine.result_file(f"{number}.{suffix}")
            return path.read_bytes() if path.exists() else None
        status = read("S")
        return Result(read("O") or b"", read("E"),
                      status.decode("cp437").strip() if status is not None else None)


class StartOnMsDos(StartCases, MsDosTest):
    pass


class StartOnFreeDos(StartCases, FreeDosTest):
    pass


class StartOnDosBox(StartCases, DosBoxTest):
    pass


if __name__ == "__main__":
    unittest.main()
