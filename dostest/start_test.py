"""BREVLIX.COM's start and its calls where the parent or the DOS leaves
what DOS does not promise, on MS-DOS 4.0 and FreeDOS in qemu and on
DOSBox. PARENT.COM runs a program with a command tail of any bytes and
count, and calls DOS with ESP's upper half and the direction flag set;
STATE.COM writes what its start left main of the flags and ESP; FAULT.COM
stays resident and makes calls fail as a DOS may on a network drive or
with SHARE loaded. All runs are in one start, FAULT.COM's last."""
import unittest

from dosmachine import BANNER, Result, Run, built, guide, line, summary
from machines import test_classes

# STATE.COM, which PARENT.COM runs, and FAULT.COM, loaded as the batch's
# own command, lie on C: beside the tails and the guides.
FIXTURES = ("STATE.COM", "FAULT.COM")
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
           "in compatibility mode", "BREVLIX.COM", None,
           b"ODD.NG       -> " + ODD_TITLE + b"\r\n",
           BANNER + b"brevlix: cannot write the list: input/output error\r\n" +
           summary(1), "255")


class StartCases:
    """The cases, for a test class of each DOS."""

    def test_what_the_parent_and_the_dos_leave(self):
        here = self.machine.c_drive / DIRECTORY
        here.mkdir(parents=True)
        for fixture in FIXTURES:
            (here / fixture).write_bytes(built(fixture).read_bytes())
        for name, content in GUIDES.items():
            (here / name).write_bytes(content)

        directory = rf"C:\{DIRECTORY}"
        runs = []
        for number, (_, program, tail, *_) in enumerate(CASES):
            if tail is None:
                runs.append(Run(directory, program=program))
                continue
            (here / f"T{number}").write_bytes(tail)
            child = (self.machine.tool(program) if program == "BREVLIX.COM"
                     else rf"{directory}\{program}")
            runs.append(Run(directory, rf"{directory}\T{number} {child}",
                            program="PARENT.COM"))
        runs.append(Run(directory, "ODD", before=(rf"{directory}\FAULT.COM",)))
        results = self.machine.run(runs)

        for (name, _, _, out, err, status), result in zip(CASES + [FAULTED], results):
            with self.subTest(name):
                self.assertEqual(result, Result(out, err, status))


globals().update(test_classes(StartCases))


if __name__ == "__main__":
    unittest.main()
