"""dozimetar.exe under Wine with a COM1 that leads nowhere: the main screen
names the ports and how to choose one as cmd sets a variable, in one line
that fits the console's 80 columns, and --ports gives the cmd and PowerShell
forms.  The environment names the program as for the other Wine tests."""
import shutil
import subprocess
import tempfile
import unittest

import wine_harness


class PortHints(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wine_harness.skip_without_windows_build()
        wine_harness.prepare_prefix()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-wine-ports-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_the_main_screen_says_how_to_choose_a_port_within_80_columns(self):
        wine_harness.check_ports({"COM1": None, "COM2": None})
        dz = wine_harness.WineDozimetar(self.tmp)
        try:
            # The main screen names the port it could not open, and the way out.
            screen = dz.expect("  ports: ")
            dz.expect("SPACE: connect")
            line = [l for l in screen.splitlines() if l.startswith("  ports: ")][-1]
            self.assertLess(len(line), 80, line)
            self.assertRegex(line, r" - set DOZIMETAR_COM1=COM\d+ \(cmd\), or TAB for COM2$")
            self.assertNotIn("PATH", line)
            dz.send("\x1b")
            self.assertEqual(dz.wait_exit(), 0)
        finally:
            dz.close()

    def test_ports_gives_the_cmd_and_powershell_forms(self):
        proc = subprocess.run(["wine", wine_harness.EXE, "--ports"], cwd=self.tmp,
                              env=wine_harness.wine_environment(), capture_output=True,
                              timeout=60)
        out = proc.stdout.decode("utf-8").replace("\r\n", "\n")
        self.assertEqual(proc.returncode, 0, out)
        self.assertRegex(out, r"\n  cmd:         set DOZIMETAR_COM1=(COM\d+)\n"
                              r"  PowerShell:  \$env:DOZIMETAR_COM1=\"\1\"\n$")
        self.assertNotIn("=PATH", out)


if __name__ == "__main__":
    unittest.main()
