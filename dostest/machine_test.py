"""What the machines promise the DOS tests, on each DOS: a host file
without write permission is read-only on C: (DOSBox, run as root, would
write it), and the DOSes in qemu run on the 486 the harness gives them,
which has none of the 686's instructions."""
import unittest

from dosmachine import Result, Run, write_tree
from machines import KERNELS, test_classes

# The CPU's family, as CPU.COM writes it.
I486 = b"4\r\n"
BEFORE = b"before"

# A file's permissions, and whether a DOS program may change it.
FILES = [("W.TXT", 0o644, True), ("RO.TXT", 0o444, False)]
# What writes the file: a new file over it, and the end of it opened for
# writing.
WRITES = {"create": ">", "append": ">>"}


class ReadOnlyCases:
    """The cases, for a test class of each DOS."""

    def test_a_file_without_write_permission_is_read_only(self):
        setup, expected = [], {}
        for how, redirection in WRITES.items():
            for name, mode, writable in FILES:
                file = f"{how[0].upper()}{name}"
                write_tree(self.machine.c_drive, {file: BEFORE})
                (self.machine.c_drive / file).chmod(mode)
                setup += [rf"ECHO after{redirection}C:\{file}",
                          rf"COPY C:\{file} {self.machine.result(file)}"]
                expected[file] = (how, writable)
        self.machine.run([], setup=setup)
        for file, (how, writable) in expected.items():
            with self.subTest(how, file=file):
                content = self.machine.result_file(file).read_bytes()
                if writable:
                    self.assertNotEqual(content, BEFORE)
                else:
                    self.assertEqual(content, BEFORE)


class CpuCases:
    """The cases, for a test class of each DOS in qemu."""

    def test_the_cpu_is_a_486(self):
        result, = self.machine.run([Run("C:\\", program="CPU.COM")])
        self.assertEqual(result, Result(I486, b"", "0"))


globals().update(test_classes(ReadOnlyCases))
globals().update(test_classes(CpuCases, KERNELS))


if __name__ == "__main__":
    unittest.main()
