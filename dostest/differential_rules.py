"""The rules of the differential test: how the builds' results are
compared, and the differences between the systems that the docs name.

MS-DOS's find-first is what every build imitates, so MS-DOS's rules are
the expectations. A system that departs from them does so through a
named Difference (docs/differences.md has a row for each): where it
applies to an argument, it says what each system it sets apart gives
instead. The systems no difference sets apart must agree with each
other; where MS-DOS does not run, FreeDOS and DOSBox are still held to
MS-DOS's rules through their own differences, as the others are.

A result here is a dosmachine.Result made comparable (`compared`): the
lines of the list sorted, as the systems' directories give entries in
different orders, each ending in LF; the standard error with LF line
ends; the exit status as text. Only the line ends are taken off, every
other byte of a name or title counts.
"""
import re
import string
from dataclasses import dataclass

from dosmachine import NOT_A_GUIDE, Result
from machines import MACHINES, job_machines
from differential_cases import DOS_FORBIDDEN, UNMAPPED_DRIVE, Spec, dos_holds

# The systems, as the registry names its machines and the table of
# differences its columns: those the differential job runs.
MS_DOS = "MS-DOS"
FREEDOS = "FreeDOS"
DOSBOX = "DOSBox"
WINDOWS = "Windows"
LINUX = "Linux"
JOB = "differential"
SYSTEMS = tuple(entry.name for entry in job_machines(JOB))
DOSES = {entry.name for entry in MACHINES if entry.is_dos}

# DOS counts 80 characters of a path. DOSBox takes 79 characters of a
# path after its drive as typed, and 80 of the path it resolves, the
# root's backslash included.
DOS_COUNTED = 80
DOSBOX_PATH = 79
DOSBOX_RESOLVED_PATH = 80
# The longest path after the drive, the root's backslash included, that
# each kernel searches, resolved against the current directory, with a
# '*' counted as the '?'s that fill the rest of its name or extension:
# 124 and 119 characters for a pattern "*.ng".
MS_DOS_PATH = 131
FREEDOS_PATH = 126
NAME_WIDTH = 8
EXTENSION_WIDTH = 3
# DOSBox takes '+' for a character of a name.
DOSBOX_FORBIDDEN = ",;=[]"

NOT_A_GUIDE_LINE = NOT_A_GUIDE.encode()
# What begins a line of the list: a found name, which begins with a
# capital letter, and its arrow or its note. What is left of
# "<UNTITLED>" after a short title holds capitals too, but neither an
# arrow nor the note.
LINE_START = re.compile(b"[%s][^ ]* *( -> |%s$)" % (
    string.ascii_uppercase.encode(), re.escape(NOT_A_GUIDE_LINE)))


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

EMPTY_ERR = (b"\nBrevlix - Norton Guides database title reader\n"
             b"Version 1.00 - released 8/26/94\n"
             b"Copyright (c) The Brevlix developers. Released under the MIT License.\n"
             b"\nNo NG database files found\n")
NOTHING = Result(b"", EMPTY_ERR, "0")
# What a system gives for a spec that means something else there.
UNCOMPARED = Result(b"", b"", "uncompared")


def split_lines(out, line_end):
    """The list's lines without their line ends. A line ends at the first
    line end after which the next begins (LINE_START)."""
    lines = []
    text = out[:-len(line_end)] if out.endswith(line_end) else out
    for piece in text.split(line_end) if text else []:
        if lines and not LINE_START.match(piece):
            lines[-1] += line_end + piece
        else:
            lines.append(piece)
    return lines


def with_lines(lines, err, status):
    return Result(b"".join(line + b"\n" for line in sorted(lines)), err, status)


def compared(result, line_end):
    """`result`, whose lines end in `line_end`, as results are compared."""
    out = result.out or b""
    lines = split_lines(out, line_end)
    if out and not out.endswith(line_end):
        lines.append(b"(no line end)")
    return with_lines(lines, (result.err or b"").replace(b"\r\n", b"\n"),
                      str(result.status).strip())


def listed(result):
    """The lines of a compared result."""
    return split_lines(result.out, b"\n")


