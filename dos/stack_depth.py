#!/usr/bin/env python3
"""The deepest use of the stack by a DOS program, from gcc's call graphs.

Reads the .ci files that -fcallgraph-info=su writes beside the given
objects (an object of assembly has none), follows the calls from the
entry points that start.S calls, and checks the
deepest chain, with room for the interrupts that run on the program's
stack, against the stack the linker script sets aside (dosStackSize).
Prints the figures and the chain; fails on a call it cannot follow
(recursion, an indirect call, a function it has no figure for) or when the
stack is too small.

usage: stack_depth.py LINKER_SCRIPT OBJECT...
"""
import pathlib
import re
import subprocess
import sys

# start.S calls these, main with argc and argv on the stack.
ENTRIES = {"dosArguments": 0, "main": 8, "dosEnd": 4}
# INT 21h saves the caller's registers on the caller's stack before DOS
# takes its own; hardware interrupts and resident programs run on
# whatever stack they find.
INTERRUPT_ROOM = 512

NODE = re.compile(r'node: \{ title: "([^"]+)" label: "((?:[^"\\]|\\.)*)"')
EDGE = re.compile(r'edge: \{ sourcename: "([^"]+)" targetname: "([^"]+)"')
FRAME = re.compile(r"\\n(\d+) bytes \((static|dynamic,bounded)\)")


def read_graph(paths):
    frames, calls, unbounded = {}, {}, set()
    for path in paths:
        with open(path) as f:
            text = f.read()
        for title, label in NODE.findall(text):
            frame = FRAME.search(label)
            if frame:
                frames[title] = int(frame.group(1))
            elif "bytes (dynamic" in label:
                unbounded.add(title)
        for source, target in EDGE.findall(text):
            calls.setdefault(source, set()).add(target)
    return frames, calls, unbounded


def deepest(name, frames, calls, unbounded, active, memo):
    if name in memo:
        return memo[name]
    if name in active:
        raise SystemExit(f"stack_depth: recursion through {name}")
    if name in unbounded or name not in frames:
        what = "an unbounded frame" if name in unbounded else "no stack figure"
        raise SystemExit(f"stack_depth: {name} has {what}")
    active.add(name)
    best = (0, [])
    for callee in sorted(calls.get(name, ())):
        depth, chain = deepest(callee, frames, calls, unbounded, active, memo)
        if depth > best[0]:
            best = (depth, chain)
    active.discard(name)
    memo[name] = (frames[name] + best[0], [name] + best[1])
    return memo[name]


def main():
    script, *objects = sys.argv[1:]
    paths = [p for p in (pathlib.Path(o).with_suffix(".ci") for o in objects)
             if p.exists()]
    with open(script) as f:
        stack_size = int(re.search(r"dosStackSize = (0x[0-9a-fA-F]+|\d+);",
                                   f.read()).group(1), 0)
    frames, calls, unbounded = read_graph(paths)
    memo = {}
    depth, chain = max(
        (lambda d, c: (d + ENTRIES[e], c))(*deepest(e, frames, calls, unbounded,
                                                    set(), memo))
        for e in ENTRIES)
    needed = depth + INTERRUPT_ROOM
    symbols = "\n".join(n.split(":")[-1] for n in chain)
    names = subprocess.run(["c++filt", "-p"], input=symbols, capture_output=True,
                           text=True, check=True).stdout.split("\n")
    names = " > ".join(n for n in names if n)
    print(f"stack: {depth} bytes at most ({names}), {INTERRUPT_ROOM} for "
          f"interrupts; {stack_size} set aside")
    if needed > stack_size:
        raise SystemExit(f"stack_depth: {needed} bytes needed, only "
                         f"{stack_size} set aside in {script}")


if __name__ == "__main__":
    main()
