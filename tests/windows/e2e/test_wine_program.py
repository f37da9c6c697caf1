"""dozimetar.exe under Wine against dozimetar-sim, as an operator on a Windows
desk runs it: the main screen, connect, the download with "  transfer ok",
the report to IZLAZ.TXT and the data file, byte for byte as the Linux program
writes them from the same instrument; a key that ends a wait on an
instrument gone silent; the diagram as a PNG file; ESC and exit code 0."""
import os
import re
import shutil
import sys
import tempfile
import time
import unittest

import wine_harness
from wine_harness import ESC, WineRig

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
import sim_control  # noqa: E402
from harness import DATE_TIME, Dozimetar, assert_near_the_clock, reads_the_clock, shown_time  # noqa: E402
from test_graphics import read_palette_png  # noqa: E402

PROMPT = "SPACE: connect   ESC: quit   TAB: change COM port"
MENU = "?-Info  !-Novo ime  V-Mjerni podaci  T-Podesi vrijeme  Q-Quit=>"
STILL = ["--rate", "0", "--record-interval", "0", "--special-every", "0"]
# The one line of the files that holds the PC's clock at the read-out.
READ_OUT_TIME = re.compile(rb"(  Vrijeme ocitavanja: )" + DATE_TIME.encode())


def without_read_out_time(data):
    masked, count = READ_OUT_TIME.subn(rb"\1<time>", data)
    assert count == 1, "no read-out time in %r" % data[:200]
    return masked


class WindowsProgram(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wine_harness.skip_without_windows_build()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-wine-test-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def state(self, name, *args):
        path = os.path.join(self.tmp, name)
        sim_control.make_state(path, "--firmware", "126", "--dosimeter", "1234", "--user",
                               "Ivana Horvat", "--start", "2011-08-07T09:05:03", *args)
        return path

    def read_out_on_windows(self, state):
        """Connect, download, report to IZLAZ.TXT, data file, Q and ESC on
        Windows; returns (screen, {file name: bytes})."""
        with WineRig(sim_args=STILL, state=state) as rig:
            dz = rig.dz
            screen = dz.expect(PROMPT)
            self.assertIn("Dozimetrijski program TORVA V3        07.08.2011.", screen)
            today = re.search(r"Danas je " + DATE_TIME + r"      Koristi se COM1", screen)
            self.assertTrue(today, screen)
            assert_near_the_clock(self, shown_time(today.groups()))
            dz.send(" ")
            screen = dz.expect(MENU)
            self.assertIn("connected 97", screen)
            self.assertIn("  Dozimetar broj: 1234", screen)
            self.assertIn("  40 zapisa u memoriji  Brojac: 40", screen)
            dz.send("L")
            dz.expect("UKUPNO: 40")
            screen = dz.expect(MENU)
            self.assertRegex(screen, r"\n  transfer ok\n")
            dz.send("I")
            dz.expect('4: "IZLAZ.TXT"')
            dz.send("4")
            dz.expect(MENU)
            dz.send("H")
            screen = dz.expect(MENU)
            kex = re.findall(r"  SAVING: (\w+\.KEX)", screen)
            self.assertEqual(len(kex), 1, screen)
            dz.send("Q")
            dz.expect("disconnected")
            dz.expect(PROMPT)
            dz.send(ESC)
            self.assertEqual(dz.wait_exit(), 0)
            return dz.screen.text(), self.files(rig.work)

    def read_out_on_linux(self, state):
        sim = sim_control.start_sim(*STILL, "--state", state, tmpdir=self.tmp, log=False)
        self.addCleanup(sim.stop)
        work = os.path.join(self.tmp, "linux")
        os.mkdir(work)
        dz = Dozimetar(com1=sim.device, cwd=work)
        self.addCleanup(dz.close)
        dz.main_screen()
        for key, until in ((" ", MENU), ("L", "  transfer ok"), ("I", "5: "), ("4", MENU),
                           ("H", MENU), ("Q", PROMPT)):
            dz.send(key)
            dz.expect_exact(until)
        self.assertEqual(dz.quit(), 0)
        return self.files(work)

    @staticmethod
    def files(folder):
        found = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name), "rb") as f:
                found[name] = f.read()
        return found

    @reads_the_clock
    def test_read_out_writes_the_files_the_linux_program_writes(self):
        windows_state = self.state("windows.json", "--records", "40")
        linux_state = os.path.join(self.tmp, "linux.json")
        shutil.copy(windows_state, linux_state)
        _, windows = self.read_out_on_windows(windows_state)
        linux = self.read_out_on_linux(linux_state)
        self.assertEqual(sorted(windows), sorted(linux))
        self.assertIn("IZLAZ.TXT", windows)
        self.assertEqual(len(windows), 2, sorted(windows))
        for name in windows:
            with self.subTest(name=name):
                self.assertIn(b"\r\n", windows[name])
                self.assertEqual(without_read_out_time(windows[name]),
                                 without_read_out_time(linux[name]))

    def test_key_ends_a_download_the_instrument_stopped_in(self):
        state = self.state("stall.json", "--records", "4064")
        with WineRig(sim_args=[*STILL, "--stall-after", "9000"], state=state) as rig:
            dz = rig.dz
            dz.expect(PROMPT)
            dz.send(" ")
            dz.expect(MENU)
            dz.send("L")
            dz.expect("UKUPNO: 4064")
            time.sleep(2)  # the records before the stall have come; then the line is silent
            pressed = time.monotonic()
            dz.send("?")
            screen = dz.expect("transfer aborted")
            self.assertLess(time.monotonic() - pressed, 2.0)
            kept = re.findall(r"\n  (\d+)\ntransfer aborted", screen)
            self.assertTrue(kept and 0 < int(kept[-1]) < 4064, screen[-2000:])
            # The key was the menu's: the summary and the menu come again.
            dz.expect(MENU)
            dz.send("Q")
            dz.expect(PROMPT)
            dz.send(ESC)
            self.assertEqual(dz.wait_exit(), 0)

    def test_diagram_is_saved_as_a_png_file(self):
        state = self.state("diagram.json", "--records", "300")
        with WineRig(sim_args=STILL, state=state) as rig:
            dz = rig.dz
            dz.expect(PROMPT)
            dz.send(" ")
            dz.expect(MENU)
            dz.send("L")
            dz.expect("  transfer ok")
            dz.expect(MENU)
            dz.send("D")
            screen = dz.expect("Press any key")
            names = re.findall(r"  SAVING: (\w+\.PNG)", screen)
            self.assertEqual(len(names), 1, screen)
            self.assertNotIn("Greska", screen)
            width, height, rows = read_palette_png(dz.path(names[0]))
            self.assertEqual((width, height), (640, 480))
            self.assertGreater(sum(row.count(14) for row in rows[16:]), 100,
                               "the totals of 300 records in yellow")
            dz.send("Q")  # closes the diagram and the menu
            dz.expect(PROMPT)
            dz.send(ESC)
            self.assertEqual(dz.wait_exit(), 0)