def shown(result):
    return (f"status {result.status}\n  lines: " +
            "\n         ".join(repr(line) for line in listed(result)) +
            f"\n  stderr: {result.err!r}")


def found_name(line):
    return line.split(b" ", 1)[0]


def recount(lines, result):
    """`result` with only `lines` listed, and the count and status that
    go with them."""
    guides = sum(1 for line in lines if not line.endswith(NOT_A_GUIDE_LINE))
    summary = (b"\nNo NG database files found\n" if guides == 0
               else b"\n%d NG database files found\n" % guides)
    err = re.sub(rb"\n(No|\d+) NG database files found\n$", b"", result.err)
    return with_lines(lines, err + summary, str(min(guides, 100)))


# The named differences -----------------------------------------------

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
    """A difference between the systems that the docs name: its row in
    docs/differences.md, what it says, when it applies to one argument,
    and what each system it sets apart gives instead."""
    name: str
    says: str
    applies: object  # (tree, argument) -> bool
    expected: object  # (tree, spec, argument) -> {system: Expected}


def replace_argument(spec, argument, new):
    return Spec(tuple(new if a == argument else a for a in spec.arguments))


def read_as(systems, spec, argument, read):
    """Each of `systems` gives for `spec` what it gives for the argument
    as it reads it; None reads as a name no file has."""
    if read is None:
        return {system: Expected(system, NOTHING) for system in systems}
    return {system: Expected(system, replace_argument(spec, argument, read))
            for system in systems}


def nothing(*systems):
    """What a difference expects where `systems` find nothing."""
    return lambda tree, spec, argument: {system: Expected(system, NOTHING)
                                         for system in systems}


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


def dos_parts(argument):
    """The directory's components, as typed, and the final one as
    BREVLIX.COM cuts it (name to 8, extension to 3), of the argument as
    DOS gets it."""
    _, directory, name, ext = dos_split(argument.lstrip(" ")[:DOS_COUNTED])
    return components(directory), name[:8] + ext[:4]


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


def without_drive(argument):
    """The argument without its drive, as the Linux build reads it: the
    blanks that lead what follows the drive stay part of the path, where
    those that lead an argument are skipped."""
    rest = drive_split(argument)[1]
    return ".\\" + rest if rest.startswith(" ") else rest


def two_leading_separators(tree, argument):
    _, rest = drive_split(argument)
    return len(rest) >= 2 and rest[0] in "\\/" and rest[1] in "\\/"


def freedos_two_separators(tree, spec, argument):
    """FreeDOS finds nothing after two backslashes and no drive, and
    reads any other two separators at the start as the root."""
    drive, rest = drive_split(argument)
    if not drive and rest[:2] == "\\\\":
        return {FREEDOS: Expected(FREEDOS, NOTHING)}
    return read_as((FREEDOS,), spec, argument, drive + rest[1:])


def without_spaces(argument):
    """The argument as DOSBox takes it when it holds spaces: BREVLIX.COM
    cuts the name and extension, then DOSBox drops the spaces."""
    drive, directory, name, ext = dos_split(argument)
    if not name and not ext:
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


LONGEST_FILE_NAME = len("ABCDEFGH.NGX")


def dosbox_path_may_be_long(tree, argument):
    _, directory, _, _ = dos_split(argument.lstrip(" ")[:DOS_COUNTED])
    return len(directory) + LONGEST_FILE_NAME + 1 > DOSBOX_PATH or \
        len(resolved_directory(tree, argument)) + LONGEST_FILE_NAME > DOSBOX_RESOLVED_PATH


def dosbox_long_paths(tree, spec, argument):
    """DOSBox counts the characters of the path as typed, blanks too, and
    those of the path it resolves from what it reads."""
    if dos_pattern_length(argument) > DOSBOX_PATH:
        return {DOSBOX: Expected(DOSBOX, NOTHING)}
    if any(reads(tree, argument) for reads in DOSBOX_READINGS):
        return {}  # the reading decides, and passes over long paths
    if len(resolved_pattern(tree, argument)) > DOSBOX_RESOLVED_PATH:
        return {DOSBOX: Expected(DOSBOX, NOTHING)}
    return {DOSBOX: Expected(None, None, without_long_paths(argument, tree))}


