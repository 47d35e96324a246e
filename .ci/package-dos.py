#!/usr/bin/env python3
"""Runs the BREVLIX.COM of an unpacked FreeDOS package in DOSBox, through
the DOS tests' own harness (dostest/dosbox.py), and prints for each
specification the lines of its list, sorted bytewise, and its exit status, as
.ci/package reports every build.

  package-dos.py PROGRAMS GUIDES SPEC...

PROGRAMS holds BREVLIX.COM and the programs the DOS tests' harness puts
beside it (dostest/dosbox.py's PROGRAMS);
GUIDES the files the runs list. Exits with 77 when DOSBox cannot start.
"""
import os
import pathlib
import shutil
import sys
import tempfile
import unittest

SKIPPED = 77


def main(programs, guides, specs):
    os.environ["BREVLIX_DOS_BUILD"] = programs
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "dostest"))
    from dosbox import DosBox
    from dosmachine import Run

    with tempfile.TemporaryDirectory(prefix="brevlix-package-dos-") as work:
        dosbox = DosBox(pathlib.Path(work))
        shutil.copytree(guides, dosbox.c_drive / "NG")
        try:
            results = dosbox.run([Run(r"C:\NG", spec) for spec in specs])
        except unittest.SkipTest as reason:
            print(reason, file=sys.stderr)
            return SKIPPED
    out = sys.stdout.buffer
    for spec, result in zip(specs, results):
        out.write(f"-- brevlix {spec}\n".encode())
        for line in sorted(result.out.split(b"\r\n")[:-1]):
            out.write(line + b"\n")
        out.write(f"status {result.status}\n".encode())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], sys.argv[3:]))
