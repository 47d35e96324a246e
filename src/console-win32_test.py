"""brevlix.exe on a console: wine, started on a UTF-8 pseudo-terminal, gives
what the program writes with WriteConsoleW to the terminal in UTF-8, so
titles must arrive as code page 437 text and names as the characters they
are, with control characters as '?'. Started in a locale whose character
set is code page 1252, wine reads each byte of a host file's name as one
character, and so makes the longest names the console can be shown.

Usage: console-win32_test.py WINE BREVLIX_EXE EXAMPLES_DIR
WINE is the command that starts wine for the tests."""
import os
import pathlib
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

# A run that takes longer has hung; the terminal is quiet once nothing has
# come for this long after the program ended.
RUN_TIMEOUT = 60
QUIET_SECONDS = 1

WINE = None
EXE = None
EXAMPLES = None

# What wine's console writes to a terminal besides text: showing and
# hiding the cursor, erasing the rest of a line, moving the cursor forward
# (in place of spaces), and a return to the start of a line that it then
# writes again.
CONTROL = re.compile(r"\x1b\[([?0-9;]*)([A-Za-z])|\r|\n")

# The locale of code page 1252 that localedef makes.
CP1252_LOCALE = "en_US.CP1252"


def guide(title):
    return b"NG\0" + b"\0" * 5 + title + b"\0" * 8


# A manifest beside a program gives it UTF-8 for its ANSI code page.
UTF8_MANIFEST = b"""<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly manifestVersion="1.0" xmlns="urn:schemas-microsoft-com:asm.v1">
  <application>
    <windowsSettings>
      <activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>
    </windowsSettings>
  </application>
</assembly>
"""


def screen(text):
    """The lines a terminal shows for `text`, each ended by "\\n"."""
    lines = [[]]
    column = 0
    position = 0
    for control in CONTROL.finditer(text):
        for character in text[position:control.start()]:
            line = lines[-1]
            line.extend(" " * (column + 1 - len(line)))
            line[column] = character
            column += 1
        position = control.end()
        if control.group() == "\r":
            column = 0
        elif control.group() == "\n":
            lines.append([])
            column = 0
        elif control.group(2) == "K":
            del lines[-1][column:]
        elif control.group(2) == "C":
            column += int(control.group(1) or 1)
    for character in text[position:]:
        lines[-1].append(character)
    return "".join("".join(line) + "\n" for line in lines)


def make_cp1252_locale(directory):
    """Makes CP1252_LOCALE in `directory`; returns what localedef said when
    it cannot."""
    try:
        done = subprocess.run(
            ["localedef", "-i", "en_US", "-f", "CP1252",
             str(directory / CP1252_LOCALE)],
            capture_output=True, text=True, check=False)
    except OSError as error:
        return str(error)
    # Status 1 is for warnings, with the locale made.
    if done.returncode > 1 or not (directory / CP1252_LOCALE).is_dir():
        return f"localedef gave status {done.returncode}: {done.stderr}"
    return None


def on_terminal(directory, args, locales=None, exe=None):
    """The terminal's text of a run of `exe` (EXE by default) in
    `directory`, as the lines it shows. With `locales`, a directory that
    holds CP1252_LOCALE, wine runs in that locale."""
    if locales is None:
        environment = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        encoding = "utf-8"
    else:
        environment = dict(os.environ, LOCPATH=str(locales),
                           LANG=CP1252_LOCALE, LC_ALL=CP1252_LOCALE)
        encoding = "cp1252"
    pid, terminal = pty.fork()
    if pid == 0:
        os.chdir(directory)
        os.execvpe(WINE, [WINE, exe or EXE, *args], environment)
    # Wine's console can keep the terminal open after the program has
    # ended: read until the program has ended and the terminal is quiet.
    shown = b""
    ended = False
    deadline = time.monotonic() + RUN_TIMEOUT
    while time.monotonic() < deadline:
        readable, _, _ = select.select([terminal], [], [], QUIET_SECONDS)
        if readable:
            try:
                data = os.read(terminal, 65536)
            except OSError:  # EIO once the terminal has no writer left
                data = b""
            if data:
                shown += data
                continue
        # Quiet, or no writer left: once more after the program ended.
        if ended:
            break
        ended = os.waitpid(pid, os.WNOHANG)[0] == pid
    if not ended:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    os.close(terminal)
    return screen(shown.decode(encoding))


