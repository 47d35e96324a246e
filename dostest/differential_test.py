"""The three builds side by side: the Linux brevlix, brevlix.exe under wine
and BREVLIX.COM on MS-DOS 4.0 in qemu, with DOSBox and FreeDOS beside it,
over random trees and random file specifications from a fixed seed.
MS-DOS's own find-first is what the other builds imitate, so every
disagreement is a fault unless the docs name it; each difference they
name is a Difference below (the other DOSes' too), and a disagreement
that none of them explains fails the test with the smallest tree and
specification that still show it.

What is compared, per specification: the lines of the list (sorted, as the
directories of the systems give entries in different orders), the
standard error stream (banner, reasons, summary), and the exit status.
Lines end in CR LF on DOS and Windows and in LF on Linux; only the line
end is taken off, every other byte of a name or title counts.

How one tree is seen by all: the tree is written once, in upper-case
names that begin with a letter, mostly 8.3 names, and is a drive of its
own to DOS and to Windows: C: of its own boot of MS-DOS or FreeDOS (each
spec's drive letter made C), a drive from D: to Y: to DOSBox and to the
wine prefix (dosdevices/d: and on). Linux has no drives and drops the
letter, so there the tree is the root directory: each run of the Linux
build is chrooted into a copy of the tree, and `\\SUB` means the same
directory everywhere. The current directory is the same directory of the
tree everywhere. Drive B: holds no file: an empty floppy on MS-DOS and
FreeDOS, mapped nowhere in DOSBox and wine. Some names of the tree no DOS
name can be: those that hold one of the characters DOS forbids in names
(`+ , ; = [ ]`); the trees of the DOSes leave them out, and what Linux and
Windows list is compared with DOS less those names. Names that begin with
'.' are in the trees of Linux and wine alone, where both pass over them
as hidden. What is not comparable is not made: no name is a device's, and
no specification holds '%', '"', '<', '>', '|' or '^', which the batch
files would read. Under wine, a path that begins with '/' is not compared
(see wine-unix-paths).

Runs: one wine start (cmd.exe running a batch file) and one DOSBox start
take many rounds; each boot of MS-DOS or FreeDOS takes up to
RUNS_PER_BOOT runs of one round. Each run writes its list, its standard
error and its status to numbered files.

    BREVLIX_DIFF_SEED     the seed (default 14)
    BREVLIX_DIFF_ROUNDS   trees (default 42)
    BREVLIX_DIFF_SPECS    specifications per tree (default 60)
    BREVLIX_DIFF_DOSES    the DOSes beside MS-DOS, "DOSBox,FreeDOS" by
                          default ("" for MS-DOS alone)

The builds are BREVLIX_BINARY (build/brevlix), BREVLIX_WINDOWS_BUILD
(build-win, with its wine prefix in build-win/wineprefix) and
BREVLIX_DOS_BUILD (build-dos). This suite is the job of .ci/differential,
which makes the three builds and starts wine.
"""
import concurrent.futures
import itertools
import os
import pathlib
import random
import re
import shutil
import string
import subprocess
import tempfile
import unittest
from dataclasses import dataclass

import dosbox
import qemu_dos
from dosbox import DosBox, Run
from qemu_dos import FREE_DOS, MS_DOS, QemuDos

LINUX_BINARY = pathlib.Path(os.environ.get("BREVLIX_BINARY", "build/brevlix"))
WINDOWS_BUILD = pathlib.Path(os.environ.get("BREVLIX_WINDOWS_BUILD", "build-win"))
# wine as the Windows build's tests start it.
WINE = pathlib.Path(__file__).resolve().parent.parent / "cmake/wine-fixed-layout.sh"
SEED = int(os.environ.get("BREVLIX_DIFF_SEED", "14"))
ROUNDS = int(os.environ.get("BREVLIX_DIFF_ROUNDS", "42"))
SPECS_PER_ROUND = int(os.environ.get("BREVLIX_DIFF_SPECS", "60"))

# MS-DOS is "dos"; the other DOSes are compared with it.
OTHER_DOSES = {"DOSBox": "dosbox", "FreeDOS": "freedos"}
EXTRA_DOSES = tuple(
    OTHER_DOSES[name.strip()] for name in
    os.environ.get("BREVLIX_DIFF_DOSES", ",".join(OTHER_DOSES)).split(",")
    if name.strip())
# MS-DOS, the DOS whose rules the others are held to, runs where its
# floppy is given; elsewhere FreeDOS and DOSBox are held to those rules
# through their own named differences.
DOS_SYSTEMS = (*(("dos",) if MS_DOS.given else ()), *EXTRA_DOSES)
SYSTEMS = (*DOS_SYSTEMS, "windows", "linux")
# DOSBox and wine: C: holds the tools, Z: is DOSBox's own and wine's
# view of the Linux root, R: holds wine's results, B: is mapped nowhere.
ROUND_DRIVES = "DEFGHIJKLMNOPQSTUVWXY"
UNMAPPED_DRIVE = "B"
# The DOS runner's own words come before the tool's command tail, and
# COMMAND.COM takes 126 characters of it.
DOS_TAIL_ROOM = 84
# DOS counts 80 characters of a path; DOSBox takes 79 of a path after
# its drive.
DOS_COUNTED = 80
DOSBOX_PATH = 79

# The list's lines begin with a found name, and every name here begins
# with a capital letter; a piece of a title after a line feed never does
# (random_title), so a list splits into lines without doubt.
NAME_START = string.ascii_uppercase
NAME_CHARACTERS = string.ascii_uppercase + string.digits + "_-$"
# What no DOS name holds, and what MS-DOS finds nothing for in a
# specification; Linux and Windows names may hold them.
DOS_FORBIDDEN = "+,;=[]"
# DOSBox takes '+' for a character of a name.
DOSBOX_FORBIDDEN = ",;=[]"
# Drives that are no letter.
NO_LETTERS = "1?@["
# Names that mean something of their own to one of the systems.
RESERVED_NAMES = {"CON", "NUL", "AUX", "PRN", "COM1", "COM2", "LPT1", "LPT2",
                  "CLOCK$"}
DEVICE_NAMES = ["NUL", "CON", "AUX", "PRN", "COM1", "LPT1", "CLOCK$"]
NOT_A_GUIDE = dosbox.NOT_A_GUIDE.encode()
# What begins a line of the list. What is left of "<UNTITLED>" after a
# short title holds capitals too, but neither an arrow nor the note.
LINE_START = re.compile(b"[%s][^ ]* *( -> |%s$)" % (
    string.ascii_uppercase.encode(), re.escape(NOT_A_GUIDE)))


# Trees ---------------------------------------------------------------

@dataclass
class Tree:
    """A directory tree: relative paths with '/' to bytes, or to None for a
    directory; and the current directory of the runs."""
    files: dict
    cwd: str = ""

    def directories(self):
        return sorted(path for path, content in self.files.items()
                      if content is None)

    def is_directory(self, path):
        return path == "" or self.files.get(path, b"") is None

    def write(self, root):
        root.mkdir(parents=True)
        dosbox.write_tree(root, self.files)

    def write_dos(self, root):
        """Writes the tree as a DOS holds it: without the names no DOS
        name can be."""
        root.mkdir(parents=True, exist_ok=True)
        dosbox.write_tree(root, {path: content for path, content in self.files.items()
                                 if all(map(dos_holds, path.split("/")))})

    def without(self, path):
        """The tree without `path` and what lies under it."""
        files = {p: c for p, c in self.files.items()
                 if p != path and not p.startswith(path + "/")}
        cwd = self.cwd if self.cwd in files or self.cwd == "" else ""
        return Tree(files, cwd)


