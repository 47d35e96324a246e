"""A disk that cannot be read under a guide, on MS-DOS 4.0 and FreeDOS in
qemu: qemu's blkdebug driver makes every read of the sector that holds the
guide's header fail, DOS asks "Abort, Retry, Ignore, Fail?", and the test
answers through qemu's monitor (sendkey) as it reads the screen. DOSBox
reads no real disk and is not asked.

The prompt is the shell's, as BREVLIX.COM leaves it. The run's standard
error stays on the console: FreeDOS's shell writes the prompt to the
standard error and reads the answer from it, and with it in a file it
would wait for ever."""
import socket
import threading
import time
import unittest

from dosmachine import BANNER, NOT_A_GUIDE, Run, guide, line
from machines import KERNELS, test_classes
from qemu_dos import COLUMNS, ROWS, TEXT_MEMORY, copy_tree, make_hard_disk, screen_rows

# The guides, in the directory's order; the second cannot be read.
FIRST = ("A.NG", guide("First"))
UNREADABLE = ("BAD.NG", guide("Cannot be read") + b"\xaa" * 600)
LAST = ("Z.NG", guide("Last"))
DIRECTORY = "E"
SECTOR = 512
EIO = 5

# Each DOS's prompt, as its screen shows it.
PROMPTS = {"MS-DOS": "Abort, Retry, Ignore, Fail?",
           "FreeDOS": "(A)bort, (I)gnore, (R)etry, (F)ail?"}
# A prompt not answered by then fails the test with what the screen showed.
ANSWER_TIMEOUT = 60
POLL = 0.05

LISTED_AROUND = [line("A.NG", "First"), line("Z.NG", "Last")]

# The keys typed at the prompts of one run, and what the run gives: the
# list, the exit status as DOSRUN writes it, and the prompts shown.
CASES = {
    "Fail": (["f"], LISTED_AROUND, "2", 1),
    "Retry, then Fail": (["r", "f"], LISTED_AROUND, "2", 2),
    # DOS ends the program: the list, held for a redirected output, is
    # never written, nor the count.
    "Abort": (["a"], [], "ended 2", 1),
}
# Where FreeDOS gives other than MS-DOS: the case, and the list and the
# status there.
NOT_READ = [line("A.NG", "First"), "BAD.NG" + NOT_A_GUIDE, line("Z.NG", "Last")]
DIFFERENCES = {
    # Its kernel gives a read that failed as one of no bytes, without an
    # error: the file is judged as it is, and is no guide.
    "Fail": {"FreeDOS": (NOT_READ, "2")},
    "Retry, then Fail": {"FreeDOS": (NOT_READ, "2")},
    # It reports a program that DOS ended at the prompt as one that exited
    # with 0.
    "Abort": {"FreeDOS": ([], "0")},
}


class Answerer(threading.Thread):
    """Answers DOS's prompts through qemu's monitor at `path`: each prompt
    that the screen shows, with the next key of `keys`. The run begins on
    a clear screen, so the prompts on it are those asked."""

    def __init__(self, path, prompt, keys):
        super().__init__(daemon=True)
        self.path, self.prompt, self.keys = path, prompt, keys
        self.error = None
        self.rows = []

    def run(self):
        try:
            self._answer()
        except OSError:
            pass  # qemu has ended
        except AssertionError as error:
            self.error = error

    def _answer(self):
        with self._connect() as monitor:
            deadline = time.monotonic() + ANSWER_TIMEOUT
            for answered, key in enumerate(self.keys):
                while self._prompts(monitor) <= answered:
                    if time.monotonic() > deadline:
                        raise AssertionError(
                            f"prompt {answered + 1} did not come; the screen "
                            f"showed:\n" + "\n".join(self.rows))
                    time.sleep(POLL)
                self._command(monitor, "sendkey " + key)

    def _prompts(self, monitor):
        self.rows = screen_rows(self._command(
            monitor, f"xp /{COLUMNS * ROWS}hx {TEXT_MEMORY:#x}"))
        return sum(row.startswith(self.prompt) for row in self.rows)

    def _connect(self):
        deadline = time.monotonic() + ANSWER_TIMEOUT
        while True:
            try:
                monitor = socket.socket(socket.AF_UNIX)
                monitor.connect(self.path)
                break
            except OSError:
                monitor.close()
                if time.monotonic() > deadline:
                    raise AssertionError("qemu's monitor did not open")
                time.sleep(POLL)
        self._read_to_prompt(monitor)
        return monitor

    @staticmethod
    def _read_to_prompt(monitor):
        data = b""
        while not data.endswith(b"(qemu) "):
            chunk = monitor.recv(65536)
            if not chunk:
                raise OSError("the monitor closed")
            data += chunk
        return data.decode("latin-1")

    def _command(self, monitor, text):
        monitor.sendall(text.encode() + b"\n")
        return self._read_to_prompt(monitor)


