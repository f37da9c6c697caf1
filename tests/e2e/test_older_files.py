"""The dated file that a save would replace, on the real program: a file of
another measuring period (the same dosimeter after a dose reset), a file the
operator may not read, and saves that fail on a full disk.  Whatever is not
this dosimeter's file of this measuring period is kept under a numbered name,
and a failed save leaves no backup behind."""
import glob
import os
import shutil
import subprocess
import tempfile
import unittest

import harness
import sim_control
from harness import Dozimetar

MENU = "Q-Quit=>"
NOBODY = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")


def strace_works():
    if not shutil.which("strace"):
        return False
    probe = subprocess.run(["strace", "-o", "/dev/null", "true"], capture_output=True)
    return probe.returncode == 0


def nobody_can_run_the_programs():
    """Root, setpriv, and build folders that another user may enter."""
    if os.geteuid() != 0 or not shutil.which("setpriv"):
        return False
    for binary in (shutil.which(harness.BIN) or harness.BIN, sim_control.sim_binary()):
        probe = subprocess.run([*NOBODY, "test", "-x", binary], capture_output=True)
        if probe.returncode != 0:
            return False
    return True


class OlderDatedFiles(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-older-")
        self.work = os.path.join(self.tmp, "work")
        os.mkdir(self.work)
        self.sim = None
        self.dz = None

    def tearDown(self):
        if self.dz:
            self.dz.close()
        if self.sim:
            self.sim.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start_sim(self, *args, binary=None):
        self.sim = sim_control.start_sim("--record-interval", "0", "--rate", "0", *args,
                                         tmpdir=self.tmp, binary=binary)

    def connect(self, **kwargs):
        if not self.dz:
            self.dz = Dozimetar(com1=self.sim.device, cwd=self.work, **kwargs)
        self.dz.main_screen()
        self.dz.send(" ")
        self.dz.expect_exact(MENU)

    def key(self, k, until=MENU):
        self.dz.send(k)
        self.dz.expect_exact(until)
        return self.dz.before()

    def download(self):
        self.assertIn("transfer ok", self.key("L"))

    def kex_files(self):
        return sorted(os.path.basename(p) for p in glob.glob(os.path.join(self.work, "*.KEX*")))

    def read(self, name):
        with open(os.path.join(self.work, name), "rb") as f:
            return f.read()

    @harness.reads_the_clock
    def test_the_mornings_file_survives_a_reset_and_a_second_read_out(self):
        self.start_sim("--records", "200", "--dosimeter", "1234")
        self.connect()
        self.download()
        self.key("H")
        [name] = self.kex_files()
        morning = self.read(name)
        self.assertIn(b"200 zapisa u memoriji", morning)
        self.key("Z", "  Reset at ")  # the dose reset starts a new measuring period
        self.connect()
        self.download()
        screen = self.key("H")
        self.assertEqual(self.kex_files(), [name, name + ".~1~"])
        self.assertEqual(self.read(name + ".~1~"), morning)
        self.assertNotEqual(self.read(name), morning)
        self.assertIn("  Prijasnja datoteka %s dozimetra 1234 sa startnim vremenom " % name,
                      screen)
        self.assertIn(" sacuvana je kao %s.~1~\r\n" % name, screen)
        # The same period again replaces its own file.
        self.key("H")
        self.assertEqual(self.kex_files(), [name, name + ".~1~"])

    @unittest.skipUnless(strace_works(), "needs strace and ptrace")
    def test_saves_that_fail_on_a_full_disk_leave_no_backups(self):
        self.start_sim("--records", "40", "--dosimeter", "1234")
        self.connect()
        self.download()
        self.key("H")
        [name] = self.kex_files()
        self.dz.send("Q")
        self.dz.main_screen()
        self.assertEqual(self.dz.quit(), 0)
        self.dz.close()
        # The file of another dosimeter whose number ends alike stands there.
        other = self.read(name).replace(b"Dozimetar broj: 1234", b"Dozimetar broj: 9234")
        with open(os.path.join(self.work, name), "wb") as f:
            f.write(other)
        real = harness.BIN
        harness.BIN = shutil.which("strace")
        try:
            # Every sync fails as on a full disk.
            self.dz = Dozimetar(["-f", "-o", os.path.join(self.tmp, "strace.log"),
                                 "-e", "inject=fsync,fdatasync:error=ENOSPC", real],
                                com1=self.sim.device, cwd=self.work,
                                env={"ASAN_OPTIONS": "detect_leaks=0"})
        finally:
            harness.BIN = real
        self.connect()
        self.download()
        for _ in range(3):
            screen = self.key("H")
            self.assertIn("No space left on device", screen)
            self.assertIn("Prijasnja datoteka tog imena ostaje nepromijenjena", screen)
            self.assertNotIn("sacuvana je kao", screen)
            self.assertEqual(self.kex_files(), [name])
            self.assertEqual(self.read(name), other)

    @unittest.skipUnless(nobody_can_run_the_programs(),
                         "needs root, setpriv and build folders other users may enter")
    def test_a_file_the_operator_may_not_read_is_kept_not_replaced(self):
        # A shared folder; the older file belongs to another user, mode 0600.
        os.chmod(self.tmp, 0o777)
        os.chmod(self.work, 0o777)
        wrapper = os.path.join(self.tmp, "sim-as-nobody")
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\nexec %s %s "$@"\n' % (" ".join(NOBODY), sim_control.sim_binary()))
        os.chmod(wrapper, 0o755)
        self.start_sim("--records", "40", "--dosimeter", "2234", binary=wrapper)
        self.connect(run_by=NOBODY)
        self.download()
        self.key("H")
        [name] = self.kex_files()
        # Dosimeter 1234's file of today, as the other user saved it.
        secret = self.read(name).replace(b"Dozimetar broj: 2234", b"Dozimetar broj: 1234")
        os.unlink(os.path.join(self.work, name))
        with open(os.path.join(self.work, name), "wb") as f:
            f.write(secret)
        os.chmod(os.path.join(self.work, name), 0o600)  # root's, unreadable for the operator
        screen = self.key("H")
        self.assertEqual(self.kex_files(), [name, name + ".~1~"])
        self.assertEqual(self.read(name + ".~1~"), secret)
        self.assertIn(b"Dozimetar broj: 2234", self.read(name))
        self.assertIn("  Prijasnja datoteka %s (ne moze se procitati: Permission denied) "
                      "sacuvana je kao %s.~1~\r\n" % (name, name), screen)


if __name__ == "__main__":
    unittest.main()