def random_name(rng, length=None):
    while True:
        length = length or rng.choice([1, 2, 3, 4, 5, 8, 8])
        name = rng.choice(NAME_START) + "".join(
            rng.choice(NAME_CHARACTERS) for _ in range(length - 1))
        if name not in RESERVED_NAMES:
            return name


def dos_holds(name):
    """Whether a DOS name can be `name`: no character DOS forbids, and no
    '.' to begin it (a hidden file on Linux and under wine)."""
    return not name.startswith(".") and not set(name) & set(DOS_FORBIDDEN)


def random_file_name(rng, dos_name=False):
    """A file's name, or with `dos_name` a name that every system holds
    (a directory's)."""
    name = random_name(rng)
    ext = rng.choice(["NG", "NG", "NG", "", "N", "NGX", "TXT",
                      "".join(rng.choice(NAME_CHARACTERS)
                              for _ in range(rng.randint(1, 3)))])
    choice = 1 if dos_name else rng.random()
    if choice < 0.05:
        # A name of Linux and Windows alone.
        at = rng.randint(1, len(name))
        name = name[:at] + rng.choice(DOS_FORBIDDEN) + name[at:]
    elif choice < 0.08:
        # Hidden on Linux and under wine.
        name = "." + (name if rng.random() < 0.5 else "")
        ext = ext or "NG"
    return f"{name}.{ext}" if ext else name


def random_title(rng):
    """Title bytes: letters, control bytes, bytes from 0x80 on, a zero
    byte anywhere, and sometimes more than the 128 bytes of the field."""
    length = rng.choice([0, 1, 5, 20, 40, 127, 128, 129, 200])
    alphabet = (string.ascii_letters + string.digits + " .-").encode()
    title = bytearray()
    for _ in range(length):
        kind = rng.random()
        if kind < 0.7:
            title.append(rng.choice(alphabet))
        elif kind < 0.85:
            title.append(rng.randint(0x80, 0xff))
        elif kind < 0.97:
            title.append(rng.choice([1, 7, 8, 9, 10, 13, 26, 27, 127]))
        else:
            title.append(0)
    # After a line feed, no capital letter: the list stays readable line
    # by line (NAME_START).
    for i in range(1, len(title)):
        if title[i - 1] == 10 and chr(title[i]) in NAME_START:
            title[i] = ord(chr(title[i]).lower())
    return bytes(title)


def random_content(rng):
    kind = rng.random()
    if kind < 0.6:
        signature = rng.choice([b"NG\0", b"NG\0", b"EH\0"])
        body = (signature + bytes(rng.randint(0, 255) for _ in range(5)) +
                random_title(rng) + b"\0" * rng.choice([0, 1, 8, 200]))
        if rng.random() < 0.2:
            body = body[:rng.randint(0, len(body))]  # a short file
        return body
    return rng.choice([b"", b"N", b"NG", b"NG\1xxxxxTitle\0", b"ng\0xxxxxT\0",
                       b"EH", b"Not a guide\r\n", b"\0\0\0\0\0\0\0\0\0",
                       b"HE\0xxxxxT\0"])


def random_tree(rng):
    files = {}
    directories = [""]
    for _ in range(rng.randint(1, 5)):
        parent = rng.choice(directories)
        name = random_name(rng) if rng.random() < 0.8 else random_file_name(rng, True)
        path = f"{parent}/{name}".lstrip("/")
        if path not in files and path.count("/") < 3:
            files[path] = None
            directories.append(path)
    if rng.random() < 0.3:
        # A nest of eight-letter directories, for long paths.
        parent = rng.choice(directories)
        for _ in range(rng.randint(4, 8)):
            parent = f"{parent}/{random_name(rng, 8)}".lstrip("/")
            files[parent] = None
        directories.append(parent)
    for _ in range(rng.randint(5, 40)):
        path = f"{rng.choice(directories)}/{random_file_name(rng)}".lstrip("/")
        if path not in files:
            files[path] = random_content(rng)
    cwd = rng.choice([""] + [d for d in directories if d.count("/") < 2])
    return Tree(files, cwd)


# Specifications ------------------------------------------------------

@dataclass(frozen=True)
class Spec:
    """One run: its arguments, as the program gets them."""
    arguments: tuple

    def dos_tail(self):
        return " ".join(f'"{a}"' if " " in a or not a else a
                        for a in self.arguments)

    def windows_command_line(self):
        # brevlix.exe splits its command line as DOS splits a command tail.
        return self.dos_tail()


def vary_case(rng, text):
    choice = rng.random()
    if choice < 0.75:
        return text
    if choice < 0.85:
        return text.lower()
    return "".join(c.lower() if rng.random() < 0.5 else c for c in text)


def with_wildcards(rng, part):
    """`part` with some characters made '?' and perhaps the rest a '*'."""
    part = "".join("?" if rng.random() < 0.2 else c for c in part)
    if part and rng.random() < 0.3:
        part = part[:rng.randint(0, len(part))] + "*" + rng.choice(["", "", "X", "?"])
    return part


def random_final(rng, names):
    """The final component: a name and an extension, or what stands in
    their place."""
    choice = rng.random()
    if choice < 0.05:
        return rng.choice(["", ".", "..", "...", "*", "*.*", "?", "*.", ".NG",
                           ".H.NG", ".*", "**", "*?", "?*"])
    if choice < 0.1:
        return rng.choice(DEVICE_NAMES) + rng.choice(["", ".NG", ".*", ".TXT"])
    name, _, ext = rng.choice(names).partition(".") if names else ("X", "", "")
    if rng.random() < 0.1:
        name = name + random_name(rng, rng.randint(1, 4))  # overlong
    if rng.random() < 0.5:
        name = with_wildcards(rng, name)
    choice = rng.random()
    if choice < 0.3:
        ext = None  # ".ng" is supplied
    elif choice < 0.4:
        ext = ""  # a trailing dot
    elif choice < 0.5:
        ext = rng.choice(["*", "?", "??", "???", "N?", "*G", "NGXY", "NG?"])
    elif ext and rng.random() < 0.4:
        ext = with_wildcards(rng, ext)
    final = name if ext is None else f"{name}.{ext}"
    if rng.random() < 0.04:
        final += rng.choice([".", "..", ".NG", ".*", ". "])  # dots again
    if rng.random() < 0.04:
        at = rng.randint(0, len(final))
        final = final[:at] + rng.choice(DOS_FORBIDDEN) + final[at:]
    return vary_case(rng, final)


