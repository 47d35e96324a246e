"""The stack check of the DOS build (stack_depth.py) on call graphs made
for it: it follows the deepest chain, not the largest frame, counts every
frame on it and what start.S pushes, leaves room for interrupts, and
refuses what it cannot bound.

Run from dos/: python3 -m unittest stack_depth_test"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).with_name("stack_depth.py")
INTERRUPT_ROOM = 512


def node(name, frame=None, kind="static"):
    """A node as -fcallgraph-info=su writes it: with its frame where the
    function is defined in the object, without one where it is called."""
    if frame is None:
        return f'node: {{ title: "{name}" label: "{name}()\\nx.h:1:1" shape : ellipse }}'
    size = f"\\n{frame} bytes ({kind})" if kind else ""
    return f'node: {{ title: "{name}" label: "{name}()\\nx.cpp:1:1{size}" }}'


def edge(source, target):
    return f'edge: {{ sourcename: "{source}" targetname: "{target}" label: "x.cpp:2:3" }}'


# main (8 bytes of arguments) > deep > leaf is the deepest chain: 100 + 60
# + 50 + 8 bytes. main's other callees, before and after deep, have larger
# frames but call nothing. leaf's frame is in the second object only.
FIRST = [node("dosArguments", 16), node("main", 100, "dynamic,bounded"),
         node("big", 80), node("deep", 60), node("leaf"), node("zip", 70),
         edge("main", "big"), edge("main", "deep"), edge("main", "zip"),
         edge("deep", "leaf")]
SECOND = [node("leaf", 50), node("dosEnd", 8), node("dosExit", 4),
          edge("dosEnd", "dosExit")]
DEEPEST = 100 + 60 + 50 + 8


class StackDepthTest(unittest.TestCase):

    def check(self, graphs, stack_size):
        """Runs the check on objects with these graphs and a linker script
        that sets `stack_size` bytes aside."""
        with tempfile.TemporaryDirectory() as scratch:
            scratch = pathlib.Path(scratch)
            script = scratch / "com.ld"
            script.write_text(f"SECTIONS {{ dosStackSize = {stack_size}; }}\n")
            objects = []
            for number, lines in enumerate(graphs):
                graph = scratch / f"part{number}.cpp.ci"
                graph.write_text("graph: { title: \"x\"\n" + "\n".join(lines) + "\n}\n")
                objects.append(str(scratch / f"part{number}.cpp.obj"))
            # An object of assembly has no graph.
            objects.append(str(scratch / "start.S.obj"))
            return subprocess.run([sys.executable, str(SCRIPT), str(script), *objects],
                                  capture_output=True, text=True, check=False)

    def test_counts_every_frame_of_the_deepest_chain_and_room_for_interrupts(self):
        fits = self.check([FIRST, SECOND], DEEPEST + INTERRUPT_ROOM)
        self.assertEqual(fits.returncode, 0, fits.stderr)
        self.assertEqual(fits.stdout,
                         f"stack: {DEEPEST} bytes at most (main > deep > leaf), "
                         f"{INTERRUPT_ROOM} for interrupts; "
                         f"{DEEPEST + INTERRUPT_ROOM} set aside\n")
        short = self.check([FIRST, SECOND], DEEPEST + INTERRUPT_ROOM - 1)
        self.assertNotEqual(short.returncode, 0)
        self.assertIn(f"{DEEPEST + INTERRUPT_ROOM} bytes needed, only "
                      f"{DEEPEST + INTERRUPT_ROOM - 1} set aside", short.stderr)

    def test_an_entry_other_than_main_can_be_the_deepest(self):
        deep_end = [node("leaf", 50), node("dosEnd", 8), node("dosExit", 300),
                    edge("dosEnd", "dosExit")]
        result = self.check([FIRST, deep_end], 4096)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertTrue(result.stdout.startswith(
            f"stack: {8 + 300 + 4} bytes at most (dosEnd > dosExit)"), result.stdout)

    def test_refuses_what_it_cannot_bound(self):
        cases = [
            ("recursion", [FIRST, SECOND + [edge("leaf", "main")]],
             "recursion through main"),
            ("an unbounded frame",
             [FIRST, [node("leaf", 50, "dynamic")] + SECOND[1:]],
             "leaf has an unbounded frame"),
            ("a function with no figure", [FIRST, SECOND[1:]],
             "leaf has no stack figure"),
        ]
        for what, graphs, message in cases:
            with self.subTest(what):
                result = self.check(graphs, 65536)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)


if __name__ == "__main__":
    unittest.main()
