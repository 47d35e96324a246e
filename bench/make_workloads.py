#!/usr/bin/env python3
"""Writes the benchmark's workloads, one directory each, under ROOT.

  empty                 no files: the cost of starting up
  guides-100 ... -100000  that many guides, every one matching *.ng
  sparse-1000-in-100000   1,000 guides among 100,000 files that do not match
  deep-32               20,000 guides in a directory 32 levels down, named
                        by the specification in the workload's file SPEC
  mixed                 a few of every kind of entry, to compare outputs only

The guides vary in what the output depends on: both signatures, the case of
the extension, names shorter and longer than 12 columns, and titles from
empty to the whole 128-byte field with no zero byte, some with bytes of 0x80
and up. All of it is made by this one process in a few seconds.
"""
import os
import stat
import sys

GUIDE_COUNTS = (100, 1_000, 10_000, 100_000)
SPARSE_GUIDES = 1_000
SPARSE_OTHERS = 100_000
DEEP_LEVELS = 32
DEEP_GUIDES = 20_000
# The file in a workload's directory that holds the one argument the
# programs are given there; without it they are given none.
SPEC_FILE = "SPEC"

TITLE_OFFSET = 8
TITLE_SIZE = 128
# Guides are larger than their header, as real ones are.
GUIDE_SIZE = 512

EXTENSIONS = (".ng", ".NG", ".Ng")
OTHER_EXTENSIONS = (".txt", ".dat", ".ngx", ".NGO", ".n", "")
FILLER = b"Reference to the library functions and their arguments, " * 3


def header(signature, title):
    """The first bytes of a guide: signature, five unread bytes, title field."""
    field = title[:TITLE_SIZE].ljust(TITLE_SIZE, b"\0")
    return signature + b"\x05\x01\x00\x00\x00" + field


def guide_bytes(i):
    signature = b"EH\0" if i % 10 == 3 else b"NG\0"
    length = i % (TITLE_SIZE + 3)  # 0 to 130: past 127 the field has no zero
    title = (b"Guide %d: " % i + FILLER)[:length]
    if i % 7 == 5:
        title = (b"\xdcbersicht \xe9t\xe9 " + title)[:length]
    return header(signature, title).ljust(GUIDE_SIZE, b"\x01")


def guide_name(i):
    ext = EXTENSIONS[i % len(EXTENSIONS)]
    if i % 5 == 4:
        return "reference-library-%06d%s" % (i, ext)
    return "G%06d%s" % (i, ext)


def write_file(path, data):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644)
    try:
        os.write(fd, data)
    finally:
        os.close(fd)


def empty_file(path):
    os.mknod(path, 0o644 | stat.S_IFREG)


def make_guides(directory, count, start=0):
    for i in range(start, start + count):
        write_file(os.path.join(directory, guide_name(i)), guide_bytes(i))


def make_sparse(directory):
    make_guides(directory, SPARSE_GUIDES)
    for i in range(SPARSE_OTHERS):
        ext = OTHER_EXTENSIONS[i % len(OTHER_EXTENSIONS)]
        empty_file(os.path.join(directory, "f%06d%s" % (i, ext)))


def make_deep(directory):
    path = "/".join("directory-%02d" % level
                    for level in range(1, DEEP_LEVELS + 1))
    os.makedirs(os.path.join(directory, path))
    make_guides(os.path.join(directory, path), DEEP_GUIDES)
    write_file(os.path.join(directory, SPEC_FILE),
               (path + "/*.ng").encode())


def make_mixed(directory):
    make_guides(directory, 40)
    at = lambda name: os.path.join(directory, name)
    for size in (0, 1, 2, 3, 8, 9, 12, 18, 135, 136, 137):
        write_file(at("short%03d.ng" % size), guide_bytes(11)[:size])
    write_file(at("ABCD.NG"), b"NG\0\0\0\0\0\0ABCD")
    write_file(at("near1.ng"), b"NG\x01" + bytes(200))
    write_file(at("near2.ng"), b"ng\0" + bytes(200))
    write_file(at("text.ng"), b"just some text\n")
    write_file(at("exactly12.ng"), guide_bytes(20))
    write_file(at("x" * 250 + ".ng"), guide_bytes(21))
    write_file(at("two.dots.ng"), guide_bytes(22))
    write_file(at(" lead space.ng"), guide_bytes(23))
    write_file(at("back\\slash.ng"), guide_bytes(24))
    write_file(at("ctrl\x1b[1m.ng"), header(b"NG\0", b"bell\x07 and escape\x1b[0m"))
    write_file(at(".hidden.ng"), guide_bytes(25))
    write_file(at("noext"), guide_bytes(26))
    write_file(at("other.txt"), guide_bytes(27))
    os.mkdir(at("DIR.NG"))
    os.mkfifo(at("P.NG"))
    os.symlink("G000001.NG", at("LINK.NG"))
    os.symlink("missing.ng", at("DANGLING.NG"))
    os.symlink("DIR.NG", at("TODIR.NG"))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_workloads.py ROOT")
    root = sys.argv[1]
    makers = [("empty", lambda d: None)]
    makers += [("guides-%d" % n, lambda d, n=n: make_guides(d, n))
               for n in GUIDE_COUNTS]
    makers.append(("sparse-%d-in-%d" % (SPARSE_GUIDES, SPARSE_OTHERS),
                   make_sparse))
    makers.append(("deep-%d" % DEEP_LEVELS, make_deep))
    makers.append(("mixed", make_mixed))
    for name, make in makers:
        directory = os.path.join(root, name)
        os.makedirs(directory)
        make(directory)


if __name__ == "__main__":
    main()