def random_directory(rng, tree):
    """Directory components that lead somewhere, or nowhere."""
    parts = []
    rooted = rng.random() < 0.3
    known = tree.directories()
    here = "" if rooted else tree.cwd
    for _ in range(rng.choice([0, 0, 1, 1, 2, 3, 5])):
        children = [d.rsplit("/", 1)[-1] for d in known
                    if d.rpartition("/")[0] == here and d]
        files = [p.rsplit("/", 1)[-1] for p, c in tree.files.items()
                 if c is not None and p.rpartition("/")[0] == here]
        choice = rng.random()
        if children and choice < 0.5:
            part = rng.choice(children)
            here = f"{here}/{part}".lstrip("/")
        elif choice < 0.62:
            part = ".."
            here = here.rpartition("/")[0]
        elif choice < 0.7:
            part = "."
        elif choice < 0.75:
            part = ""  # an empty part: two separators
        elif choice < 0.8 and files:
            part = rng.choice(files)  # a file taken for a directory
        elif choice < 0.85:
            part = rng.choice(["...", "....", "NOSUCH", "S?B", "*"])
        elif choice < 0.9 and children:
            part = rng.choice(children)
            part += rng.choice(["XYZ", "ABCDEFGH"] + (["."] if "." not in part else []))
        elif choice < 0.95:
            part = rng.choice(DEVICE_NAMES)
        else:
            part = random_name(rng)
        parts.append(vary_case(rng, part) if part not in ("", ".", "..") else part)
    return rooted, parts


def random_argument(rng, tree, drive):
    rooted, parts = random_directory(rng, tree)
    here = "" if rooted else tree.cwd
    for part in parts:
        if part == "..":
            here = here.rpartition("/")[0]
        elif part not in ("", "."):
            here = f"{here}/{part.upper()}".lstrip("/")
    names = [p.rsplit("/", 1)[-1] for p, c in tree.files.items()
             if p.rpartition("/")[0] == here and c is not None] or \
            [p.rsplit("/", 1)[-1] for p in tree.files]
    final = random_final(rng, names)
    separators = "\\/" if rng.random() < 0.3 else "\\"
    text = ""
    for part in parts:
        text += part + rng.choice(separators)
    text = (rng.choice(separators) if rooted else "") + text + final
    if rng.random() < 0.03 and len(text) > 1:
        at = rng.randint(1, len(text) - 1)
        text = text[:at] + " " + text[at:]
    if rng.random() < 0.02:
        text = ".\\" * rng.randint(5, 40) + text
    choice = rng.random()
    if choice < 0.15:
        text = f"{drive}:{text}"
    elif choice < 0.2:
        text = f"{drive.lower()}:{text}"
    elif choice < 0.23:
        text = UNMAPPED_DRIVE + ":" + text
    elif choice < 0.25:
        text = rng.choice(NO_LETTERS) + ":" + text
    if rng.random() < 0.03:
        text = "  " + text
    return text


def random_spec(rng, tree, drive):
    count = rng.choice([1] * 12 + [0, 2, 3])
    while True:
        arguments = []
        for _ in range(count):
            arguments.append(random_argument(rng, tree, drive))
        spec = Spec(tuple(arguments))
        if len(spec.dos_tail()) <= DOS_TAIL_ROOM:
            return spec


# Splitting, as every build splits ------------------------------------

def drive_split(argument):
    text = argument.lstrip(" ")
    if len(text) >= 2 and text[1] == ":":
        return text[:2], text[2:]
    return "", text


def dos_split(argument):
    """Drive, directory, name and extension of one argument, as the
    build's split gives them."""
    drive, rest = drive_split(argument)
    cut = re.split(r"(?<=[\\/])", rest)
    final = cut[-1]
    directory = rest[:len(rest) - len(final)]
    if final in (".", ".."):
        return drive, rest, "", ""
    name, dot, ext = final.rpartition(".")
    if not dot:
        return drive, directory, final, ""
    return drive, directory, name, dot + ext


def components(directory):
    return re.split(r"[\\/]", directory)[:-1] if directory else []


def linux_walk(tree, argument):
    """How the Linux build's directory walks: the relative path it
    reaches, or the index of the component where the walk fails."""
    _, directory, _, _ = dos_split(argument)
    parts = components(directory)
    here = "" if directory[:1] in ("\\", "/") else tree.cwd
    for index, part in enumerate(parts):
        if index == 0 and directory[:1] in ("\\", "/"):
            continue
        if part in ("", "."):
            continue
        if part == "..":
            here = here.rpartition("/")[0]
            continue
        path = f"{here}/{part}".lstrip("/")
        if not tree.is_directory(path):
            return None, index
        here = path
    return here, None


# Results -------------------------------------------------------------

@dataclass
class Result:
    lines: list
    err: bytes
    status: str

    def shown(self):
        return (f"status {self.status}\n  lines: " +
                "\n         ".join(repr(line) for line in self.lines) +
                f"\n  stderr: {self.err!r}")


EMPTY_ERR = (b"\nBrevlix - Norton Guides database title reader\n"
             b"Version 1.00 - released 8/26/94\n"
             b"Copyright (c) The Brevlix developers. Released under the MIT License.\n"
             b"\nNo NG database files found\n")
NOTHING = Result([], EMPTY_ERR, "0")
# What a system gives for a spec that means something else there.
UNCOMPARED = Result([], b"", "uncompared")


def parse(out, err, status, line_end):
    """The list's lines without their line ends, sorted. A line ends at
    the first line end after which the next begins: a found name, which
    begins with a capital letter, and its arrow or its note."""
    lines = []
    text = out[:-len(line_end)] if out.endswith(line_end) else out
    for piece in text.split(line_end) if text else []:
        if lines and not LINE_START.match(piece):
            lines[-1] += line_end + piece
        else:
            lines.append(piece)
    if out and not out.endswith(line_end):
        lines.append(b"(no line end)")
    return Result(sorted(lines), (err or b"").replace(b"\r\n", b"\n"),
                  str(status).strip())


# The documented differences ------------------------------------------

@dataclass
class Expected:
    """What one system's result must equal: the result of `system` (None:
    of the systems no difference sets apart) for `spec` (None: the same
    spec), or NOTHING, passed through `change` when given; UNCOMPARED
    when it means something else on that system."""
    system: str
    spec: object = None
    change: object = None


@dataclass
class Difference:
    """A difference between the builds that the docs name: where it is
    written, when it applies to one argument, and what each system it
    sets apart must give instead."""
    name: str
    doc: str  # the file that says so
    says: str
    applies: object  # (tree, argument) -> bool
    expected: object  # (tree, spec, argument) -> {system: Expected}


def cut_8_3(argument):
    """The argument as DOS takes it: each name cut to 8 characters, each
    extension to 3, the whole to the 80 characters that count."""
    drive, rest = drive_split(argument.lstrip(" ")[:DOS_COUNTED])
    parts = re.split(r"([\\/])", rest)
    for i in range(0, len(parts), 2):
        part = parts[i]
        if part in ("", ".", "..") or set(part) == {"."}:
            continue
        # DOS's own parse of a directory takes the first '.'; the split
        # of the final part, the last.
        if i == len(parts) - 1:
            name, dot, ext = part.rpartition(".") if "." in part else (part, "", "")
        else:
            name, dot, ext = part.partition(".")
        parts[i] = name[:8] + dot + ext[:3]
    return drive + "".join(parts)


