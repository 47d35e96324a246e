"""brevlix on a slow file system, where the pool reads the headers of the
files found next: the list is the one that reading each file in its turn
gives, line for line, and a failed write of the list ends the run with no
more files opened than the window holds.

The file system is bench/slowfs.c, built and mounted over a fixture
(bench/slowfs.py):
each open, read and release waits, longer for some names than for others,
so that reads end in another order than they began.

Usage: readahead_test.py SOURCE_DIR BREVLIX [EMULATOR...]
SOURCE_DIR is the project's; EMULATOR (such as wine) runs BREVLIX.
BREVLIX_WRAPPER, as the other tests take it, goes before the command.
Exits 77 when the test cannot run here, saying why; in CI (CI set) a
machine that lacks what it needs fails it instead."""
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import unittest

# The slow file system's own module, beside its source; no byte code is
# left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                os.pardir, "bench"))
import slowfs  # noqa: E402

SKIPPED = 77
# The list goes out in blocks of this size, when redirected.
LIST_BUFFER = 64 * 1024
# Microseconds each open, read and release waits, times 1 to SPREAD.
DELAY_US = 500
SPREAD = 4
# The files a run may hold open in the test of many directories; the
# valgrind of BREVLIX_WRAPPER takes some of them.
OPEN_FILES = 128
# A run that takes longer has hung.
RUN_TIMEOUT = 600

SOURCE = None
COMMAND = None
SLOWFS = None
WINDOW = None
THREADS = None


def guide(title):
    field = title.ljust(128, b"\0")[:128]
    return b"NG\0\x05\x01\0\0\0" + field + b"\x01" * 200


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def run(directory, args, stdout=subprocess.PIPE, files=None):
    """The run's output, exit status; with `files`, it may hold no more
    files open than that."""
    wrapper = os.environ.get("BREVLIX_WRAPPER", "").split()
    limit = None if files is None else (
        lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (files, files)))
    result = subprocess.run(wrapper + COMMAND + args, cwd=directory,
                            stdin=subprocess.DEVNULL, stdout=stdout,
                            stderr=subprocess.PIPE, timeout=RUN_TIMEOUT,
                            preexec_fn=limit)
    return result.stdout, result.stderr, result.returncode


def unguided(line, names):
    """The line as a file that is no guide would have it, when it is the
    line of one of `names`."""
    for name in names:
        if line.startswith(name.encode() + b" "):
            return (name.encode() + b" is not a Norton Guides file!" +
                    line[len(line.rstrip(b"\r\n")):])
    return line


def listed_guides(stderr):
    match = re.search(rb"\n(\d+) NG database files found\r?\n$", stderr)
    return int(match.group(1)) if match else 0


class ReadAheadTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.source = os.path.join(self.dir, "source")
        self.mountpoint = os.path.join(self.dir, "mount")
        self.log = os.path.join(self.dir, "opens.log")
        os.makedirs(self.source)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def assertPoolRan(self, mount):
        # wine opens a file in its server, one at a time, and reads it in
        # the thread that asked.
        self.assertGreater(mount.most_at_once(), 1,
                           "no two files were opened or read at once: no "
                           "pool ran")

    def mount(self):
        open(self.log, "w").close()
        return slowfs.Mount(SLOWFS, self.source, self.mountpoint, DELAY_US,
                            SPREAD, self.log)

    def test_lists_what_reading_in_turn_lists(self):
        # Guides, files that are none, files too short to be one, and files
        # that cannot be opened or read, in two directories: more of them
        # than the window holds. A file that cannot be opened gets no line;
        # one that cannot be read gets none on POSIX systems, and on
        # Windows the line of a file that is no guide.
        windows = COMMAND[-1].endswith(".exe")
        unlisted = []
        unread = []
        for i in range(400):
            name = "G%03d.NG" % i
            data = guide(b"Guide %d \xb3 title" % i)
            if i % 7 == 3:
                name, data = "TEXT%03d.NG" % i, b"plain text %d\n" % i
            elif i % 53 == 5:
                name = "unreadable%03d.NG" % i
                unlisted.append(name)
            elif i % 61 == 7:
                name = "badread%03d.NG" % i
                (unread if windows else unlisted).append(name)
            elif i == 100:
                data = b"NG"
            elif i == 101:
                data = b""
            write(os.path.join(self.source, name), data)
            write(os.path.join(self.source, "SUB", name), data)
        cases = [[], ["*.*", "SUB/*", "NOSUCH/*", "SUB/G01?"]]
        for args in cases:
            with self.subTest(args=args):
                out, err, status = run(self.source, args)
                lines = out.splitlines(keepends=True)
                kept = [unguided(line, unread) for line in lines
                        if not line.startswith(tuple(n.encode() for n in unlisted))]
                guides = sum(b" -> " in line for line in kept)
                with self.mount() as mount:
                    slow = run(self.mountpoint, args)
                    self.assertPoolRan(mount)
                self.assertNotEqual(lines, kept)
                self.assertEqual(slow[0], b"".join(kept))
                self.assertEqual(slow[1], re.sub(
                    rb"\n\d+ NG database files found",
                    b"\n%d NG database files found" % guides, err))
                self.assertEqual(slow[2], min(guides, 100))

    def test_holds_no_directory_past_its_search(self):
        # Each of many directories is searched in turn, with few files
        # open allowed: a directory that the pool held past its search
        # would leave none for the searches after it.
        if COMMAND[-1].endswith(".exe"):
            self.skipTest("wine needs more files open than the test allows")
        write(os.path.join(self.source, "FIRST", "x"), b"")
        for i in range(40):
            write(os.path.join(self.source, "FIRST", "G%02d.NG" % i),
                  guide(b"First %d" % i))
        args = ["FIRST/*"]
        for d in range(OPEN_FILES * 2):
            args.append("D%03d/*" % d)
            for i in range(3):
                write(os.path.join(self.source, "D%03d" % d, "G%d.NG" % i),
                      guide(b"Directory %d, guide %d" % (d, i)))
        expected = run(self.source, args, files=OPEN_FILES)
        with self.mount() as mount:
            slow = run(self.mountpoint, args, files=OPEN_FILES)
            self.assertPoolRan(mount)
        self.assertEqual(slow, expected)

    def test_a_failed_write_ends_the_run_with_the_files_in_flight(self):
        # Lines of the same length, long enough that the first 64 KiB of
        # the list fail long before its end.
        files = 3000
        line = 0
        for i in range(files):
            name = "guide-%04d-%s.ng" % (i, "x" * 90)
            title = b"Guide %04d" % i
            write(os.path.join(self.source, name), guide(title))
            line = len(name) + len(" -> ") + len(title) + 1
        write(os.path.join(self.source, "full.lst"), b"")
        with self.mount() as mount:
            full = os.open(os.path.join(self.mountpoint, "full.lst"),
                           os.O_WRONLY)
            try:
                out, err, status = run(self.mountpoint, [], stdout=full)
            finally:
                os.close(full)
            events = mount.events()
        self.assertEqual(status, 255)
        # Windows ends the lines of its standard error with CR LF.
        self.assertIn(b"brevlix: cannot write the list: No space left on "
                      b"device\n", err.replace(b"\r\n", b"\n"))
        # The guides counted are those listed up to the failed write.
        fit = LIST_BUFFER // line + 1
        self.assertGreater(listed_guides(err), 0)
        self.assertLessEqual(listed_guides(err), fit)
        # After it, only the files the pool had begun to read are opened.
        failed = [what for what, _, _ in events].index("write")
        after = [e for e in events[failed:] if e[0] == "open"]
        self.assertLessEqual(len(after), THREADS, after[:3])
        opens = [e for e in events if e[0] == "open"]
        self.assertLessEqual(len(opens), fit + WINDOW)
        self.assertPoolRan(mount)


def unavailable(reason, missing):
    """Ends the test as skipped for `reason`; in CI, where something this
    machine lacks (`missing`) must not pass for a skip, as failed."""
    if missing and os.environ.get("CI"):
        print("FAIL: %s; in CI (CI set) this test must run" % reason)
        sys.exit(1)
    print("skipped: %s" % reason)
    sys.exit(SKIPPED)


def main():
    global SOURCE, COMMAND, SLOWFS, WINDOW, THREADS
    SOURCE = os.path.abspath(sys.argv[1])
    COMMAND = sys.argv[3:] + [os.path.abspath(sys.argv[2])]
    with open(os.path.join(SOURCE, "src", "readahead.h")) as f:
        header = f.read()
    WINDOW = int(re.search(r"kReadAheadWindow = (\d+);", header).group(1))
    THREADS = int(re.search(r"kPoolThreads = (\d+);", header).group(1))
    scratch = tempfile.mkdtemp()
    try:
        SLOWFS, why = slowfs.build(scratch)
        if SLOWFS is None:
            unavailable(why, missing=True)
        if not os.path.exists("/dev/fuse"):
            unavailable("no /dev/fuse: FUSE cannot be mounted here", True)
        source = os.path.join(scratch, "probe")
        os.makedirs(source)
        try:
            with slowfs.Mount(SLOWFS, source, os.path.join(scratch, "mount"),
                              DELAY_US):
                pass
        except OSError as error:
            unavailable("%s (%s)" % (
                "mounting a file system needs root" if os.geteuid() != 0
                else "FUSE cannot be mounted here", error),
                missing=os.geteuid() == 0)
        result = unittest.main(argv=sys.argv[:1], exit=False).result
        sys.exit(0 if result.wasSuccessful() else 1)
    finally:
        shutil.rmtree(scratch)


if __name__ == "__main__":
    main()
