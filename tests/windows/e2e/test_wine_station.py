"""dozimetar.exe --read-out under Wine against dozimetar-sim: the summary line,
exit code 0 and the two files, byte for byte those of the Linux program's
--read-out of the same instrument; exit code 3 when no instrument answers;
and --station: a read-out, its result line and log line, ESC."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import wine_harness
from wine_harness import WineRig

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
import sim_control  # noqa: E402
from harness import BIN, DATE_TIME, assert_near_the_clock, reads_the_clock, shown_time  # noqa: E402

STILL = ["--rate", "0", "--record-interval", "0", "--special-every", "0"]
READ_OUT_TIME = re.compile(rb"(  Vrijeme ocitavanja: )" + DATE_TIME.encode())
SUMMARY = re.compile(r"Dozimetar broj: 1234  Korisnik: Ivana Horvat  zapisa: 300  ukupna doza: "
                     r"[\d.]+ uSv  datoteke: (\w+\.KEX) (\w+\.TXT)")


def files(folder):
    found = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as f:
            found[name] = READ_OUT_TIME.sub(rb"\1<time>", f.read())
    return found


class WindowsReadOut(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wine_harness.skip_without_windows_build()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-wine-readout-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    @reads_the_clock
    def test_read_out_saves_the_files_the_linux_program_saves(self):
        state = os.path.join(self.tmp, "windows.json")
        sim_control.make_state(state, "--firmware", "126", "--dosimeter", "1234", "--user",
                               "Ivana Horvat", "--records", "300", *STILL)
        linux_state = os.path.join(self.tmp, "linux.json")
        shutil.copy(state, linux_state)
        with WineRig(sim_args=STILL, state=state, dz_args=["--read-out"]) as rig:
            screen = rig.dz.expect("datoteke:", timeout=60)
            self.assertEqual(rig.dz.wait_exit(), 0)
            screen = rig.dz.screen.text()
            self.assertIn("UKUPNO: 300", screen)
            match = SUMMARY.search(screen)
            self.assertIsNotNone(match, screen)
            windows = files(rig.work)
        self.assertEqual(sorted(windows), sorted(match.groups()))

        sim = sim_control.start_sim(*STILL, "--state", linux_state, tmpdir=self.tmp, log=False)
        self.addCleanup(sim.stop)
        work = os.path.join(self.tmp, "linux")
        os.mkdir(work)
        env = dict(os.environ, DOZIMETAR_COM1=sim.device, DOZIMETAR_SOUND="off",
                   DOZIMETAR_RX_TIMEOUT_MS="50")
        done = subprocess.run([BIN, "--read-out"], cwd=work, env=env, capture_output=True,
                              stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertEqual(windows, files(work))

    def test_no_instrument_gives_exit_code_3(self):
        state = os.path.join(self.tmp, "silent.json")
        sim_control.make_state(state, "--records", "10", *STILL)
        with WineRig(sim_args=[*STILL, "--silent"], state=state, dz_args=["--read-out"]) as rig:
            rig.dz.expect("GRESKA: no connection", timeout=30)
            self.assertEqual(rig.dz.wait_exit(), 3)
            self.assertEqual(os.listdir(rig.work), [])

    @reads_the_clock
    def test_station_reads_an_instrument_logs_it_and_ends_at_esc(self):
        state = os.path.join(self.tmp, "station.json")
        sim_control.make_state(state, "--firmware", "126", "--dosimeter", "1234", "--user",
                               "Ivana Horvat", "--records", "300", *STILL)
        # The archive by its full Windows path, in a folder of C:'s public documents.
        folder = "st-%d" % os.getpid()
        linux_folder = os.path.join(wine_harness.PREFIX, "drive_c", "users", "Public",
                                    "Documents", "dozimetar", folder)
        os.makedirs(linux_folder, exist_ok=True)
        self.addCleanup(shutil.rmtree, linux_folder, True)
        archive = "C:\\users\\Public\\Documents\\dozimetar\\%s\\register.sqlite" % folder
        with WineRig(sim_args=STILL, state=state, dz_args=["--station", "--archive", archive]) as rig:
            rig.dz.expect("Stanica: cekam dozimetar na COM1", timeout=60)
            screen = rig.dz.expect("datoteke:", timeout=60)
            line = [l for l in screen.splitlines() if "datoteke:" in l and "Stanica" not in l]
            self.assertRegex(line[-1], r"^\d\d:\d\d:\d\d  Dozimetar broj: 1234  Korisnik: "
                                       r"Ivana Horvat  zapisa: 300  ")
            self.assertTrue(os.path.isfile(os.path.join(linux_folder, "register.sqlite")))
            rig.dz.send(wine_harness.ESC)
            self.assertEqual(rig.dz.wait_exit(), 0)
            self.assertIn("Stanica: kraj", rig.dz.screen.text())
            saved = files(rig.work)
            self.assertEqual(len([n for n in saved if n.endswith((".KEX", ".TXT"))]), 2)
            log = saved["STANICA.LOG"].decode().split("\r\n")
            self.assertEqual(len(log), 2, log)
            # The simulated history's month may reach the investigation level
            # (all of it falls in one month at some dates): the alert follows.
            self.assertRegex(log[0], r"^" + DATE_TIME + "  Dozimetar broj: 1234  .*  arhivirano"
                                     r"(  ISTRAŽNA RAZINA: .*)?$")
            assert_near_the_clock(self, shown_time(re.match(DATE_TIME, log[0]).groups()), slack=300)


if __name__ == "__main__":
    unittest.main()