def header_sector(c_drive, workdir, content):
    """The disk sector where the harness's image of `c_drive` holds
    `content`: the image is made alike every time, so a copy tells."""
    image = workdir / "probe.img"
    copy_tree(make_hard_disk(image), c_drive)
    offset = image.read_bytes().index(content)
    image.unlink()
    return offset // SECTOR


class ReadErrorCases:
    """The cases, for a test class of each real DOS."""

    def test_a_guide_that_cannot_be_read(self):
        for name, (keys, listed, status, prompts) in CASES.items():
            with self.subTest(name):
                self._case(name, keys, listed, status, prompts)

    def _case(self, name, keys, listed, status, prompts):
        workdir = self.machine.workdir / name.replace(" ", "").replace(",", "")
        workdir.mkdir()
        machine = self.machine_class(workdir, **self.machine_options)
        tree = machine.c_drive / DIRECTORY
        tree.mkdir()
        for file, content in (FIRST, UNREADABLE, LAST):
            (tree / file).write_bytes(content)
        sector = header_sector(machine.c_drive, workdir, UNREADABLE[1])
        rules = workdir / "blkdebug.conf"
        rules.write_text(f'[inject-error]\nevent = "read_aio"\nerrno = "{EIO}"\n'
                         f'sector = "{sector}"\nonce = "off"\n')
        monitor = workdir / "monitor"
        machine.drive_files["C"] = f"blkdebug:{rules}:{{image}}"
        machine.qemu_options += ["-monitor", f"unix:{monitor},server,nowait"]

        answerer = Answerer(str(monitor), PROMPTS[machine.name], keys)
        answerer.start()
        # On a clear screen, with the standard error on the console; then
        # the screen, read from it.
        result, _ = machine.run(
            [Run(rf"C:\{DIRECTORY}", "*.*", error_to_console=True),
             Run(rf"C:\{DIRECTORY}", machine.result("SCREEN"), program="SCREEN.COM")],
            setup=["CLS"])
        answerer.join()
        if answerer.error:
            raise answerer.error

        image = machine.image("C").read_bytes()
        self.assertEqual(image[sector * SECTOR:][:len(UNREADABLE[1])],
                         UNREADABLE[1], "the failing sector holds the guide")
        listed, status = self.differs(DIFFERENCES, name, (listed, status))
        self.assertEqual(result.lines(), listed)
        self.assertEqual(result.status, status)
        screen = machine.result_file("SCREEN").read_bytes().decode("cp437")
        self.assertTrue(screen.startswith(BANNER.decode()), screen)
        self.assertEqual(screen.count(PROMPTS[machine.name]), prompts, screen)
        # Only a program that goes on to its end writes the count.
        self.assertEqual("NG database files found" in screen, name != "Abort",
                         screen)


globals().update(test_classes(ReadErrorCases, KERNELS))


if __name__ == "__main__":
    unittest.main()