def dosbox_reading(spec, argument, read):
    """DOSBox's result for `spec` is its result for the argument as it
    reads it, less the files whose path, as typed, it takes for too
    long."""
    return {DOSBOX: Expected(DOSBOX, replace_argument(spec, argument, read),
                             without_long_paths(argument))}


def without_long_paths(argument, tree=None):
    """DOSBox opens no file whose path is too long, as typed or, given
    the tree, as resolved, and so BREVLIX.COM passes over it."""
    _, directory, _, _ = dos_split(argument.lstrip(" ")[:DOS_COUNTED])
    room = DOSBOX_PATH - len(directory)
    if tree is not None:
        room = min(room, DOSBOX_RESOLVED_PATH - len(resolved_directory(tree, argument)))

    def change(result):
        lines = listed(result)
        kept = [line for line in lines if len(found_name(line)) <= room]
        return result if kept == lines else recount(kept, result)
    return change


def resolved_directory(tree, argument):
    """The directory a DOS resolves the argument's to, after the drive,
    from the root's backslash to the one that ends it: its names cut to
    8.3, '.' and '..' taken on the text against the current directory,
    '..' at the root the root."""
    cut = cut_8_3(argument)
    rest = drive_split(cut)[1]
    parts, _ = dos_parts(cut)
    rooted = rest[:1] in ("\\", "/")
    here = [] if rooted or not tree.cwd else tree.cwd.split("/")
    for index, part in enumerate(parts):
        if part in ("", ".") or (index == 0 and rooted):
            continue
        if part == "..":
            here = here[:-1]
        else:
            here.append(part)
    return "\\" + "".join(part + "\\" for part in here)


def resolved_pattern(tree, argument):
    """The pattern BREVLIX.COM searches for, resolved: its directory
    (resolved_directory), the final name as it cuts it and the '.ng' it
    supplies."""
    final = dos_parts(argument)[1]
    return resolved_directory(tree, argument) + (final if "." in final else final + ".ng")


def filled(piece, width):
    """A name or extension as a kernel holds it: a '*' and what follows
    it made the '?'s that fill it to `width` characters."""
    star = piece.find("*")
    return piece if star < 0 else piece[:star] + "?" * (width - star)


def kernel_path_length(tree, argument):
    """The length of the resolved pattern (resolved_pattern) with its '*'
    filled."""
    pattern = resolved_pattern(tree, argument)
    directory, _, final = pattern.rpartition("\\")
    name, dot, ext = final.partition(".")
    return len(directory) + 1 + len(filled(name, NAME_WIDTH) + dot +
                                    filled(ext, EXTENSION_WIDTH))


def beyond(limit):
    """Whether the path a DOS kernel searches for an argument is longer
    than the `limit` it takes (kernel_path_length)."""
    return lambda tree, argument: kernel_path_length(tree, argument) > limit


def forbidden(characters):
    """Whether an argument holds one of `characters`, which a DOS forbids
    in names: in a directory as typed, or in the final part as
    BREVLIX.COM cuts it."""
    def applies(tree, argument):
        parts, final = dos_parts(argument)
        return bool(set("".join(parts) + final) & set(characters))
    return applies


ms_dos_forbidden = forbidden(DOS_FORBIDDEN)
dosbox_forbidden = forbidden(DOSBOX_FORBIDDEN)


def swallowed(piece):
    """A name or extension as a '*' in it leaves it: what follows the '*'
    is ignored."""
    star = piece.find("*")
    return piece if star < 0 else piece[:star + 1]


def freedos_forbidden_reading(argument):
    """The argument as FreeDOS reads it: each directory cut to 8.3 and the
    final name and extension cut after a '*' before it looks for the
    characters it forbids; None where one is left."""
    drive, directory, name, ext = dos_split(cut_8_3(argument))
    read = drive + directory + swallowed(name) + swallowed(ext)
    if set(read) & set(DOS_FORBIDDEN):
        return None
    return read


