"""What "saved" means on the real program, seen with strace: the data file is
synced, renamed, and its directory synced after the rename; SIGTERM while the
save is held up in fsync leaves no temporary file and the older file as it was,
and the terminal is given back."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import harness
import sim_control
from harness import Dozimetar

MENU = "Q-Quit=>"


def strace_works():
    if not shutil.which("strace"):
        return False
    probe = subprocess.run(["strace", "-o", "/dev/null", "true"], capture_output=True)
    return probe.returncode == 0  # ptrace may be forbidden in a container


@unittest.skipUnless(strace_works(), "needs strace and ptrace")
class DurableSaves(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-durable-")
        self.work = os.path.join(self.tmp, "work")
        os.mkdir(self.work)
        self.sim = sim_control.start_sim("--records", "40", "--dosimeter", "1234",
                                         "--record-interval", "0", tmpdir=self.tmp)
        self.trace = os.path.join(self.tmp, "strace.log")
        self.dz = None

    def tearDown(self):
        if self.dz:
            self.dz.close()
        self.sim.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start_traced(self, *strace_args):
        """dozimetar under strace, connected, the records downloaded."""
        real = harness.BIN
        harness.BIN = shutil.which("strace")
        try:
            # LeakSanitizer cannot run under ptrace; the sanitizer build's
            # other checks still do.
            self.dz = Dozimetar(["-f", "-o", self.trace, *strace_args, real],
                                com1=self.sim.device, cwd=self.work,
                                env={"ASAN_OPTIONS": "detect_leaks=0"})
        finally:
            harness.BIN = real
        self.dz.main_screen()
        self.dz.send(" ")
        self.dz.expect_exact(MENU)
        self.dz.send("L")
        self.dz.expect_exact("transfer ok")
        self.dz.expect_exact(MENU)

    def wait_for_the_temporary_file(self):
        """The save has begun: its temporary file stands beside the target."""
        deadline = time.monotonic() + 10
        while not any(n.endswith(".tmp") for n in os.listdir(self.work)):
            self.assertLess(time.monotonic(), deadline, "no temporary file appeared")
            time.sleep(0.02)

    def program_pid(self):
        """The traced program: strace's only child."""
        strace = self.dz.child.pid
        with open("/proc/%d/task/%d/children" % (strace, strace)) as f:
            return int(f.read().split()[0])

    def test_the_rename_is_made_durable_by_a_sync_of_the_directory(self):
        self.start_traced("-e", "trace=openat,fsync,rename,renameat,renameat2")
        self.dz.send("H")
        self.dz.expect(r"SAVING: (\w+\.KEX)\r\n")
        name = self.dz.child.match.group(1)
        self.dz.expect_exact(MENU)
        self.dz.send("Q")
        self.dz.main_screen()
        self.assertEqual(self.dz.quit(), 0)
        with open(self.trace) as f:
            calls = f.read()
        directory = re.search(r'openat\(AT_FDCWD, "\.", [^)]*O_DIRECTORY[^)]*\) = (\d+)', calls)
        self.assertIsNotNone(directory, calls)
        temp = re.search(r'openat\(AT_FDCWD, "(\.%s\.\w+\.tmp)", [^)]*O_EXCL[^)]*\) = (\d+)'
                         % re.escape(name), calls)
        self.assertIsNotNone(temp, calls)
        order = [r"fsync\(%s\)\s+= 0" % temp.group(2),
                 r'rename\("%s", "%s"\)\s+= 0' % (re.escape(temp.group(1)), re.escape(name)),
                 r"fsync\(%s\)\s+= 0" % directory.group(1)]
        at = 0
        for step in order:
            found = re.compile(step).search(calls, at)
            self.assertIsNotNone(found, "%s after offset %d in\n%s" % (step, at, calls))
            at = found.end()
        self.assertEqual(sorted(os.listdir(self.work)), [name])

    def save_with_slow_fsyncs(self):
        """Every fsync of the program takes 2 s, as on a disk that does not
        answer; the first H saves the data file.  Its name."""
        self.start_traced("-e", "trace=fsync", "-e", "inject=fsync:delay_enter=2s")
        self.dz.send("H")
        self.dz.expect(r"SAVING: (\w+\.KEX)\r\n")
        name = self.dz.child.match.group(1)
        self.dz.expect_exact(MENU, timeout=20)
        return name

    def sigterm_during_the_next_save(self, name, older):
        """H again, the same file, held up in its fsync, and SIGTERM: the
        folder holds `name` alone, with the bytes `older`."""
        self.dz.send("H")
        self.wait_for_the_temporary_file()
        time.sleep(0.3)  # into the fsync
        os.kill(self.program_pid(), signal.SIGTERM)
        self.dz.child.expect_exact("\x1b[0m")  # the terminal given back on the way out
        self.dz.wait_exit(timeout=15)
        self.assertEqual(os.listdir(self.work), [name])
        with open(os.path.join(self.work, name), "rb") as f:
            self.assertEqual(f.read(), older)

    def test_sigterm_during_a_slow_save_leaves_no_temporary_file(self):
        name = self.save_with_slow_fsyncs()
        with open(os.path.join(self.work, name), "rb") as f:
            older = f.read()
        os.chmod(os.path.join(self.work, name), 0o600)
        self.sigterm_during_the_next_save(name, older)
        self.assertEqual(os.stat(os.path.join(self.work, name)).st_mode & 0o777, 0o600)

    def test_sigterm_during_a_save_that_keeps_an_older_file_aside_leaves_it_alone(self):
        # 2234's file of the same day stands under the name: the save would
        # keep it as NAME.~1~.  SIGTERM while the save is held up in its
        # fsync leaves exactly that file, under its own name, and no backup.
        name = self.save_with_slow_fsyncs()
        older = b"\r\n  Dozimetar broj: 2234\r\n  Korisnik: Kovac Ana\r\n"
        with open(os.path.join(self.work, name), "wb") as f:
            f.write(older)
        self.sigterm_during_the_next_save(name, older)

if __name__ == "__main__":
    unittest.main()
