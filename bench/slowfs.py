"""Builds and mounts the slow file system of bench/slowfs.c, for the
benchmark of slow storage (bench/slow.py) and the read-ahead tests
(src/readahead_test.py)."""
import os
import shutil
import subprocess
import time

# A mount that takes longer has failed.
MOUNT_TIMEOUT = 20
# Requests the file system serves at once: more than any pool has reads.
FUSE_THREADS = 128
SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "slowfs.c")


def build(directory):
    """The program, built in `directory`, and None; or None and the reason
    it cannot be built."""
    if shutil.which("cc") is None or shutil.which("pkg-config") is None:
        return None, "no C compiler or pkg-config"
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "fuse3"],
                           capture_output=True, text=True)
    if flags.returncode != 0:
        return None, "no libfuse3 (Debian's libfuse3-dev)"
    program = os.path.join(directory, "slowfs")
    built = subprocess.run(
        ["cc", "-std=c11", "-O2", "-o", program, SOURCE] + flags.stdout.split(),
        capture_output=True, text=True)
    if built.returncode != 0:
        return None, "bench/slowfs.c does not build: " + built.stderr
    return program, None


class Mount:
    """The slow file system `program` over `source`, mounted at
    `mountpoint` for the length of a with-block: each open, read and
    release waits `delay_us` times 1 to `spread`; its log (see slowfs.c)
    goes to `log`, when given."""

    def __init__(self, program, source, mountpoint, delay_us, spread=1,
                 log=None):
        self.source, self.mountpoint, self.log = source, mountpoint, log
        options = "delay=%d,spread=%d,max_threads=%d" % (
            delay_us, spread, FUSE_THREADS)
        if log is not None:
            options += ",log=" + log
        self.command = [program, source, mountpoint, "-f", "-o", options]

    def __enter__(self):
        os.makedirs(self.mountpoint, exist_ok=True)
        self.process = subprocess.Popen(
            self.command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE)
        parent = os.stat(os.path.dirname(self.mountpoint)).st_dev
        deadline = time.monotonic() + MOUNT_TIMEOUT
        while os.stat(self.mountpoint).st_dev == parent:
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.process.kill()
                raise OSError("slowfs did not mount: " +
                              self.process.communicate()[1].decode())
            time.sleep(0.01)
        return self

    def __exit__(self, *_):
        fusermount = shutil.which("fusermount3")
        unmount = [fusermount, "-u"] if fusermount else ["umount"]
        subprocess.run(unmount + [self.mountpoint], capture_output=True)
        try:
            self.process.wait(MOUNT_TIMEOUT)
        except subprocess.TimeoutExpired:
            # Still in use: detached now, it goes once no one uses it.
            lazy = [fusermount, "-uz"] if fusermount else ["umount", "-l"]
            subprocess.run(lazy + [self.mountpoint], capture_output=True)
            self.process.kill()
            self.process.wait()
        self.process.stderr.close()

    def events(self):
        """("open" or "read", opens and reads in progress, name) for each
        open and read of a file so far, and ("write", 0, name) for each
        failed write, in order."""
        with open(self.log) as f:
            lines = [line.rstrip("\n").split(" ", 1) for line in f]
        return [(what, 0, rest) if what == "write" else
                (what, int(rest.split(" ", 1)[0]), rest.split(" ", 1)[1])
                for what, rest in lines]

    def most_at_once(self):
        """The most opens and reads in progress at once."""
        return max(n for _, n, _ in self.events())
