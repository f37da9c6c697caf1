"""The main screen as an operator sees it, without an instrument."""
import os
import re
import signal
import subprocess
import unittest

import pexpect

from harness import (BIN, CTRL_K, DATE_TIME, ESC, PROMPT, TAB, TITLE, Dozimetar,
                     assert_near_the_clock, reads_the_clock, shown_time)

DATE_LINE = re.compile(r"Danas je " + DATE_TIME + r"      Koristi se COM([12])\r\n")


class MainScreen(unittest.TestCase):
    def setUp(self):
        self.dz = None

    def tearDown(self):
        if self.dz:
            self.dz.close()

    def start(self, *args, **kw):
        self.dz = Dozimetar(args, **kw)
        return self.dz

    @reads_the_clock
    def test_start_screen_shows_title_date_port_and_prompt(self):
        dz = self.start("/?")
        dz.expect_exact("/2 za COM2, /640 /800 /1280 hor. rezolucija\r\n")
        dz.expect_exact("\r\n" + TITLE + "\r\n")
        dz.expect(DATE_LINE)
        *when, com = dz.child.match.groups()
        assert_near_the_clock(self, shown_time(when))
        self.assertEqual(com, "1")
        dz.expect_exact(PROMPT + "\r\n")
        self.assertEqual(dz.quit(), 0)

    def test_tab_switches_ports_and_other_keys_redraw(self):
        dz = self.start("/2")
        dz.expect(DATE_LINE)
        self.assertEqual(dz.child.match.group(7), "2")
        dz.main_screen()
        for key, port in ((TAB, "1"), ("x", "1"), (TAB, "2"), (CTRL_K + "x", "2"), (CTRL_K + TAB, "1")):
            dz.send(key)
            dz.expect(DATE_LINE)
            self.assertEqual(dz.child.match.group(7), port, repr(key))
            dz.main_screen()
        self.assertEqual(dz.quit(), 0)

    def test_port_that_cannot_be_opened_is_named_with_the_reason(self):
        dz = self.start()
        dz.expect(r"COM1 \(.*no-such-COM1\): No such file or directory")
        dz.main_screen()
        self.assertEqual(dz.quit(), 0)

    def test_ctrl_k_then_esc_ends_with_code_0(self):
        dz = self.start()
        dz.main_screen()
        dz.send(CTRL_K)
        dz.send(ESC)
        self.assertEqual(dz.wait_exit(), 0)

    def test_terminal_mode_is_restored_on_every_way_out(self):
        # A shell in the pseudo-terminal notes the terminal settings before and
        # after the program, however the program ends.
        script = 'stty -g > before; "$0"; stty -g > after'
        for how in ("ESC", "SIGTERM", "SIGHUP", "SIGINT"):
            with self.subTest(how=how):
                dz = self.start()
                dz.child.close(force=True)  # only its working directory is wanted here
                env = dict(os.environ, NO_COLOR="1", DOZIMETAR_COM1="/nonexistent",
                           DOZIMETAR_RX_TIMEOUT_MS="50")
                shell = pexpect.spawn("/bin/sh", ["-c", script, BIN], cwd=dz.cwd, env=env,
                                      encoding="latin-1", timeout=15)
                shell.expect_exact(PROMPT)
                if how == "ESC":
                    shell.send(ESC)
                else:
                    program = subprocess.run(["pgrep", "-P", str(shell.pid)], capture_output=True,
                                             text=True).stdout.split()
                    os.kill(int(program[0]), getattr(signal, how))
                shell.expect(pexpect.EOF)
                shell.close()
                with open(os.path.join(dz.cwd, "before")) as f:
                    before = f.read()
                with open(os.path.join(dz.cwd, "after")) as f:
                    after = f.read()
                self.assertTrue(before.strip())
                self.assertEqual(before, after)

    def test_help_and_version_end_with_code_0(self):
        for arg, text in (("--help", "Usage: dozimetar"), ("--version", "dozimetar ")):
            out = subprocess.run([BIN, arg], capture_output=True, text=True, timeout=10)
            self.assertEqual(out.returncode, 0)
            self.assertIn(text, out.stdout)


if __name__ == "__main__":
    unittest.main()
