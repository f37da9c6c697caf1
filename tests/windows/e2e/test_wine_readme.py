"""The cmd lines of README.txt as a Windows desk types them.  The packages are
made and installed silently into a Wine prefix of the test's own; three
read-outs lie in the data folder; then every cmd block of the Windows guide
(docs/windows.md, of which README.txt is made) runs, in
the guide's order, as one batch file in one cmd window, as a clerk who reads
it from the top would type it: the file wildcards, the full C:\\ archive
path of the exporter and the station, -o CON and -o NUL.  Every line must
end with exit code 0; the program's main screen and the station waiting for
a dosimeter are left with ESC.  (Wine has no PowerShell: the guide's
PowerShell lines are the same commands and are not run here.)

The environment names the programs as for the other Wine tests."""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

import pexpect

import wine_harness
from test_wine_archive import second_dosimeter  # one of dosimeter 77, worn by Žužić Đurđa

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "..", "data"))
SOURCE = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
GUIDE = os.path.join(SOURCE, "docs", "windows.md")
MARK = "DZ-EXIT"
# What a line waits for before ESC ends it: the main screen, the station.
WAITING = ("SPACE: connect", "Stanica: cekam dozimetar")


def cmd_blocks(path):
    """The lines of the guide's ```bat blocks, in order."""
    lines, inside = [], False
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if line.startswith("```"):
                inside = line.strip() == "```bat"
                continue
            if inside and line.strip():
                lines.append(line)
    return lines


class ReadmeLines(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wine_harness.skip_without_windows_build()
        cls.tmp = tempfile.mkdtemp(prefix="dz-wine-readme-")
        build = os.path.dirname(wine_harness.EXE)
        cls.env = wine_harness.wine_environment()
        cls.prefix = os.path.join(os.path.dirname(os.path.abspath(wine_harness.PREFIX)),
                                  "wine-readme")
        cls.addClassCleanup(wine_harness.stop_server, cls.prefix)
        cls.env["WINEPREFIX"] = cls.prefix
        for name in list(cls.env):
            if name.startswith("DOZIMETAR_"):
                del cls.env[name]
        cls.env.update(DOZIMETAR_SOUND="off", DOZIMETAR_GRAPHICS="none",
                       DOZIMETAR_RX_TIMEOUT_MS="50", NO_COLOR="1")
        # The prefix first: a Wine program started before it would make one
        # whose ports lead to this machine's devices.
        subprocess.run([os.path.join(wine_harness.SCRIPTS, "wine-prefix"), cls.prefix],
                       check=True)
        version = subprocess.run(wine_harness.WINE + [wine_harness.EXE, "--version"],
                                 env=cls.env, capture_output=True, text=True,
                                 timeout=120).stdout.split()[-1]
        made = subprocess.run(["sh", os.path.join(SOURCE, "packaging", "windows",
                                                  "make_packages.sh"),
                               SOURCE, build, version, cls.tmp],
                              capture_output=True, text=True, timeout=300)
        if made.returncode != 0:
            raise AssertionError("the packages were not made: " + made.stderr)
        setup = os.path.join(cls.tmp, "dozimetar-%s-win64-setup.exe" % version)
        subprocess.run(wine_harness.WINE + [setup, "/S"], env=cls.env, check=True,
                       capture_output=True, timeout=300)
        cls.data = os.path.join(cls.prefix, "drive_c", "users", "Public", "Documents",
                                "dozimetar")
        for name in os.listdir(cls.data):
            path = os.path.join(cls.data, name)
            shutil.rmtree(path) if os.path.isdir(path) else os.unlink(path)
        shutil.copy(os.path.join(DATA, "golden", "2342004F.KEX"), cls.data)
        shutil.copy(os.path.join(DATA, "sessions", "readout_fw120_usv", "files",
                                 "2342004F.KEX"), os.path.join(cls.data, "2342004F.KEX.~1~"))
        with open(os.path.join(DATA, "golden", "2342004F.KEX"), "rb") as f:
            other = second_dosimeter(f.read())
        with open(os.path.join(cls.data, "0770001X.KEX"), "wb") as f:
            f.write(other)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def run_batch(self, lines):
        """Runs `lines` as one batch file in cmd, each followed by a line that
        shows its exit code; the screen's text."""
        batch = os.path.join(self.data, "readme-lines.bat")
        with open(batch, "w", encoding="utf-8", newline="\r\n") as f:
            for n, line in enumerate(lines):
                # cd and set leave the exit code as they found it.
                f.write("@cmd /c exit 0\n")
                f.write(line + "\n")
                f.write("@echo %s %d %%errorlevel%%\n" % (MARK, n))
        self.addCleanup(os.unlink, batch)
        child = pexpect.spawn(wine_harness.WINE[0],
                              [*wine_harness.WINE[1:], "cmd", "/c", "readme-lines.bat"],
                              cwd=self.data, env=self.env, timeout=120,
                              dimensions=(wine_harness.ROWS, wine_harness.COLUMNS))
        self.addCleanup(lambda: child.isalive() and child.terminate(force=True))
        screen = wine_harness.Screen()
        answered = {text: 0 for text in WAITING}
        deadline = time.monotonic() + 600
        while True:
            try:
                screen.feed(child.read_nonblocking(65536, timeout=0.2))
            except pexpect.TIMEOUT:
                pass
            except pexpect.EOF:
                break
            text = screen.text()
            for waiting in WAITING:
                if text.count(waiting) > answered[waiting]:
                    answered[waiting] = text.count(waiting)
                    time.sleep(0.5)
                    child.send("\x1b")
            if time.monotonic() > deadline:
                self.fail("the lines did not end; the screen:\n" + text)
        return screen.text()

    def test_the_cmd_lines_run_as_written(self):
        lines = cmd_blocks(GUIDE)
        joined = "\n".join(lines)
        for needed in ("*.KEX", "--archive C:\\Users\\Public\\Documents\\dozimetar\\dose.sqlite",
                       "--station --archive C:\\", "-o CON", "-o NUL"):
            self.assertIn(needed, joined)
        screen = self.run_batch(lines)
        codes = {int(n): int(code) for n, code in re.findall(r"%s (\d+) (-?\d+)" % MARK, screen)}
        self.assertEqual(sorted(codes), list(range(len(lines))), screen)
        for n, line in enumerate(lines):
            self.assertEqual(codes[n], 0, "%s\nended with %d; the screen:\n%s"
                             % (line, codes[n], screen))
        # The wildcards took every data file, the backup's pattern aside.
        with open(os.path.join(self.data, "today.csv"), encoding="utf-8") as f:
            csv = f.read()
        self.assertIn("0770001X.KEX", csv)
        self.assertIn("2342004F.KEX", csv)
        self.assertIn("Žužić Đurđa", csv)
        # -o CON wrote the names in their own letters on the console.
        self.assertIn("Žužić Đurđa", screen)
        for name in ("today.json", "dose.sqlite", "2026-11.csv", "doze-2026.html",
                     "doze-2026.csv"):
            self.assertTrue(os.path.isfile(os.path.join(self.data, name)), name)


if __name__ == "__main__":
    unittest.main()
