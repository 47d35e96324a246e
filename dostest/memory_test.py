"""BREVLIX.COM's memory check at its boundary, on MS-DOS 4.0 and FreeDOS in
qemu and on DOSBox. The program, its data and its stack share one segment,
so it runs only where DOS gives it a block of 64 KiB from its PSP on:
4,096 paragraphs of 16 bytes. LEAVE.COM runs a program in a block of just
the paragraphs it is told, and BLOCK.COM shows that a program gets that
figure. All runs are in one start."""
import unittest

from dosbox import DosBoxTest
from dosmachine import BANNER, BUILD, Result, guide, line, require_build, summary
from qemu_dos import FreeDosTest, MsDosTest

HELPERS = ("LEAVE.COM", "BLOCK.COM")
# Where the helpers and the guide lie on C:.
DIRECTORY = "M"

# A segment: the least that BREVLIX.COM runs in.
SEGMENT_PARAGRAPHS = 0x1000
NOT_ENOUGH = b"Not enough memory: this program needs 64 KiB.\r\n"
TOOLS = line("TOOLS.NG", "DOS Tools and Utilities")

# The program, the paragraphs LEAVE gives it, and its standard output,
# standard error and exit status there.
CASES = [
    ("BLOCK.COM", SEGMENT_PARAGRAPHS + 1, b"4097\r\n", b"", "0"),
    ("BLOCK.COM", SEGMENT_PARAGRAPHS, b"4096\r\n", b"", "0"),
    ("BREVLIX.COM", SEGMENT_PARAGRAPHS, TOOLS.encode() + b"\r\n",
     BANNER + summary(1), "1"),
    ("BREVLIX.COM", SEGMENT_PARAGRAPHS - 1, b"", NOT_ENOUGH, "255"),
]


class MemoryCases:
    """The cases, for a test class of each DOS."""

    def setUp(self):
        super().setUp()
        require_build(HELPERS)

    def test_the_memory_check_at_its_boundary(self):
        here = self.machine.c_drive / DIRECTORY
        here.mkdir(parents=True)
        for helper in HELPERS:
            (here / helper).write_bytes((BUILD / helper).read_bytes())
        (here / "TOOLS.NG").write_bytes(guide("DOS Tools and Utilities"))

        lines = ["C:", rf"CD \{DIRECTORY}"]
        for number, (program, paragraphs, *_) in enumerate(CASES):
            result = self.machine.result(str(number))
            program = (self.machine.tool(program) if program == "BREVLIX.COM"
                       else rf"C:\{DIRECTORY}\{program}")
            lines.append(f"{self.machine.tool('DOSRUN')} {result}.E {result}.S "
                         rf"C:\{DIRECTORY}\LEAVE.COM {paragraphs} {program} "
                         f"TOOLS >{result}.O")
        self.machine.run([], setup=lines)

        for number, (program, paragraphs, out, err, status) in enumerate(CASES):
            with self.subTest(program=program, paragraphs=paragraphs):
                result = self._result(number)
                self.assertEqual(result, Result(out, err, status))

    def _result(self, number):
        def read(suffix):
            path = self.machine.result_file(f"{number}.{suffix}")
            return path.read_bytes() if path.exists() else None
        status = read("S")
        return Result(read("O") or b"", read("E"),
                      status.decode("cp437").strip() if status is not None else None)


class MemoryOnMsDos(MemoryCases, MsDosTest):
    pass


class MemoryOnFreeDos(MemoryCases, FreeDosTest):
    pass


class MemoryOnDosBox(MemoryCases, DosBoxTest):
    pass


if __name__ == "__main__":
    unittest.main()
