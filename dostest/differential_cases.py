"""The cases of the differential test: random trees and the random file
specifications run over them, from a seeded random generator.

A tree is written once, in upper-case names that begin with a letter,
mostly 8.3 names. Some names of a tree no DOS name can be: those that
hold one of the characters DOS forbids in names (`+ , ; = [ ]`) or begin
with '.'; the DOSes' copy of the tree leaves them out. No name is a
device's, and no specification holds '%', '"', '<', '>', '|' or '^',
which the batch files would read.

The specifications hold what one system or another reads otherwise:
drives, both separators, '.', '..' and empty parts, dots, case,
wildcards, overlong names, blanks and the forbidden characters in names
and in directories, what follows a '*', and, from a current directory
deep in a nest of directories, paths that are long once resolved.
"""
import string
from dataclasses import dataclass

from dosmachine import write_tree

# The drive letters of the rounds, one per round of a start. DOSBox and
# wine: C: holds the tools, Z: is DOSBox's own and wine's view of the
# Linux root, R: holds wine's results, B: is mapped nowhere.
ROUND_DRIVES = "DEFGHIJKLMNOPQSTUVWXY"
UNMAPPED_DRIVE = "B"
# The DOS runner's own words come before the tool's command tail, and
# COMMAND.COM takes 126 characters of it.
DOS_TAIL_ROOM = 84

# The list's lines begin with a found name, and every name here begins
# with a capital letter; a piece of a title after a line feed never does
# (random_title), so a list splits into lines without doubt.
NAME_START = string.ascii_uppercase
NAME_CHARACTERS = string.ascii_uppercase + string.digits + "_-$"
# What no DOS name holds; Linux and Windows names may hold them.
DOS_FORBIDDEN = "+,;=[]"
# Drives that are no letter.
NO_LETTERS = "1?@["
# The longest current directory, the characters after the drive's root
# backslash, that every DOS keeps.
LONGEST_CURRENT_DIRECTORY = 63
# Names that mean something of their own to one of the systems.
RESERVED_NAMES = {"CON", "NUL", "AUX", "PRN", "COM1", "COM2", "LPT1", "LPT2",
                  "CLOCK$"}
DEVICE_NAMES = ["NUL", "CON", "AUX", "PRN", "COM1", "LPT1", "CLOCK$"]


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
        root.mkdir(parents=True, exist_ok=True)
        write_tree(root, self.files)

    def write_dos(self, root):
        """Writes the tree as a DOS holds it: without the names no DOS
        name can be."""
        root.mkdir(parents=True, exist_ok=True)
        write_tree(root, {path: content for path, content in self.files.items()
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
    nest = []
    if rng.random() < 0.3:
        # A nest of eight-letter directories, for long paths.
        parent = rng.choice(directories)
        for _ in range(rng.randint(4, 14)):
            parent = f"{parent}/{random_name(rng, 8)}".lstrip("/")
            files[parent] = None
            nest.append(parent)
        directories.append(parent)
    for _ in range(rng.randint(5, 40)):
        path = f"{rng.choice(directories)}/{random_file_name(rng)}".lstrip("/")
        if path not in files:
            files[path] = random_content(rng)
    deep = [d for d in nest if len(d) <= LONGEST_CURRENT_DIRECTORY]
    if deep and rng.random() < 0.3:
        # Deep in the nest, for paths that are long once resolved.
        cwd = deep[-1]
    else:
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
        # What follows a '*' is ignored, blanks and forbidden characters
        # too.
        part = part[:rng.randint(0, len(part))] + "*" + rng.choice(
            ["", "", "X", "?", "", "", "X", "?", " Q", ";", ","])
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
        ext = rng.choice(["*", "?", "??", "???", "N?", "*G", "NGXY", "NG?",
                          " *G", "N *", "*;"])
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
    below = [d for d in known if d.startswith(here + "/")] if here else []
    if below and rng.random() < 0.2:
        # Straight down from the current directory to one of its deepest,
        # for paths that are long once resolved.
        deepest = sorted(below, key=len)[-3:]
        return False, rng.choice(deepest)[len(here) + 1:].split("/")
    for _ in range(rng.choice([0, 0, 1, 1, 2, 3, 5, 8])):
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
            part += rng.choice(["XYZ", "ABCDEFGH", rng.choice(DOS_FORBIDDEN)] +
                               (["."] if "." not in part else []))
        elif choice < 0.93:
            part = rng.choice(DEVICE_NAMES)
        elif choice < 0.97:
            parts.append(blank_directory(rng, children))
            if rng.random() < 0.5:
                parts.append("..")  # which takes it away on the text
            continue
        else:
            part = random_name(rng)
        parts.append(vary_case(rng, part) if part not in ("", ".", "..") else part)
    return rooted, parts


def blank_directory(rng, children):
    """A directory with blanks: led by one, of blanks alone, padded, or
    with one inside."""
    name = rng.choice(children) if children else random_name(rng)
    return rng.choice([" " + name, " ", "  ", ". ", name + " ",
                       name[:1] + " " + name[1:]])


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


def respell(spec, old, new):
    """`spec` with the drive letter `old` made `new`, in its own case."""
    def one(argument):
        text = argument.lstrip(" ")
        if text[:2].upper() != old + ":":
            return argument
        letter = new if text[0].isupper() else new.lower()
        return argument[:len(argument) - len(text)] + letter + text[1:]
    return Spec(tuple(one(argument) for argument in spec.arguments))
