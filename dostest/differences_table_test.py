"""The table of differences, docs/differences.md, against the named
differences of the differential test: a row for each, keyed by its name
with an anchor of that name, a column for each system the test runs,
and every link to a row, from any doc, to one that is there. Needs no
machine.

Run from dostest/: python3 -m unittest -v differences_table_test"""
import collections
import pathlib
import re
import unittest

from differential_rules import DIFFERENCES, SYSTEMS

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE = ROOT / "docs" / "differences.md"
ROW_KEY = re.compile(r'<a id="([^"]+)"></a>`([^`]+)`')
# A link to a row: from another doc, or within the table's own.
LINK = re.compile(r"\]\((?:\.\./)?(?:docs/)?differences\.md#([^)]+)\)")
OWN_LINK = re.compile(r"\]\(#([^)]+)\)")


def cells(line):
    """The cells of a table line, without the outer bars. A bar inside
    backticks is no cell's end."""
    found, cell, quoted = [], "", False
    for character in line.strip()[1:-1]:
        if character == "`":
            quoted = not quoted
        if character == "|" and not quoted:
            found.append(cell.strip())
            cell = ""
        else:
            cell += character
    return found + [cell.strip()]


def table(text):
    """The header and the rows of the table whose header begins with
    "difference"; None where there is none."""
    lines = text.splitlines()
    start = next((at for at, line in enumerate(lines)
                  if line.startswith("| difference |")), None)
    if start is None:
        return None, []
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        rows.append(cells(line))
    return cells(lines[start]), rows


def table_problems(text, names, systems):
    """What is wrong with the table in `text` for the named differences
    `names` and the columns `systems`, as lines; none when all is well."""
    header, rows = table(text)
    columns = ["difference", *systems, "why"]
    if header != columns:
        return [f"the columns are {header}, not {columns}"]
    problems, keyed = [], []
    for row in rows:
        key = ROW_KEY.fullmatch(row[0])
        if not key:
            problems.append(f"a row without <a id=\"name\"></a>`name`: {row[0]}")
            continue
        anchor, name = key.groups()
        if anchor != name:
            problems.append(f"the row of {name} has the anchor {anchor}")
        if len(row) != len(columns) or "" in row:
            problems.append(f"the row of {name} has {len(row)} cells, or an empty one")
        keyed.append(name)
    problems += [f"a row named twice: {name}"
                 for name, count in collections.Counter(keyed).items() if count > 1]
    problems += [f"a named difference without a row: {name}"
                 for name in names if name not in keyed]
    problems += [f"a row that names no difference: {name}"
                 for name in keyed if name not in names]
    return problems


def link_problems(docs, table_text):
    """The links to rows in `docs`, {name: text}, that find none in the
    table of `table_text`, as lines."""
    _, rows = table(table_text)
    anchors = {key.group(1) for key in map(ROW_KEY.fullmatch, (row[0] for row in rows))
               if key}
    problems = []
    for name, text in docs.items():
        links = LINK.findall(text)
        if text == table_text:
            links += OWN_LINK.findall(text)
        problems += [f"{name} links to no row: #{link}" for link in links
                     if link not in anchors]
    return problems


def docs():
    paths = [*sorted((ROOT / "docs").glob("*.md")), ROOT / "README.md",
             *sorted((ROOT / "dostest").glob("*.md"))]
    return {str(path.relative_to(ROOT)): path.read_text() for path in paths}


class DifferencesTableTest(unittest.TestCase):
    """The project's own table and docs."""

    def test_a_row_for_each_named_difference_and_nothing_else(self):
        names = [difference.name for difference in DIFFERENCES]
        self.assertEqual(sorted(set(names)), sorted(names), "a difference named twice")
        self.assertEqual(table_problems(TABLE.read_text(), names, SYSTEMS), [])

    def test_every_link_to_a_row_finds_it(self):
        self.assertEqual(link_problems(docs(), TABLE.read_text()), [])


# A table of two rows, for the check's own cases.
GOOD = """\
| difference | A | B | why |
|---|---|---|---|
| <a id="one"></a>`one` | `x|y` | b | c |
| <a id="two.3"></a>`two.3` | a | see [one](#one) | c |

after the table
"""


class TableCheckTest(unittest.TestCase):
    """The check itself, on small tables with one fault each."""

    def problems(self, text, names=("one", "two.3"), systems=("A", "B")):
        return table_problems(text, list(names), list(systems))

    def test_a_good_table_has_none(self):
        self.assertEqual(self.problems(GOOD), [])
        self.assertEqual(link_problems({"t": GOOD, "o": "[r](differences.md#one)"}, GOOD), [])

    def test_faults(self):
        cases = [
            # (what, text, names, systems, a word of the problem)
            ("a difference without a row", GOOD, ("one", "two.3", "three"), ("A", "B"),
             "without a row: three"),
            ("a row without a difference", GOOD, ("one",), ("A", "B"),
             "names no difference: two.3"),
            ("a column missing", GOOD, ("one", "two.3"), ("A", "B", "C"), "the columns"),
            ("an anchor of another name", GOOD.replace('id="one"', 'id="uno"'),
             ("one", "two.3"), ("A", "B"), "anchor uno"),
            ("a row without its anchor", GOOD.replace('<a id="one"></a>', ""),
             ("one", "two.3"), ("A", "B"), "without <a id"),
            ("a cell missing", GOOD.replace("| b | c |", "| c |"),
             ("one", "two.3"), ("A", "B"), "cells"),
            ("an empty cell", GOOD.replace("| b | c |", "|  | c |"),
             ("one", "two.3"), ("A", "B"), "cells"),
            ("a row twice", GOOD.replace("\n\n", "\n" + GOOD.splitlines()[2] + "\n\n"),
             ("one", "two.3"), ("A", "B"), "twice"),
        ]
        for what, text, names, systems, word in cases:
            with self.subTest(what):
                problems = self.problems(text, names, systems)
                self.assertTrue(any(word in problem for problem in problems), problems)

    def test_a_row_after_the_table_is_no_row(self):
        text = GOOD + '| <a id="three"></a>`three` | a | b | c |\n'
        self.assertEqual(self.problems(text), [])

    def test_links_to_no_row(self):
        for link in ("differences.md#uno", "../docs/differences.md#uno", "docs/differences.md#uno"):
            with self.subTest(link):
                self.assertEqual(link_problems({"d": f"see [x]({link})"}, GOOD),
                                 ["d links to no row: #uno"])
        self.assertEqual(link_problems({"t": GOOD.replace("(#one)", "(#uno)")},
                                       GOOD.replace("(#one)", "(#uno)")),
                         ["t links to no row: #uno"])


if __name__ == "__main__":
    unittest.main()