class ConsoleTest(unittest.TestCase):

    def setUp(self):
        if shutil.which("wine") is None:
            if os.environ.get("CI"):
                self.fail("wine is not installed")
            self.skipTest("wine is not installed")
        temporary = tempfile.TemporaryDirectory(prefix="brevlix-console-")
        self.addCleanup(temporary.cleanup)
        self.directory = pathlib.Path(temporary.name)

    def test_titles_show_as_dos_showed_them(self):
        shutil.copy(pathlib.Path(EXAMPLES) / "DEUTSCH.NG", self.directory)
        (self.directory / "ODD.NG").write_bytes(
            guide(b"Esc\x1b[31m Bell\x07 \x9aber \xc4\xc4 \xe1"))
        shown = on_terminal(self.directory, ["DEUTSCH", "ODD"])
        self.assertIn("DEUTSCH.NG   -> \u00dcbersicht \u00fcber Funktionen "
                      "\u2500 Clipper\n", shown)
        self.assertIn("ODD.NG       -> Esc?[31m Bell? \u00dcber \u2500\u2500 "
                      "\u00df\n", shown)
        self.assertIn("2 NG database files found", shown)

    def test_names_show_as_the_system_gives_them(self):
        (self.directory / "Caf\u00e9.ng").write_bytes(guide(b"cafe"))
        # U+0081, a C1 control, is the byte 0x81 of code page 1252.
        (self.directory / "C1\u0081.ng").write_bytes(guide(b"control"))
        shown = on_terminal(self.directory, [])
        self.assertIn("Caf\u00e9.ng      -> cafe\n", shown)
        self.assertIn("C1?.ng       -> control\n", shown)

    def test_a_line_longer_than_a_piece_keeps_every_character(self):
        # The console is written 512 bytes of UTF-8 at a time: the longest
        # name of euro signs a host file system holds (three bytes each
        # here, one in code page 1252) and a title of 128 line characters
        # (three bytes each in UTF-8) make a line of 642 bytes, and byte
        # 512 falls inside a character of the title.
        name = "\u20ac" * 84 + ".ng"
        (self.directory / name).write_bytes(guide(b"\xc4" * 128))
        # The console breaks the line at its 80 columns.
        shown = on_terminal(self.directory, []).replace("\n", "")
        self.assertIn(f"{name} -> {chr(0x2500) * 128}1 NG database files found",
                      shown)

    def test_the_longest_name_and_title_fit_the_line(self):
        # A name of 255 bytes 0x80, the euro sign in code page 1252: the
        # longest name, 765 bytes in the UTF-8 that the line is put
        # together in, and a title of 128 line characters, 384 bytes.
        # Code page 1252 has no line character: wine shows its own for it.
        locales = self.directory / "locales"
        locales.mkdir()
        failure = make_cp1252_locale(locales)
        if failure:
            if os.environ.get("CI"):
                self.fail(f"no locale of code page 1252: {failure}")
            self.skipTest(f"no locale of code page 1252: {failure}")
        guides = self.directory / "guides"
        guides.mkdir()
        (guides / os.fsdecode(b"\x80" * 255)).write_bytes(guide(b"\xc4" * 128))
        shown = on_terminal(guides, ["*."], locales).replace("\n", "")
        self.assertRegex(shown, "\u20ac{255} -> ([^\u00c4])\\1{127}"
                         "1 NG database files found")

    def test_what_the_console_is_never_shown(self):
        # Code page 1252 leaves 0x81, 0x8D, 0x8F, 0x90 and 0x9D to the C1
        # controls of those numbers; their neighbours are letters.
        (self.directory / "A\u008d\u008f\u0090\u009d.ng").write_bytes(guide(b"c1"))
        (self.directory / "B\u0178\u0152.ng").write_bytes(guide(b"letters"))
        shown = on_terminal(self.directory, [])
        self.assertIn("A????.ng     -> c1\n", shown)
        self.assertIn("B\u0178\u0152.ng       -> letters\n", shown)

    def test_names_windows_cannot_hold_are_passed_over(self):
        # wine gives a host file's name as it is, ':' and all; opened, the
        # path would name a stream of the file A, or under wine that file.
        (self.directory / "A:B.ng").write_bytes(guide(b"colon"))
        (self.directory / "B.ng").write_bytes(guide(b"b"))
        shown = on_terminal(self.directory, [".\\*"])
        self.assertIn("B.ng         -> b\n", shown)
        self.assertNotIn("colon", shown)
        self.assertIn("1 NG database files found", shown)


    def test_a_character_past_the_basic_plane_is_one_character(self):
        # With UTF-8 for its ANSI code page, a name's character past U+FFFF
        # comes to the program as two UTF-16 surrogates: they are shown as
        # the one character, in one column, not as two broken halves.
        programs = self.directory / "program"
        programs.mkdir()
        exe = programs / "brevlix.exe"
        shutil.copy(EXE, exe)
        (programs / "brevlix.exe.manifest").write_bytes(UTF8_MANIFEST)
        guides = self.directory / "guides"
        guides.mkdir()
        # Mathematical bold A and B, U+1D400 and U+1D401.
        characters = "\U0001d400\U0001d401"
        (guides / (characters + ".ng")).write_bytes(guide(b"plane one"))
        shown = on_terminal(guides, [], exe=str(exe))
        if "??.ng" in shown:
            self.skipTest("this wine takes no ANSI code page from a manifest")
        # Wine 8's console passes each surrogate it is given to the terminal
        # as U+FFFD: the two characters take five columns with ".ng", so
        # seven spaces pad the name, where halves taken for characters
        # would leave five.
        self.assertRegex(shown, f"(?m)^({characters}|\ufffd{{4}})\\.ng {{7}} "
                                "-> plane one$")
        self.assertIn("1 NG database files found", shown)

if __name__ == "__main__":
    WINE, EXE, EXAMPLES = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1])