def freedos_finds_forbidden(tree, argument):
    """Where FreeDOS finds files for a forbidden character: not in a part
    with a second dot, which it refuses all the same."""
    return ms_dos_forbidden(tree, argument) and not second_dot(tree, argument) and \
        freedos_forbidden_reading(argument) is not None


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


def read_blanks(part, directory):
    """One component as DOS reads its blanks: what follows a '*' in its
    name or extension is ignored, blanks too; then a blank that ends the
    name or the extension is its padding and drops away. The text read,
    and whether it names a file: not where a blank comes before anything
    but wildcards, nor for a directory whose name is blanks alone
    (`" "`, `". "`), which is no empty name."""
    pieces, named = [], True
    for piece in re.split(r"(\.)", part):
        piece = swallowed(piece)
        blank = piece.find(" ")
        if blank >= 0:
            named = named and not piece[blank:].strip(" ?*")
            piece = piece[:blank]
        pieces.append(piece)
    text = "".join(pieces)
    if directory and " " in part and not text.partition(".")[0]:
        named = False
    return text, named


def blank_reading(argument, dotdot_takes_away):
    """The argument as a DOS reads it when it holds blanks (read_blanks),
    after BREVLIX.COM has cut the final name to 8 and its extension to 3;
    None where a component names no file. With `dotdot_takes_away`, as on
    FreeDOS, a directory that names no file is no matter where a '..'
    after it takes it away on the text, and both are read as '.', unless it
    begins with a dot (". "); MS-DOS refuses it all the same."""
    drive, directory, name, ext = dos_split(argument)
    separators = re.findall(r"[\\/]", directory)
    parts = components(directory) + [name[:8] + ext[:4]]
    read = [read_blanks(part, index < len(parts) - 1)
            for index, part in enumerate(parts)]
    # The directories a '..' can take away, by index: not an empty part
    # (two separators) nor '.'.
    open_parts, dropped = [], set()
    for index, part in enumerate(parts[:-1]):
        if part == ".." and open_parts and parts[open_parts[-1]] != "..":
            taken = open_parts.pop()
            if dotdot_takes_away and not read[taken][1] and \
                    not parts[taken].startswith("."):
                dropped |= {taken, index}
        elif part not in ("", "."):
            open_parts.append(index)
    if not all(named for index, (_, named) in enumerate(read) if index not in dropped):
        return None
    # What drops out stands as '.', so that what follows keeps its place.
    text = "".join(("." if index in dropped else read[index][0]) + separator
                   for index, separator in enumerate(separators))
    return drive + text + read[-1][0]


def freedos_blanks_taken_away(tree, argument):
    return spaces_inside(tree, argument) and blank_reading(argument, False) is None \
        and blank_reading(argument, True) is not None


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