class PortCheck(unittest.TestCase):
    """The check before every start refuses a COM1 or COM2 that would reach
    anything but the simulator.  Only links are made here; nothing is opened."""

    def test_refuses_ports_that_lead_elsewhere(self):
        tmp = tempfile.mkdtemp(prefix="dz-wine-ports-")
        self.addCleanup(shutil.rmtree, tmp, True)
        os.mkdir(os.path.join(tmp, "dosdevices"))
        saved = wine_harness.PREFIX
        self.addCleanup(setattr, wine_harness, "PREFIX", saved)
        wine_harness.PREFIX = tmp
        master, slave = os.openpty()
        self.addCleanup(os.close, master)
        self.addCleanup(os.close, slave)
        pty = os.ttyname(slave)
        cases = [
            ("COM1 to the serial port of this machine", {"com1": "/dev/ttyS0"}),
            ("COM1 to another pseudo-terminal", {"com1": "/dev/ptmx"}),
            ("COM2 anywhere", {"com1": pty, "com2": pty}),
            ("COM1 missing", {}),
        ]
        for name, links in cases:
            with self.subTest(name):
                for link in ("com1", "com2"):
                    path = os.path.join(tmp, "dosdevices", link)
                    if os.path.lexists(path):
                        os.unlink(path)
                    if link in links:
                        os.symlink(links[link], path)
                with self.assertRaises(wine_harness.PortMappingError):
                    wine_harness.check_ports({"COM1": pty, "COM2": None})
        os.symlink(pty, os.path.join(tmp, "dosdevices", "com1"))
        wine_harness.check_ports({"COM1": pty, "COM2": None})  # the rig's own mapping


if __name__ == "__main__":
    unittest.main()