def needs_cut(tree, argument):
    return cut_8_3(argument) != argument.lstrip(" ")


def first_failing_part(tree, argument):
    _, index = linux_walk(tree, argument)
    if index is None:
        return None
    return components(dos_split(argument)[1])[index]


def case_of_directory(tree, argument):
    part = first_failing_part(tree, argument)
    return part is not None and part != part.upper()


def dots_of_directory(tree, argument):
    part = first_failing_part(tree, argument)
    return part is not None and part.endswith(".") and set(part) != {"."}


def many_dots(tree, argument):
    return any(len(part) > 2 and set(part) == {"."}
               for part in components(dos_split(argument)[1]))


def levels_up(argument):
    """The argument with each directory of n dots, n > 2, written as n - 1
    times '..'."""
    drive, directory, name, ext = dos_split(argument)
    parts = re.split(r"([\\/])", directory)
    parts = ["\\".join([".."] * (len(part) - 1))
             if len(part) > 2 and set(part) == {"."} else part for part in parts]
    return drive + "".join(parts) + name + ext


def dotdot_through_nothing(tree, argument):
    """A '..' after a part that is no directory: the Linux walk fails
    there, DOS and Windows take the '..' from the text."""
    _, index = linux_walk(tree, argument)
    if index is None:
        return False
    return ".." in components(dos_split(argument)[1])[index + 1:]


def unmapped_drive(tree, argument):
    return drive_split(argument)[0].upper() == UNMAPPED_DRIVE + ":"


def freedos_network_name(tree, argument):
    drive, rest = drive_split(argument)
    return not drive and rest[:2] == "\\\\"


def two_leading_separators(tree, argument):
    _, rest = drive_split(argument)
    return len(rest) >= 2 and rest[0] in "\\/" and rest[1] in "\\/"


def without_spaces(argument):
    """The argument as DOS takes it when it holds spaces: BREVLIX.COM
    cuts the name and extension, then DOS drops the spaces."""
    drive, directory, name, ext = dos_split(argument)
    if not dos_split(argument)[2] and not ext:
        return (drive + directory).replace(" ", "")
    return (drive + directory + name[:8] + ext[:4]).replace(" ", "")


def spaces_inside(tree, argument):
    return " " in argument.lstrip(" ")


def dos_pattern_length(argument):
    """The characters after the drive of the pattern BREVLIX.COM joins."""
    _, directory, name, ext = dos_split(argument.lstrip(" ")[:DOS_COUNTED])
    length = len(directory) + len(name[:8]) + len(ext[:4] or ".ng")
    if directory and directory[-1] not in "\\/":
        length += 1
    return length


def dosbox_path_may_be_long(tree, argument):
    _, directory, _, _ = dos_split(argument.lstrip(" ")[:DOS_COUNTED])
    return len(directory) + len("ABCDEFGH.NGX") + 1 > DOSBOX_PATH


def dosbox_long_paths(tree, spec, argument):
    if dos_pattern_length(argument) > DOSBOX_PATH:
        return {"dosbox": Expected("dosbox", NOTHING)}
    if any(reads(tree, argument) for reads in DOSBOX_READINGS):
        return {}  # the reading decides, and passes over long paths
    return {"dosbox": Expected(None, None, without_long_paths(argument))}


def dosbox_reading(spec, argument, read):
    """DOSBox's result for `spec` is its result for the argument as it
    reads it, less the files whose path, as typed, it takes for too
    long."""
    return {"dosbox": Expected("dosbox", replace_argument(spec, argument, read),
                               without_long_paths(argument))}


def msdos_reading(spec, argument, read):
    """MS-DOS's result for `spec`, and FreeDOS's, is its result for the
    argument as it reads it; None reads as a name no file has."""
    if read is None:
        return msdos_nothing()
    return {system: Expected(system, replace_argument(spec, argument, read))
            for system in ("dos", "freedos")}


def msdos_nothing(*_):
    """MS-DOS, and FreeDOS with it, finds nothing."""
    return {system: Expected(system, NOTHING) for system in ("dos", "freedos")}


def forbidden_characters(tree, argument):
    """Whether the argument holds a character DOS forbids in names, in
    what is left of it once cut to 8.3."""
    return bool(set(cut_8_3(argument)) & set(DOS_FORBIDDEN))


def forbidden_nothing(tree, spec, argument):
    found = {"dos": Expected("dos", NOTHING)}
    if set(cut_8_3(argument)) & set(DOSBOX_FORBIDDEN):
        found["dosbox"] = Expected("dosbox", NOTHING)
    return found


def dos_parts(argument):
    """The directory's components, and the final one as BREVLIX.COM cuts
    it, of the argument as MS-DOS gets it."""
    _, directory, name, ext = dos_split(argument.lstrip(" ")[:DOS_COUNTED])
    return components(directory), name[:8] + ext[:4]


def second_dot(tree, argument):
    """A component with a second dot, or of dots alone other than '.' and
    '..': MS-DOS takes it for no name."""
    parts, final = dos_parts(argument)
    return any(part.count(".") > 1 and part not in ("..",)
               for part in parts + [final])


def wildcard_directory(tree, argument):
    """A directory with a wildcard, even one that a '..' after it takes
    away: MS-DOS takes it for no name."""
    parts, _ = dos_parts(argument)
    return any(set(part) & set("*?") for part in parts)


def above_root(tree, argument):
    """Whether the argument's '..' climb above the drive's root, read on
    the text, as DOS reads them."""
    drive, rest = drive_split(argument)
    parts, _ = dos_parts(argument)
    rooted = rest[:1] in ("\\", "/")
    depth = 0 if rooted else len(tree.cwd.split("/")) if tree.cwd else 0
    for index, part in enumerate(parts):
        if part in ("", ".") or (index == 0 and rooted):
            continue
        depth += -1 if part == ".." else 1
        if depth < 0:
            return True
    return False


def msdos_blanks(argument):
    """The argument as MS-DOS reads it when it holds blanks: a blank that
    ends a name or extension is its padding and drops away; a blank
    before anything but wildcards names no file (None), unless a '..'
    after it takes its directory away on the text. BREVLIX.COM has cut
    the final name to 8 and its extension to 3 before."""
    drive, directory, name, ext = dos_split(argument)
    separators = re.findall(r"[\\/]", directory)
    parts = components(directory) + [name[:8] + ext[:4]]
    read, kept = [], []
    for part in parts:
        pieces, named = [], True
        for piece in re.split(r"(\.)", part):
            blank = piece.find(" ")
            if blank >= 0:
                named = named and not piece[blank:].strip(" ?*")
                piece = piece[:blank]
            pieces.append(piece)
        read.append("".join(pieces))
        names = [at for at, (known, _) in enumerate(kept) if known not in ("", ".")]
        if read[-1] == ".." and names and kept[names[-1]][0] != "..":
            del kept[names[-1]]
        else:
            kept.append((read[-1], named))
    if not all(named for _, named in kept):
        return None
    text = "".join(part + separator for part, separator in zip(read, separators))
    return drive + text + read[-1]


def wine_unix_path(tree, argument):
    return argument.lstrip(" ").startswith("/")


