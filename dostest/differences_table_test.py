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
COLUMNS = ("difference", *SYSTEMS, "why")
ROW_KEY = re.compile(r'<a id="([^"]+)"></a>`([^`]+)`$')
# A link to a row: from another doc, or within the table's own.
LINK = re.compile(r"\]\((?:[./]*docs/|\.\./docs/)?differences\.md#([^)]+)\)")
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
    """The header and the rows of the first table in `text` whose header
    begins with "difference"."""
    lines = text.splitlines()
    start = next(at for at, line in enumerate(lines)
                 if line.startswith("| difference |"))
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        rows.append(cells(line))
    return cells(lines[start]), rows


def row_names(rows):
    """(anchor, name) of each row's first cell; None where it has none."""
    keys = []
    for row in rows:
        match = ROW_KEY.fullmatch(row[0])
        keys.append(match.groups() if match else None)
    return keys


class DifferencesTableTest(unittest.TestCase):

    def setUp(self):
        self.text = TABLE.read_text()
        self.header, self.rows = table(self.text)

    def test_the_columns_are_the_systems(self):
        self.assertEqual(tuple(self.header), COLUMNS)
        for row in self.rows:
            self.assertEqual(len(row), len(COLUMNS), f"a row of {len(row)} cells: {row[0]}")
            self.assertNotIn("", row, f"an empty cell in {row[0]}")

    def test_each_row_is_keyed_by_its_anchor(self):
        for row, key in zip(self.rows, row_names(self.rows)):
            self.assertIsNotNone(key, f"a row without <a id=\"name\"></a>`name`: {row[0]}")
            anchor, name = key
            self.assertEqual(anchor, name, f"the anchor of {name} is {anchor}")

    def test_rows_and_named_differences_are_one_to_one(self):
        rows = [key[1] for key in row_names(self.rows) if key]
        named = [difference.name for difference in DIFFERENCES]
        for what, names in (("rows", rows), ("named differences", named)):
            twice = [name for name, count in collections.Counter(names).items() if count > 1]
            self.assertEqual(twice, [], f"{what} named twice")
        self.assertEqual(sorted(set(named) - set(rows)), [],
                         "named differences without a row in docs/differences.md")
        self.assertEqual(sorted(set(rows) - set(named)), [],
                         "rows of docs/differences.md that name no difference")

    def test_every_link_to_a_row_finds_it(self):
        rows = {key[0] for key in row_names(self.rows) if key}
        docs = [*sorted((ROOT / "docs").glob("*.md")), ROOT / "README.md",
                *sorted((ROOT / "dostest").glob("*.md"))]
        for doc in docs:
            text = doc.read_text()
            links = LINK.findall(text) + (OWN_LINK.findall(text) if doc == TABLE else [])
            for link in links:
                self.assertIn(link, rows, f"{doc.relative_to(ROOT)} links to no row: #{link}")


class TableParseTest(unittest.TestCase):
    """The reading of the table that the checks above rely on."""

    CASES = [
        # (line, cells)
        ("| a | b |", ["a", "b"]),
        ("| `x|y` | b |", ["`x|y`", "b"]),
        ("| <a id=\"n\"></a>`n` | `+ , ; = [ ]` | |", ['<a id="n"></a>`n`', "`+ , ; = [ ]`", ""]),
    ]

    def test_cells(self):
        for line, expected in self.CASES:
            with self.subTest(line=line):
                self.assertEqual(cells(line), expected)

    def test_a_row_without_its_anchor_has_no_key(self):
        self.assertEqual(row_names([["`dos-blanks`"], ['<a id="a"></a>`b`']]),
                         [None, ("a", "b")])


if __name__ == "__main__":
    unittest.main()
