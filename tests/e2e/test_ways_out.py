"""Every way out leaves the terminal as it was: the end with code 1 after a
graphics screen that cannot open, and a signal (SIGTERM, SIGHUP, SIGINT, and
Ctrl-C typed) that comes while the program waits for an instrument that says
nothing.  A shell in the pseudo-terminal notes `stty -g` before and after the
program and its exit status.  Ctrl-Z gives the shell its terminal back as it
was, and fg gives the program its own mode again."""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import pexpect

import sim_control
from harness import BIN, CTRL_K, PROMPT

SERVICE_PROMPT = "B-Readjust,+-Safemode,X-InstrReset,Z-DozReset,C-Connect,Q-Quit,ESC-Escape=>"
# The shell ignores SIGINT itself (so that a Ctrl-C ends only the program and
# the shell goes on to note the settings); the program sets its own handler.
SCRIPT = "trap '' INT; stty -g > before; \"$0\"; echo $? > status; stty -g > after"


class WaysOut(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-ways-out-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def shell(self, com1, graphics="png"):
        env = dict(os.environ, NO_COLOR="1", DOZIMETAR_COM1=com1, DOZIMETAR_RX_TIMEOUT_MS="50",
                   DOZIMETAR_GRAPHICS=graphics, DOZIMETAR_SOUND="off", TERM="xterm")
        sh = pexpect.spawn("/bin/sh", ["-c", SCRIPT, BIN], cwd=self.tmp, env=env,
                           encoding="latin-1", timeout=15)
        self.addCleanup(sh.close, True)
        sh.expect_exact(PROMPT)
        return sh

    def program_pid(self, sh):
        pids = subprocess.run(["pgrep", "-P", str(sh.pid)], capture_output=True,
                              text=True).stdout.split()
        self.assertEqual(len(pids), 1, pids)
        return int(pids[0])

    def settings_and_status(self, sh):
        sh.expect(pexpect.EOF)
        sh.close()
        values = []
        for name in ("before", "after", "status"):
            with open(os.path.join(self.tmp, name)) as f:
                values.append(f.read().strip())
        return values

    def test_exit_code_1_after_a_graphics_screen_that_cannot_open(self):
        sh = self.shell(os.path.join(self.tmp, "no-such-COM1"), graphics="none")
        sh.send(CTRL_K + "w")
        sh.expect_exact(SERVICE_PROMPT)
        sh.send("j")
        sh.expect_exact(" not supported\r\n")
        before, after, status = self.settings_and_status(sh)
        self.assertTrue(before)
        self.assertEqual(after, before)
        self.assertEqual(status, "1")

    def test_a_signal_during_a_wait_for_the_instrument(self):
        ways = (("SIGTERM", signal.SIGTERM), ("SIGHUP", signal.SIGHUP),
                ("SIGINT", signal.SIGINT), ("Ctrl-C", "\x03"))
        for name, how in ways:
            with self.subTest(name):
                sim = sim_control.start_sim("--silent", tmpdir=self.tmp, state=False, log=False)
                self.addCleanup(sim.stop)
                sh = self.shell(sim.device)
                sh.send(CTRL_K + "w")
                sh.expect_exact(SERVICE_PROMPT)
                sh.send("l")  # the download waits for the count
                sh.expect_exact("L\r\n")
                time.sleep(0.3)
                pid = self.program_pid(sh)
                if isinstance(how, str):
                    sh.send(how)
                else:
                    os.kill(pid, how)
                before, after, status = self.settings_and_status(sh)
                self.assertTrue(before)
                self.assertEqual(after, before)
                # The shell's status for a program ended by a signal: 128 + its number.
                expected = signal.SIGINT if isinstance(how, str) else how
                self.assertEqual(status, str(128 + expected))
                sim.stop()

    def test_ctrl_z_and_fg(self):
        env = dict(os.environ, NO_COLOR="1", DOZIMETAR_COM1=os.path.join(self.tmp, "no-COM1"),
                   DOZIMETAR_RX_TIMEOUT_MS="50", DOZIMETAR_GRAPHICS="png", DOZIMETAR_SOUND="off",
                   TERM="dumb", PS1="shell> ")
        sh = pexpect.spawn("/bin/bash", ["--norc", "--noprofile", "-i"], cwd=self.tmp, env=env,
                           encoding="latin-1", timeout=15)
        self.addCleanup(sh.close, True)

        def settings():
            sh.sendline("stty -g")
            sh.expect(r"\r\n([0-9a-f:]{20,})\r\n")
            found = sh.match.group(1)
            sh.expect_exact("shell> ")
            return found

        sh.expect_exact("shell> ")
        before = settings()
        sh.sendline(BIN)
        sh.expect_exact(PROMPT)
        sh.send("\x1a")
        sh.expect_exact("Stopped")
        sh.expect_exact("shell> ")
        self.assertEqual(settings(), before, "the shell has its terminal as it gave it")
        sh.sendline("fg")
        sh.expect_exact(BIN)
        time.sleep(0.3)
        # A key without Enter: the program reads raw keys again.
        sh.send("\t")
        sh.expect_exact("Koristi se COM2", timeout=3)
        sh.expect_exact(PROMPT)
        sh.send("\x1b")
        sh.expect_exact("shell> ")
        self.assertEqual(settings(), before)
        sh.sendline("exit")
        sh.expect(pexpect.EOF)


if __name__ == "__main__":
    unittest.main()
