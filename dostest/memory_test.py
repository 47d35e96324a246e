"""BREVLIX.COM's memory check at its boundary, on MS-DOS 4.0 and FreeDOS in
qemu and on DOSBox. The program, its data and its stack share one segment,
so it runs only where DOS gives it a block of 64 KiB from its PSP on:
4,096 paragraphs of 16 bytes. LEAVE.COM runs a program in a block of just
the paragraphs it is told, and BLOCK.COM shows that a program gets that
figure. All runs are in one start."""
import unittest

from dosmachine import BANNER, Result, Run, built, guide, line, summary
from machines import test_classes

RUNNER = "LEAVE.COM"
# BLOCK.COM is a fixture on C:, where the guide lies, since LEAVE.COM
# runs it.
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

    def test_the_memory_check_at_its_boundary(self):
        here = self.machine.c_drive / DIRECTORY
        here.mkdir(parents=True)
        (here / "BLOCK.COM").write_bytes(built("BLOCK.COM").read_bytes())
        (here / "TOOLS.NG").write_bytes(guide("DOS Tools and Utilities"))

        runs = []
        for program, paragraphs, *_ in CASES:
            program = (self.machine.tool(program) if program == "BREVLIX.COM"
                       else rf"C:\{DIRECTORY}\{program}")
            runs.append(Run(rf"C:\{DIRECTORY}", f"{paragraphs} {program} TOOLS",
                            program=RUNNER))
        results = self.machine.run(runs)

        for (program, paragraphs, out, err, status), result in zip(CASES, results):
            with self.subTest(program=program, paragraphs=paragraphs):
                self.assertEqual(result, Result(out, err, status))


globals().update(test_classes(MemoryCases))


if __name__ == "__main__":
    unittest.main()