def directory_with_trailing_dot(tree, argument):
    return any(part.endswith(".") and set(part) != {"."}
               for part in components(dos_split(argument)[1]))


def without_trailing_dots(argument):
    drive, directory, name, ext = dos_split(argument)
    parts = re.split(r"([\\/])", directory)
    parts = [part if set(part) <= {"."} else part.rstrip(".") for part in parts]
    return drive + "".join(parts) + name + ext


def unc_path(tree, argument):
    drive, rest = drive_split(argument)
    return not drive and rest[:2] in ("\\\\", "\\/", "/\\", "//")


def replace_argument(spec, argument, new):
    return Spec(tuple(new if a == argument else a for a in spec.arguments))


def without_long_paths(argument):
    """DOSBox opens no file whose path is too long, and so BREVLIX.COM
    passes over it."""
    _, directory, _, _ = dos_split(argument.lstrip(" ")[:DOS_COUNTED])
    room = DOSBOX_PATH - len(directory)

    def change(result):
        lines = [line for line in result.lines if len(found_name(line)) <= room]
        return Result(lines, result.err, result.status) if lines == result.lines \
            else recount(lines, result)
    return change


def found_name(line):
    return line.split(b" ", 1)[0]


def recount(lines, result):
    guides = sum(1 for line in lines if not line.endswith(NOT_A_GUIDE))
    summary = (b"\nNo NG database files found\n" if guides == 0
               else b"\n%d NG database files found\n" % guides)
    err = re.sub(rb"\n(No|\d+) NG database files found\n$", b"", result.err)
    return Result(lines, err + summary, str(min(guides, 100)))


DIFFERENCES = [
    # Linux and Windows
    Difference(
        "windows-unc-paths",
        "docs/windows.md",
        "a path that begins with two separators is a network path",
        unc_path,
        lambda tree, spec, a: {"windows": Expected("windows", NOTHING)}),
    Difference(
        "wine-unix-paths",
        "docs/windows.md",
        "under wine, a path that begins with '/' can be a path of the "
        "Linux file system: not comparable",
        wine_unix_path,
        lambda tree, spec, a: {"windows": Expected("windows", UNCOMPARED)}),
    Difference(
        "windows-drops-trailing-dots",
        "docs/windows.md",
        "Windows drops the dots that end a directory's name in a path, "
        "where MS-DOS finds nothing for a second dot (X.NG.)",
        directory_with_trailing_dot,
        lambda tree, spec, a: {"windows": Expected("windows", replace_argument(
            spec, a, without_trailing_dots(a)))}),
    Difference(
        "posix-no-drives",
        "docs/posix.md",
        "there are no drives: every letter names the one file system "
        "(B: holds nothing on DOS and is mapped nowhere on Windows)",
        unmapped_drive,
        lambda tree, spec, a: {"linux": Expected("linux", replace_argument(
            spec, a, drive_split(a)[1]))}),
    Difference(
        "posix-directory-case",
        "docs/posix.md",
        "directories are used as typed, in their own case",
        case_of_directory,
        lambda tree, spec, a: {"linux": Expected("linux", NOTHING)}),
    Difference(
        "posix-directory-trailing-dot",
        "docs/dos.md",
        "to DOS, GUIDES. is the directory GUIDES; Linux has none of "
        "that name",
        dots_of_directory,
        lambda tree, spec, a: {"linux": Expected("linux", NOTHING)}),
    Difference(
        "posix-dotdot-walks",
        "docs/posix.md",
        "'..' through a directory that does not exist, or through a file, "
        "finds nothing: the kernel walks each component",
        dotdot_through_nothing,
        lambda tree, spec, a: {"linux": Expected("linux", NOTHING)}),
    # MS-DOS, and DOSBox where it differs from MS-DOS
    Difference(
        "dos-forbidden-characters",
        "docs/differences.md",
        "MS-DOS finds nothing for a specification that holds a character "
        "it forbids in names (+ , ; = [ ]), DOSBox for one of , ; = [ ]; "
        "Linux and Windows names may hold them",
        forbidden_characters, forbidden_nothing),
    Difference(
        "dos-second-dot",
        "docs/differences.md",
        "MS-DOS finds nothing for a name or directory with a second dot "
        "(A.B.NG, X.NG.\\*, ...); Linux and Windows names may hold dots",
        second_dot,
        msdos_nothing),
    Difference(
        "dos-wildcard-directory",
        "docs/differences.md",
        "MS-DOS finds nothing for a path with a wildcard in a directory, "
        "even where a '..' after it takes that directory away on the text, "
        "as Windows and DOSBox do",
        wildcard_directory,
        msdos_nothing),
    Difference(
        "dos-two-leading-separators",
        "docs/differences.md",
        "MS-DOS finds nothing for a path that begins with two separators, "
        "after a drive or not; Linux and DOSBox read it from the root, as "
        "Windows does after a drive",
        two_leading_separators,
        lambda tree, spec, a: {"dos": Expected("dos", NOTHING)}),
    Difference(
        "freedos-two-separators",
        "docs/dos.md",
        "FreeDOS finds nothing for a path that begins with two backslashes "
        "and no drive, and reads any other two separators at the start "
        "from the root, as Linux does",
        freedos_network_name,
        lambda tree, spec, a: {"freedos": Expected("freedos", NOTHING)}),
    Difference(
        "dos-above-the-root",
        "docs/differences.md",
        "MS-DOS finds nothing for a path whose '..' climb above the root; "
        "Linux, Windows and DOSBox stay at the root",
        above_root,
        msdos_nothing),
    Difference(
        "dosbox-79-characters",
        "docs/dos.md",
        "DOSBox takes at most 79 characters of a path after the drive, "
        "and finds nothing for more",
        dosbox_path_may_be_long, dosbox_long_paths),
    Difference(
        "dos-blanks",
        "docs/dos.md",
        "to MS-DOS a blank that ends a name, extension or directory is "
        "its padding, and any other blank names no file (after BREVLIX.COM "
        "has cut the name to 8 and the extension to 3); DOSBox drops every "
        "blank; elsewhere a blank is part of a name",
        spaces_inside,
        lambda tree, spec, a: {
            **msdos_reading(spec, a, msdos_blanks(a)),
            **dosbox_reading(spec, a, without_spaces(a))}),
    Difference(
        "dos-cuts-8.3",
        "docs/dos.md",
        "DOS counts 80 characters of a path and cuts a name to 8 "
        "characters, an extension to 3",
        needs_cut,
        lambda tree, spec, a: {**msdos_reading(spec, a, cut_8_3(a)),
                               **dosbox_reading(spec, a, cut_8_3(a))}),
    Difference(
        "dosbox-dots",
        "docs/dos.md",
        "in DOSBox '...' as a directory stands for the one two levels up, "
        "'....' for the one three levels up, and so on",
        many_dots,
        lambda tree, spec, a: dosbox_reading(spec, a, levels_up(a))),
]


def judged(tree, spec):
    """Whether the test judges `spec`: a difference is judged on a spec of
    one argument, as what a system gives instead is the whole list."""
    return len(spec.arguments) < 2 or not expectations(tree, spec)