# The first difference that applies to a system decides for it: a
# system's own way comes before the rule of MS-DOS it departs from.
DIFFERENCES = [
    # Linux and Windows
    Difference(
        "windows-unc-paths",
        "a path that begins with two separators is a network path",
        unc_path, nothing(WINDOWS)),
    Difference(
        "wine-unix-paths",
        "under wine, a path that begins with '/' can be a path of the "
        "Linux file system: not comparable",
        wine_unix_path,
        lambda tree, spec, a: {WINDOWS: Expected(WINDOWS, UNCOMPARED)}),
    Difference(
        "windows-drops-trailing-dots",
        "Windows drops the dots that end a directory's name in a path, "
        "where MS-DOS finds nothing for a second dot (X.NG.)",
        directory_with_trailing_dot,
        lambda tree, spec, a: {WINDOWS: Expected(WINDOWS, replace_argument(
            spec, a, without_trailing_dots(a)))}),
    Difference(
        "posix-no-drives",
        "there are no drives: every letter names the one file system "
        "(B: holds nothing on DOS and is mapped nowhere on Windows)",
        unmapped_drive,
        lambda tree, spec, a: {LINUX: Expected(LINUX, replace_argument(
            spec, a, without_drive(a)))}),
    Difference(
        "posix-directory-case",
        "directories are used as typed, in their own case",
        case_of_directory, nothing(LINUX)),
    Difference(
        "posix-directory-trailing-dot",
        "to DOS, GUIDES. is the directory GUIDES; Linux has none of "
        "that name",
        dots_of_directory, nothing(LINUX)),
    Difference(
        "posix-dotdot-walks",
        "'..' through a directory that does not exist, or through a file, "
        "finds nothing: the kernel walks each component",
        dotdot_through_nothing, nothing(LINUX)),
    # FreeDOS and DOSBox where they depart from MS-DOS
    Difference(
        "freedos-forbidden-characters",
        "FreeDOS cuts a directory to 8.3, and ignores what follows a '*' "
        "in the final name or extension, before it refuses + , ; = [ ]: "
        "ABCDEFGH[\\Y finds ABCDEFGH\\Y.NG and *; every guide",
        freedos_finds_forbidden,
        lambda tree, spec, a: read_as((FREEDOS,), spec, a,
                                      freedos_forbidden_reading(a))),
    Difference(
        "freedos-blanks-taken-away",
        "FreeDOS takes away a directory whose blanks name no file where a "
        "'..' after it does so on the text: \"SUB\\ Z\\..\\Y\" finds "
        "SUB\\Y.NG",
        freedos_blanks_taken_away,
        lambda tree, spec, a: read_as((FREEDOS,), spec, a, blank_reading(a, True))),
    Difference(
        "freedos-two-separators",
        "FreeDOS finds nothing for a path that begins with two backslashes "
        "and no drive, and reads any other two separators at the start "
        "as the root",
        two_leading_separators, freedos_two_separators),
    Difference(
        "freedos-path-limits",
        "FreeDOS searches no path longer than 126 characters after the "
        "drive, resolved against the current directory, a '*' counted as "
        "the '?'s that fill its name or extension (119 for *.ng)",
        beyond(FREEDOS_PATH), nothing(FREEDOS)),
    Difference(
        "dosbox-79-characters",
        "DOSBox takes at most 79 characters of a path after the drive, "
        "and finds nothing for more",
        dosbox_path_may_be_long, dosbox_long_paths),
    Difference(
        "dosbox-dots",
        "in DOSBox '...' as a directory stands for the one two levels up, "
        "'....' for the one three levels up, and so on",
        many_dots,
        lambda tree, spec, a: dosbox_reading(spec, a, levels_up(a))),
    # MS-DOS's rules, where other systems' names and paths work otherwise
    Difference(
        "dos-forbidden-characters",
        "MS-DOS finds nothing for a specification that holds a character "
        "it forbids in names (+ , ; = [ ]) in a directory or in the final "
        "name as BREVLIX.COM cuts it, and FreeDOS with it; DOSBox so for "
        ", ; = [ ]; Linux and Windows names may hold them",
        ms_dos_forbidden,
        lambda tree, spec, a: {**nothing(MS_DOS, FREEDOS)(tree, spec, a),
                               **(nothing(DOSBOX)(tree, spec, a)
                                  if dosbox_forbidden(tree, a) else {})}),
    Difference(
        "dos-second-dot",
        "MS-DOS finds nothing for a name or directory with a second dot "
        "(A.B.NG, X.NG.\\*, ...); Linux and Windows names may hold dots",
        second_dot, nothing(MS_DOS, FREEDOS)),
    Difference(
        "dos-wildcard-directory",
        "MS-DOS finds nothing for a path with a wildcard in a directory, "
        "even where a '..' after it takes that directory away on the text, "
        "as Windows and DOSBox do",
        wildcard_directory, nothing(MS_DOS, FREEDOS)),
    Difference(
        "dos-two-leading-separators",
        "MS-DOS finds nothing for a path that begins with two separators, "
        "after a drive or not; Linux and DOSBox read it from the root, as "
        "Windows does after a drive",
        two_leading_separators, nothing(MS_DOS)),
    Difference(
        "dos-above-the-root",
        "MS-DOS finds nothing for a path whose '..' climb above the root; "
        "Linux, Windows and DOSBox stay at the root",
        above_root, nothing(MS_DOS, FREEDOS)),
    Difference(
        "dos-path-limits",
        "MS-DOS searches no path longer than 131 characters after the "
        "drive, resolved against the current directory, a '*' counted as "
        "the '?'s that fill its name or extension (124 for *.ng)",
        beyond(MS_DOS_PATH), nothing(MS_DOS)),
    Difference(
        "dos-blanks",
        "to MS-DOS a blank that ends a name, extension or directory is its "
        "padding, once what follows a '*' in that part is ignored; any "
        "other blank, or a directory of blanks alone, names no file, even "
        "where a '..' after it takes it away (after BREVLIX.COM has cut "
        "the name to 8 and the extension to 3); DOSBox drops every blank; "
        "elsewhere a blank is part of a name",
        spaces_inside,
        lambda tree, spec, a: {
            **read_as((MS_DOS, FREEDOS), spec, a, blank_reading(a, False)),
            **dosbox_reading(spec, a, without_spaces(a))}),
    Difference(
        "dos-cuts-8.3",
        "DOS counts 80 characters of a path and cuts a name to 8 "
        "characters, an extension to 3",
        needs_cut,
        lambda tree, spec, a: {**read_as((MS_DOS, FREEDOS), spec, a, cut_8_3(a)),
                               **dosbox_reading(spec, a, cut_8_3(a))}),
]


