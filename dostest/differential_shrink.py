"""The shrinker of the differential test: from a case that disagrees, the
smallest tree and specification, one step at a time, that still
disagree, and the reproducer that shows them as files and command
lines.
"""
import re

from differential_cases import DOS_TAIL_ROOM, ROUND_DRIVES, Spec, Tree, respell
from differential_rules import disagreements, judged, shown
from differential_runs import Round


def failures(rounds, results, systems):
    """(round, spec, problems) for each spec that disagrees on `systems`."""
    found = []
    for index, round_ in enumerate(rounds):
        view = {(system, spec): result
                for (i, system, spec), result in results.items() if i == index}
        for spec in round_.specs:
            problems = disagreements(round_.tree, spec, view, systems)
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
        found = failures(rounds, runner.run(rounds), runner.systems)
        if not found:
            break
        smallest = min(found, key=lambda failure: size(failure[0].tree, failure[1]))
        tree, spec = smallest[0].tree, smallest[1]
        drive = smallest[0].drive
    return tree, spec, drive


def reproducer(tree, spec, drive, results, problems, systems):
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
    for system in systems:
        lines.append(f"  {system}: " + shown(results[system, spec]))
    for (system, other), result in results.items():
        if other != spec:
            lines.append(f"  {system} for {list(other.arguments)}: {shown(result)}")
    lines += ["Why it fails:", *(f"  {problem}" for problem in problems)]
    return "\n".join(lines)


def shell_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"