# How DOSBox reads a path otherwise than as typed.
DOSBOX_READINGS = (spaces_inside, needs_cut, many_dots)


def expectations(tree, spec):
    """The systems that a documented difference sets apart for `spec`:
    {system: (difference, Expected)}. The first difference that applies
    to a system decides for it."""
    apart = {}
    for argument in spec.arguments:
        for difference in DIFFERENCES:
            if difference.applies(tree, argument):
                for system, expected in difference.expected(
                        tree, spec, argument).items():
                    if system in SYSTEMS:
                        apart.setdefault(system, (difference, expected))
    return apart


def needed_specs(tree, spec, depth=3):
    """`spec` and the specs its expectations compare with, each of which
    is compared on all three systems in turn."""
    specs = [spec]
    if depth:
        for _, expected in expectations(tree, spec).values():
            if isinstance(expected.spec, Spec) and expected.spec != spec:
                specs += needed_specs(tree, expected.spec, depth - 1)
    return specs


def disagreements(tree, spec, results):
    """What in `results` ({(system, spec): Result}) no documented
    difference explains, as lines of text; nothing when all is well."""
    apart = expectations(tree, spec)
    problems = []
    group = [system for system in SYSTEMS if system not in apart]
    for one, other in zip(group, group[1:]):
        if results[one, spec] != seen_by(one, other, results[other, spec]):
            problems.append(f"{one} and {other} disagree")
    for system, (difference, expected) in apart.items():
        if expected.spec is UNCOMPARED:
            continue
        source = expected.system or (group[0] if group else None)
        if expected.spec is NOTHING:
            want = NOTHING
        else:
            want = results.get((source, expected.spec or spec))
            if want is None:
                continue  # no system to compare with, or beyond the depth followed
            want = seen_by(system, source, want)
        if expected.change:
            want = expected.change(want)
        if results[system, spec] != want:
            shown = ("nothing" if expected.spec is NOTHING else
                     f"{source} for {list((expected.spec or spec).arguments)}")
            problems.append(f"{system} differs from {shown}, which "
                            f"{difference.name} expects ({difference.doc}: "
                            f"{difference.says})")
    for system in SYSTEMS:
        problem = odd_result(results[system, spec])
        if problem:
            problems.append(f"{system}: {problem}")
    return problems


def seen_by(system, source, result):
    """`result`, of `source`, as `system` would give it: a DOS has no file
    whose name no DOS name can be."""
    if system not in DOS_SYSTEMS or source in DOS_SYSTEMS:
        return result
    lines = [line for line in result.lines
             if dos_holds(found_name(line).decode("latin-1"))]
    return result if lines == result.lines else recount(lines, result)


def odd_result(result):
    """What no build may give on any system."""
    if not result.status.isdigit():
        return f"ended as {result.status!r}"
    if int(result.status) not in range(101):
        return f"status {result.status}: {result.err[-200:]!r}"
    return None


# Runs ----------------------------------------------------------------

@dataclass
class Round:
    """One tree, its drive letter and the specifications run over it."""
    tree: Tree
    drive: str
    specs: list
    root: pathlib.Path = None  # where the tree is written
    dos_root: pathlib.Path = None  # where the DOSes' tree is written

    def runs(self):
        """Every spec to run, those the expectations need included."""
        seen = {}
        for spec in self.specs:
            for needed in needed_specs(self.tree, spec):
                seen.setdefault(needed, None)
        return list(seen)