# How DOSBox reads a path otherwise than as typed.
DOSBOX_READINGS = (spaces_inside, needs_cut, many_dots)


def judged(tree, spec):
    """Whether the test judges `spec`: a difference is judged on a spec of
    one argument, as what a system gives instead is the whole list. The
    same specs are judged whichever systems run."""
    return len(spec.arguments) < 2 or not any(
        difference.applies(tree, argument)
        for argument in spec.arguments for difference in DIFFERENCES)


def expectations(tree, spec, systems):
    """The systems of `systems` that a named difference sets apart for
    `spec`: {system: (difference, Expected)}. The first difference that
    applies to a system decides for it."""
    apart = {}
    for argument in spec.arguments:
        for difference in DIFFERENCES:
            if difference.applies(tree, argument):
                for system, expected in difference.expected(
                        tree, spec, argument).items():
                    if system in systems:
                        apart.setdefault(system, (difference, expected))
    return apart


def needed_runs(tree, spec, systems):
    """The (system, spec) runs that judging `spec` on `systems` reads:
    `spec` on each, and each spec an expectation compares with on the
    system it names (on each where it names none)."""
    runs = [(system, spec) for system in systems]
    for _, expected in expectations(tree, spec, systems).values():
        if isinstance(expected.spec, Spec):
            sources = [expected.system] if expected.system else systems
            runs += [(source, expected.spec) for source in sources]
    return runs


def disagreements(tree, spec, results, systems):
    """What in `results` ({(system, spec): Result}) of `systems` no named
    difference explains, as lines of text; nothing when all is well. The
    systems no difference sets apart keep MS-DOS's rules and agree; a
    system set apart with no system named gives what the first of them
    gives."""
    apart = expectations(tree, spec, systems)
    problems = []
    group = [system for system in systems if system not in apart]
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
            if source is None:
                continue  # no system to compare with
            want = seen_by(system, source, results[source, expected.spec or spec])
        if expected.change:
            want = expected.change(want)
        if results[system, spec] != want:
            said = ("nothing" if expected.spec is NOTHING else
                    f"{source} for {list((expected.spec or spec).arguments)}")
            problems.append(f"{system} differs from {said}, which "
                            f"{difference.name} expects "
                            f"(docs/differences.md#{difference.name}: "
                            f"{difference.says})")
    for system in systems:
        problem = odd_result(results[system, spec])
        if problem:
            problems.append(f"{system}: {problem}")
    return problems


def seen_by(system, source, result):
    """`result`, of `source`, as `system` would give it: a DOS has no file
    whose name no DOS name can be."""
    if system not in DOSES or source in DOSES:
        return result
    lines = listed(result)
    kept = [line for line in lines if dos_holds(found_name(line).decode("latin-1"))]
    return result if kept == lines else recount(kept, result)


def odd_result(result):
    """What no build may give on any system."""
    if not result.status.isdigit():
        return f"ended as {result.status!r}"
    if int(result.status) not in range(101):
        return f"status {result.status}: {result.err[-200:]!r}"
    return None
