"""dozimetar.exe under Wine with a COM1 that leads nowhere: the main screen
names the ports and how to choose one as cmd sets a variable, in one line
that fits the console's 80 columns, and --ports gives the cmd and PowerShell
forms.  With one USB serial adapter in the registry's serial-port list (of a
prefix of the test's own) and no DOZIMETAR_COM1, COM1 is that adapter.  The
environment names the program as for the other Wine tests."""
import os
import shutil
import subprocess
import tempfile
import unittest

import wine_harness
from wine_harness import sim_control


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
                              r"  PowerShell:  \$env:DOZIMETAR_COM1=\"\1\"\n"
                              r"setx DOZIMETAR_COM1 \1 keeps it for every later start, "
                              r"the Start menu's included\.\n$")
        self.assertIn("for one run with --port (dozimetar --port COM", out)
        self.assertNotIn("=PATH", out)


class LoneUsbAdapter(unittest.TestCase):
    """A prefix of its own, whose serial-port list (HKLM\\HARDWARE\\DEVICEMAP\\
    SERIALCOMM, which Windows' serial drivers fill) holds one FTDI adapter as
    COM7, and COM7 linked to the simulator: the other Wine tests' prefix
    keeps its empty list."""

    @classmethod
    def setUpClass(cls):
        wine_harness.skip_without_windows_build()
        cls.prefix = os.path.join(os.path.dirname(os.path.abspath(wine_harness.PREFIX)),
                                  "wine-lone-adapter")
        cls.addClassCleanup(wine_harness.stop_server, cls.prefix)
        subprocess.run([os.path.join(wine_harness.SCRIPTS, "wine-prefix"), cls.prefix],
                       check=True)
        cls.env = wine_harness.wine_environment()
        cls.env["WINEPREFIX"] = cls.prefix
        for name in ("DOZIMETAR_COM1", "DOZIMETAR_COM2"):
            cls.env.pop(name, None)
        # Wine enters each port of its own configuration as \\Device\\SerialN
        # (all of them leading nowhere here): the list is the test's own.
        subprocess.run(wine_harness.WINE + [
            "reg", "delete", "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM", "/va", "/f"],
            env=cls.env, check=True, capture_output=True, timeout=60)
        subprocess.run(wine_harness.WINE + [
            "reg", "add", "HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM", "/v", "\\Device\\VCP0",
            "/t", "REG_SZ", "/d", "COM7", "/f"], env=cls.env, check=True, capture_output=True,
            timeout=60)

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-wine-adapter-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.link = os.path.join(self.prefix, "dosdevices", "com7")

    def run_exe(self, *args):
        proc = subprocess.run(wine_harness.WINE + [wine_harness.EXE, *args], cwd=self.tmp,
                              env=dict(self.env, DOZIMETAR_SOUND="off", DOZIMETAR_GRAPHICS="none",
                                       DOZIMETAR_RX_TIMEOUT_MS="50"),
                              capture_output=True, timeout=120, stdin=subprocess.DEVNULL)
        return proc.returncode, proc.stdout.decode("utf-8").replace("\r\n", "\n")

    def test_com1_is_the_only_usb_adapter_and_a_read_out_reaches_it(self):
        code, out = self.run_exe("--ports")
        self.assertEqual(code, 0, out)
        self.assertIn("\nCOM7  USB serial adapter, driver \\Device\\VCP0\n    COM1 now\n", out)
        self.assertIn("\nCOM1: COM7 (the only USB serial port; no other port is COM1)\n", out)
        code, out = self.run_exe("--ports", "--port", "COM9")
        self.assertIn("\nCOM1: COM9 (--port)\n", out)

        sim = sim_control.start_sim("--records", "5", tmpdir=self.tmp, state=True)
        self.addCleanup(sim.stop)
        if os.path.lexists(self.link):
            os.unlink(self.link)
        os.symlink(sim.device, self.link)
        self.addCleanup(os.unlink, self.link)
        check = subprocess.run([os.path.join(wine_harness.SCRIPTS, "wine-prefix"), "--check",
                                self.prefix], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stderr)
        code, out = self.run_exe("--read-out")
        self.assertEqual(code, 0, out)
        self.assertRegex(out, r"datoteke: \w+\.KEX \w+\.TXT\n$")


if __name__ == "__main__":
    unittest.main()