class Runner:
    """Runs rounds on the three systems, many at a time."""

    def __init__(self, workdir):
        self.workdir = workdir
        # Directory numbers, taken from several threads at once.
        self.numbers = itertools.count(1)
        self.prefix = (WINDOWS_BUILD / "wineprefix").resolve()
        self.exe = (WINDOWS_BUILD / "brevlix.exe").resolve()
        self.linux_files = linux_files()
        self.empty_floppy = self.workdir / "EMPTY.IMG"
        qemu_dos.mtools("mformat", "-C", "-f", "1440", "-i", self.empty_floppy, "::")

    def run(self, rounds):
        """{(round index, system, spec): Result} for every run of `rounds`."""
        results = {}
        for start in range(0, len(rounds), len(ROUND_DRIVES)):
            wave = rounds[start:start + len(ROUND_DRIVES)]
            for round_ in wave:
                round_.root = self.workdir / f"T{next(self.numbers)}"
                round_.tree.write(round_.root)
                round_.dos_root = self.workdir / f"T{next(self.numbers)}"
                round_.tree.write_dos(round_.dos_root)
            indexed = list(enumerate(wave, start))
            groups = [indexed[i::STARTS_PER_WAVE] for i in range(STARTS_PER_WAVE)]
            groups = [group for group in groups if group]
            boots = [(dos, index, round_, specs) for dos in QEMU_DOSES
                     if dos in SYSTEMS for index, round_ in indexed
                     for specs in batches(round_.runs(), RUNS_PER_BOOT)]
            with concurrent.futures.ThreadPoolExecutor(8) as pool, \
                    concurrent.futures.ThreadPoolExecutor(QEMU_BOOTS) as qemu:
                futures = [pool.submit(self.run_linux, indexed)]
                if "dosbox" in SYSTEMS:
                    futures += [pool.submit(self.run_dosbox, group) for group in groups]
                futures += [qemu.submit(self.run_qemu, *boot) for boot in boots]
                self.map_wine_drives(wave)
                futures += [pool.submit(self.run_windows, group) for group in groups]
                for future in futures:
                    results.update(future.result())
            for round_ in wave:
                shutil.rmtree(round_.root)
                shutil.rmtree(round_.dos_root)
        return results

    # DOSBox: one start for a group of rounds, each on its own drive.
    def run_dosbox(self, group):
        box = DosBox(self.workdir / f"D{next(self.numbers)}")
        box.workdir.mkdir()
        runs, keys = [], []
        for index, round_ in group:
            box.mount_directory(round_.drive.lower(), round_.dos_root)
            for spec in round_.runs():
                runs.append(Run(f"{round_.drive}:\\" + round_.tree.cwd.replace("/", "\\"),
                                spec.dos_tail()))
                keys.append((index, "dosbox", spec))
        done = box.run(runs)
        shutil.rmtree(box.workdir)
        return {key: parse(result.out, result.err, result.status, b"\r\n")
                for key, result in zip(keys, done)}

    # MS-DOS and FreeDOS: one boot for some runs of one round, whose tree
    # is C:, with an empty floppy as B:.
    def run_qemu(self, system, index, round_, specs):
        machine = QemuDos(self.workdir / f"Q{next(self.numbers)}",
                          dos=QEMU_DOSES[system], timeout=QEMU_BOOT_TIMEOUT)
        round_.tree.write_dos(machine.c_drive)
        floppy = machine.workdir / "B.IMG"
        shutil.copy(self.empty_floppy, floppy)
        machine.mount_image(floppy)
        directory = "C:\\" + round_.tree.cwd.replace("/", "\\")
        done = machine.run([Run(directory, respell(spec, round_.drive, "C").dos_tail())
                            for spec in specs])
        shutil.rmtree(machine.workdir)
        return {(index, system, spec): parse(result.out, result.err, result.status,
                                             b"\r\n")
                for spec, result in zip(specs, done)}

    # wine: one cmd.exe batch for a group of rounds.
    def map_wine_drives(self, wave):
        devices = self.prefix / "dosdevices"
        if not devices.is_dir():
            dosbox.cannot_run(f"no wine prefix in {self.prefix}: see docs/windows.md")
        for round_ in wave:
            link = devices / f"{round_.drive.lower()}:"
            if link.is_symlink():
                link.unlink()
            link.symlink_to(round_.root)
        results = devices / "r:"
        if results.is_symlink():
            results.unlink()
        results.symlink_to(self.workdir)

    def run_windows(self, group):
        jobs = [((index, "windows", spec), round_)
                for index, round_ in group for spec in round_.runs()]
        results = self.run_batch(jobs)
        # Under load, wine's cmd.exe now and then fails to start a program
        # (status 9009, "Can't recognize ..."); such runs go again once.
        again = [(key, round_) for key, round_ in jobs
                 if results[key].status == CMD_CANNOT_START]
        if again:
            results.update(self.run_batch(again))
        return results

    def run_batch(self, jobs):
        """Runs `jobs`, (key, round) pairs, in one cmd.exe batch."""
        name = f"W{next(self.numbers)}"
        out = self.workdir / name
        out.mkdir()
        shutil.copy(self.exe, out / "BREVLIX.EXE")
        batch = ["@echo off", rf"echo started > R:\{name}\STARTED"]
        for number, ((_, _, spec), round_) in enumerate(jobs):
            file = rf"R:\{name}\{number}"
            batch += [f"{round_.drive}:",
                      "cd \\" + round_.tree.cwd.replace("/", "\\"),
                      rf"R:\{name}\BREVLIX.EXE {spec.windows_command_line()}"
                      rf" > {file}.O 2> {file}.E",
                      rf"echo %ERRORLEVEL% > {file}.S"]
        batch.append(rf"echo ended > R:\{name}\ENDED")
        (out / "RUN.BAT").write_bytes("\r\n".join(batch + [""]).encode("latin-1"))
        environment = dict(os.environ, WINEPREFIX=str(self.prefix),
                           WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        try:
            done = subprocess.run([WINE, "cmd", "/c", rf"R:\{name}\RUN.BAT"],
                                  stdin=subprocess.DEVNULL, capture_output=True,
                                  env=environment, timeout=dosbox.START_TIMEOUT,
                                  check=False)
            said = done.stdout + done.stderr
        except (OSError, subprocess.TimeoutExpired) as error:
            said = str(error).encode()
        if not (out / "STARTED").exists():
            dosbox.cannot_run("wine cannot run the batch here; it said:\n" +
                              said.decode(errors="replace")[-2000:])
        if not (out / "ENDED").exists():
            raise AssertionError("wine stopped before the end of the batch:\n" +
                                 said.decode(errors="replace")[-2000:])

        def read(number, suffix):
            path = out / f"{number}.{suffix}"
            return path.read_bytes() if path.exists() else b""
        results = {key: parse(read(n, "O"), read(n, "E"), read(n, "S").decode(),
                              b"\r\n")
                   for n, (key, _) in enumerate(jobs)}
        shutil.rmtree(out)
        return results

    # Linux: each run chrooted into a copy of the tree, in parallel.
    def run_linux(self, rounds):
        jobs = []
        for index, round_ in rounds:
            root = self.workdir / f"L{next(self.numbers)}"
            shutil.copytree(round_.root, root, symlinks=True)
            tools = root / LINUX_TOOLS
            tools.mkdir()
            for file in self.linux_files:
                shutil.copy(file, tools / file.name)
            jobs += [(index, round_, root, spec) for spec in round_.runs()]
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            done = list(pool.map(lambda job: self.run_one_linux(*job), jobs))
        for root in {job[2] for job in jobs}:
            shutil.rmtree(root)
        return {(index, "linux", spec): result
                for (index, _, _, spec), result in zip(jobs, done)}

    def run_one_linux(self, index, round_, root, spec):
        tools = "/" + LINUX_TOOLS
        loader = next(f.name for f in self.linux_files if f.name.startswith("ld-"))
        command = ["unshare", *([] if os.geteuid() == 0 else ["-r"]),
                   "-R", str(root), "-w", "/" + round_.tree.cwd,
                   f"{tools}/{loader}", "--library-path", tools,
                   f"{tools}/{LINUX_BINARY.name}", *spec.arguments]
        done = subprocess.run(command, capture_output=True, timeout=60,
                              check=False)
        return parse(done.stdout, done.stderr, done.returncode, b"\n")


# The boots of MS-DOS and FreeDOS in qemu, at most so many at once, and
# the runs of each: the batch line of a run, with its numbered files,
# leaves the command tail its DOS_TAIL_ROOM within MS-DOS's 127
# characters while the numbers have two digits.
QEMU_DOSES = {"dos": MS_DOS, "freedos": FREE_DOS}
QEMU_BOOTS = 6
RUNS_PER_BOOT = 100
# A hundred runs take some 15 s on MS-DOS and 45 s on FreeDOS; this is
# for a boot that hangs on a machine under load.
QEMU_BOOT_TIMEOUT = 300


def batches(items, size):
    return [items[at:at + size] for at in range(0, len(items), size)]


# cmd.exe's status for a program it could not start.
CMD_CANNOT_START = "9009"

# The Linux build and what it loads, in a hidden directory of the chroot
# (brevlix passes over names that begin with '.').
LINUX_TOOLS = ".brevlix"
STARTS_PER_WAVE = 3


def linux_files():
    """The Linux build, its loader and its libraries."""
    binary = LINUX_BINARY.resolve()
    done = subprocess.run(["ldd", str(binary)], capture_output=True, text=True,
                          check=False)
    files = [binary]
    for line in done.stdout.splitlines():
        found = re.search(r"(/\S+) \(0x", line)
        if found:
            files.append(pathlib.Path(found.group(1)))
    return files


def chroot_works():
    """Whether runs can be chrooted here: as root, or in a user namespace."""
    command = ["unshare", *([] if os.geteuid() == 0 else ["-r"]), "-R", "/",
               "true"]
    try:
        return subprocess.run(command, capture_output=True, check=False,
                              timeout=30).returncode == 0
    except OSError:
        return False


# Shrinking -----------------------------------------------------------

def failures(rounds, results):
    """(round, spec, problems) for each spec that disagrees."""
    found = []
    for index, round_ in enumerate(rounds):
        view = {(system, spec): result
                for (i, system, spec), result in results.items() if i == index}
        for spec in round_.specs:
            problems = disagreements(round_.tree, spec, view)
            if problems:
                found.append((round_, spec, problems))
    return found


def smaller_specs(spec):
    """Specs a step smaller than `spec`: an argument fewer, a directory
    fewer, a character fewer, a separator or a case simpler."""
    arguments = spec.arguments
    candidates = [arguments[:i] + arguments[i + 1:] for i in range(len(arguments))
                  if len(arguments) > 1]
    for i, argument in enumerate(arguments):
        parts = re.split(r"(?<=[\\/])", argument)
        for at in range(len(parts) - 1):
            candidates.append(arguments[:i] + ("".join(parts[:at] + parts[at + 1:]),)
                              + arguments[i + 1:])
        for at in range(len(argument)):
            candidates.append(arguments[:i] + (argument[:at] + argument[at + 1:],)
                              + arguments[i + 1:])
        for simpler in (argument.replace("/", "\\"), argument.upper()):
            candidates.append(arguments[:i] + (simpler,) + arguments[i + 1:])
    seen = []
    for candidate in candidates:
        candidate = Spec(candidate)
        if candidate != spec and all(candidate.arguments) and candidate not in seen \
                and len(candidate.dos_tail()) <= DOS_TAIL_ROOM:
            seen.append(candidate)
    return seen


SIMPLE_GUIDE = b"NG\0\xff\xff\xff\xff\xffT\0"


def smaller_trees(tree):
    """Trees a step smaller than `tree`: fewer entries, simpler files, the
    root as the current directory."""
    entries = sorted(tree.files, key=lambda p: (p.count("/"), p))
    candidates = []
    chunk = max(1, len(entries) // 8)
    for start in range(0, len(entries), chunk):
        smaller = tree
        for path in entries[start:start + chunk]:
            smaller = smaller.without(path)
        candidates.append(smaller)
    if chunk > 1:
        candidates += [tree.without(path) for path in entries]
    for path, content in tree.files.items():
        if content is not None and content not in (SIMPLE_GUIDE, b""):
            simpler = SIMPLE_GUIDE if content[:3] in (b"NG\0", b"EH\0") else b""
            candidates.append(Tree({**tree.files, path: simpler}, tree.cwd))
    if tree.cwd:
        candidates.append(Tree(tree.files, tree.cwd.rpartition("/")[0]))
    return [c for c in candidates if c.files != tree.files or c.cwd != tree.cwd]


def respell(spec, old, new):
    """`spec` with the drive letter `old` made `new`, in its own case."""
    def one(argument):
        text = argument.lstrip(" ")
        if text[:2].upper() != old + ":":
            return argument
        letter = new if text[0].isupper() else new.lower()
        return argument[:len(argument) - len(text)] + letter + text[1:]
    return Spec(tuple(one(argument) for argument in spec.arguments))


def size(tree, spec):
    return (len(tree.files) + sum(len(c or b"") for c in tree.files.values()) / 1000,
            len(spec.dos_tail()))


def shrink(runner, tree, spec, drive, steps=25):
    """The smallest tree and spec, one step at a time, that still
    disagree."""
    for _ in range(steps):
        # Each round of a start has a letter of its own.
        cases = [(tree, [s for s in smaller_specs(spec) if judged(tree, s)])]
        cases += [(smaller, [spec]) for smaller in smaller_trees(tree)
                  if judged(smaller, spec)]
        rounds = []
        for i, (candidate, specs) in enumerate(cases):
            letter = ROUND_DRIVES[i % len(ROUND_DRIVES)]
            rounds.append(Round(candidate, letter,
                                [respell(s, drive, letter) for s in specs]))
        found = failures(rounds, runner.run(rounds))
        if not found:
            break
        smallest = min(found, key=lambda failure: size(failure[0].tree, failure[1]))
        tree, spec = smallest[0].tree, smallest[1]
        drive = smallest[0].drive
    return tree, spec, drive


def reproducer(tree, spec, drive, results, problems):
    """The tree as files, the command lines and what each system gave."""
    lines = ["The tree (the drive's root; '/' ends a directory):"]
    for path, content in sorted(tree.files.items()):
        lines.append(f"  {path}/" if content is None else f"  {path}  {content!r}")
    cwd = tree.cwd.replace("/", "\\")
    lines += [
        f"Current directory: \\{cwd}",
        "Command lines:",
        f"  Linux (chrooted into the tree): cd /{tree.cwd} && brevlix "
        + " ".join(shell_quote(a) for a in spec.arguments),
        f"  MS-DOS and FreeDOS (C: is the tree): C:  CD \\{cwd}  BREVLIX "
        f"{respell(spec, drive, 'C').dos_tail()}",
        f"  DOSBox ({drive}: is the tree): {drive}:  CD \\{cwd}  BREVLIX {spec.dos_tail()}",
        f"  Windows ({drive}: is the tree): {drive}:  cd \\{cwd}  brevlix.exe "
        f"{spec.windows_command_line()}",
        "What each gave:"]
    for system in SYSTEMS:
        lines.append(f"  {system}: " + results[system, spec].shown())
    for (system, other), result in results.items():
        if other != spec:
            lines.append(f"  {system} for {list(other.arguments)}: {result.shown()}")
    lines += ["Why it fails:", *(f"  {problem}" for problem in problems)]
    return "\n".join(lines)


def shell_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


# The test ------------------------------------------------------------

class DifferentialTest(unittest.TestCase):

    def setUp(self):
        QemuDos.require()
        if "dosbox" in SYSTEMS:
            dosbox.require_programs()
        for program in (LINUX_BINARY, WINDOWS_BUILD / "brevlix.exe"):
            if not program.is_file():
                raise AssertionError(f"{program} is not built")
        if shutil.which("wine") is None:
            dosbox.cannot_run("wine is not installed")
        temporary = tempfile.TemporaryDirectory(prefix="brevlix-diff-")
        self.addCleanup(temporary.cleanup)
        self.workdir = pathlib.Path(temporary.name)
        # DOSBox, run as another user when the test runs as root, reads
        # the trees.
        self.workdir.chmod(0o755)
        if not chroot_works():
            dosbox.cannot_run("the Linux runs cannot be chrooted here: "
                              "neither root nor a user namespace")
        self.runner = Runner(self.workdir)

    def results_of(self, tree, spec, drive):
        results = self.runner.run([Round(tree, drive, [spec])])
        return {(system, s): r for (_, system, s), r in results.items()}

    def test_three_builds_agree(self):
        rng = random.Random(SEED)
        rounds = []
        for number in range(ROUNDS):
            tree = random_tree(rng)
            drive = ROUND_DRIVES[number % len(ROUND_DRIVES)]
            specs = []
            while len(specs) < SPECS_PER_ROUND:
                spec = random_spec(rng, tree, drive)
                if judged(tree, spec):
                    specs.append(spec)
            rounds.append(Round(tree, drive, specs))
        results = self.runner.run(rounds)
        count = sum(len(round_.specs) for round_ in rounds)
        print(f"\nseed {SEED}: {ROUNDS} trees, {count} specifications, "
              f"{len(results)} runs")
        found = failures(rounds, results)
        if found:
            round_, spec, problems = found[0]
            tree, spec, drive = shrink(self.runner, round_.tree, spec, round_.drive)
            view = self.results_of(tree, spec, drive)
            if not disagreements(tree, spec, view):
                # Not shown again: the case as first found.
                tree, spec, drive = round_.tree, found[0][1], round_.drive
                view = self.results_of(tree, spec, drive)
            problems = disagreements(tree, spec, view) or problems
            self.fail(f"{len(found)} of {count} specifications disagree "
                      f"(seed {SEED}). The smallest case:\n" +
                      reproducer(tree, spec, drive, view, problems))


if __name__ == "__main__":
    unittest.main()
