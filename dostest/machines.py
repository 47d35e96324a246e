"""The registry of machines: every machine the tests run a build on, once.
From it come the DOS suites' test classes, the CI jobs' filters and
reports, and the differential test's machines, so that a new machine is
one entry of MACHINES.

An entry names the machine as cases name its differences ("FreeDOS"),
the word its test classes end in and a CI filter picks them by
("FreeDos": BrevlixComOnFreeDos), the CI jobs that run it, the machine's
class and the options it starts with. A DOS of its own boot floppy in
qemu is an entry with QemuDos and a qemu_dos.Dos:

    Entry("FreeDOS", "FreeDos", ("dos-kernels", "differential"), QemuDos,
          {"dos": FREE_DOS})

A suite writes its cases once, as a mixin, and makes its classes here:

    globals().update(test_classes(BrevlixComCases))           # every DOS
    globals().update(test_classes(ReadErrorCases, KERNELS))   # qemu only

From the shell (the CI jobs, from dostest/):

    python3 machines.py filter JOB   the -k options that pick the DOS
                                     test classes JOB runs
    python3 machines.py report JOB   JOB's last lines: which of its
                                     machines ran, which could not run
                                     here, and which nobody gave
"""
import sys
import unittest
from dataclasses import dataclass, field

from dosbox import DosBox
from dosmachine import DosMachine, DosTest, NotGiven
from linux import Linux
from qemu_dos import FREE_DOS, MS_DOS, QemuDos
from wine import Wine

# The machine whose rules the others are held to, through their named
# differences.
REFERENCE = "MS-DOS"


@dataclass(frozen=True)
class Entry:
    name: str
    key: str
    jobs: tuple
    machine_class: type
    options: dict = field(default_factory=dict)

    @property
    def is_dos(self):
        return issubclass(self.machine_class, DosMachine)

    def make(self, workdir, **options):
        """A machine of the entry's, in `workdir`, with its options and
        `options` (a timeout, ...)."""
        return self.machine_class(workdir, **{**self.options, **options})

    def described(self):
        return f"{self.name} {self.machine_class.kind}".strip()

    def availability(self):
        """None where the machine can run here; otherwise (kind, reason),
        kind "not given" or "cannot run"."""
        try:
            self.machine_class.require(**self.options)
        except NotGiven as reason:
            return "not given", str(reason)
        except (unittest.SkipTest, AssertionError) as reason:
            return "cannot run", str(reason).split("\n")[0]
        return None


MACHINES = [
    Entry("MS-DOS", "MsDos", ("dos-kernels", "differential"), QemuDos,
          {"dos": MS_DOS}),
    Entry("FreeDOS", "FreeDos", ("dos-kernels", "differential"), QemuDos,
          {"dos": FREE_DOS}),
    Entry("DOSBox", "DosBox", ("dos", "differential"), DosBox),
    Entry("Windows", "Wine", ("differential",), Wine),
    Entry("Linux", "Linux", ("differential",), Linux),
]

DOSES = [entry for entry in MACHINES if entry.is_dos]
# The DOSes on a kernel of their own, with real disks, whose reads can
# fail.
KERNELS = [entry for entry in DOSES if entry.machine_class is QemuDos]


def test_classes(cases, machines=None):
    """A test class for each of `machines` (by default every DOS) from the
    mixin `cases`, named as the mixin without "Cases", "On", and the
    entry's key: BrevlixComCases gives BrevlixComOnMsDos, ..."""
    stem = cases.__name__.removesuffix("Cases")
    return {f"{stem}On{machine.key}": type(
                f"{stem}On{machine.key}", (cases, DosTest),
                {"machine_class": machine.machine_class,
                 "machine_options": machine.options,
                 "__module__": cases.__module__})
            for machine in (DOSES if machines is None else machines)}


def job_machines(job):
    return [machine for machine in MACHINES if job in machine.jobs]


def job_filter(job):
    """The unittest options that pick the DOS test classes of `job`."""
    return [option for machine in job_machines(job) if machine.is_dos
            for option in ("-k", machine.key)]


def report(job):
    """The lines that end `job`'s output: its machines by what became of
    them."""
    ran, cannot, not_given = [], [], []
    for machine in job_machines(job):
        found = machine.availability()
        if found is None:
            ran.append(machine.described())
        else:
            kind, reason = found
            (not_given if kind == "not given" else cannot).append(
                f"{machine.described()} ({reason})")
    lines = [f"== machines that ran: {', '.join(ran) or 'none'}"]
    if cannot:
        lines.append(f"== machines that cannot run here (skipped): {'; '.join(cannot)}")
    lines.append(f"== machines not given: {'; '.join(not_given) or 'none'}")
    return lines


def main(arguments):
    if len(arguments) == 2 and arguments[0] == "filter":
        print(" ".join(job_filter(arguments[1])))
    elif len(arguments) == 2 and arguments[0] == "report":
        print("\n".join(report(arguments[1])))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
