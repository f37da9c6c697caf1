"""The fault matrix of the port itself: a line that never falls silent (noise
on an open receive line, some other device on the instrument's port) during
the connect, a block write and a RAM read.  Each operation says that the line
does not fall silent within a few seconds, or at once when a key is pressed,
uses next to no processor meanwhile, claims no success, and the program goes
on.
"""
import io
import os
import termios
import threading
import time
import tty
import unittest

import pexpect

from harness import CTRL_K, Dozimetar
from test_fault_matrix import cpu_seconds

NOISY = "  linija ne utihne: smetnje ili drugi uredaj na portu\r\n"
MAIN_PROMPT = "SPACE: connect   ESC: quit   TAB: change COM port"
SERVICE_PROMPT = "B-Readjust,+-Safemode,X-InstrReset,Z-DozReset,C-Connect,Q-Quit,ESC-Escape=>"


class NoisyLine:
    """A pseudo-terminal whose far end sends 0x7E every 10 ms while `talking`
    is set, and takes whatever the program sends."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.device = os.ttyname(self.slave)
        os.set_blocking(self.master, False)
        self.talking = threading.Event()
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while not self.stopped.wait(0.01):
            try:
                if self.talking.is_set():
                    os.write(self.master, b"\x7e")
                os.read(self.master, 4096)
            except (BlockingIOError, OSError):
                pass

    def quiet(self):
        """Stops talking; what the program has not read of the noise is gone."""
        self.talking.clear()
        time.sleep(0.05)
        termios.tcflush(self.slave, termios.TCIFLUSH)

    def close(self):
        self.stopped.set()
        self.thread.join()
        os.close(self.master)
        os.close(self.slave)


class NoisyLineMatrix(unittest.TestCase):
    def setUp(self):
        self.line = NoisyLine()
        self.addCleanup(self.line.close)
        # Receive attempts of 200 ms: the noise never leaves a gap that long.
        self.dz = Dozimetar(com1=self.line.device, rx_timeout_ms=200)
        self.addCleanup(self.dz.close)
        self.transcript = io.StringIO()
        self.dz.child.logfile_read = self.transcript
        self.dz.main_screen()

    def service_menu(self):
        self.dz.send(CTRL_K + "w")
        self.dz.expect_exact(SERVICE_PROMPT)

    def flush(self, key, started=None):
        """The program reaches the flush (after `started`) with the line
        talking.  Without `key` it gives up after about two seconds, using
        next to no processor; with it, the key ends the flush within a second."""
        if started:
            self.dz.expect_exact(started, timeout=5)
        begin = time.monotonic()
        cpu = cpu_seconds(self.dz.child.pid)
        if key:
            time.sleep(0.5)
            pressed = time.monotonic()
            self.dz.send(key)
            self.dz.expect_exact(NOISY, timeout=1)
            self.assertLess(time.monotonic() - pressed, 1.0)
        else:
            self.dz.expect_exact(NOISY, timeout=4)
            self.assertGreater(time.monotonic() - begin, 1.5)
        used = (cpu_seconds(self.dz.child.pid) - cpu) / (time.monotonic() - begin)
        self.assertLess(used, 0.05, "the flush took %.0f%% of a core" % (100 * used))

    def claims_nothing(self):
        shown = self.transcript.getvalue()
        for success in ("connected", "transfer ok"):
            self.assertNotIn(success, shown)

    def test_connect(self):
        for key in (None, "x"):
            with self.subTest(key=key):
                self.line.talking.set()
                self.dz.send(" ")
                self.flush(key)
                # The replies to the probe are noise: no connection, and the
                # attempt ends with the operator's key (the one that ended
                # the flush, if there was one).
                self.dz.expect_exact("126 ", timeout=2)
                if not key:
                    self.dz.send("x")
                self.dz.expect_exact("no connection\r\n", timeout=2)
                self.dz.main_screen()
                self.claims_nothing()

    def test_block_write(self):
        self.service_menu()
        self.line.talking.set()
        for key in (None, "k"):
            with self.subTest(key=key):
                self.dz.send("w")
                self.flush(key, "W\r\n")
                # The sums are noise: the block is rejected and that is said.
                self.dz.expect_exact("  Greska u prijenosu\a\r\n", timeout=5)
                self.dz.expect_exact(SERVICE_PROMPT)
                self.claims_nothing()

    def test_ram_read(self):
        self.service_menu()
        for key in (None, "k"):
            with self.subTest(key=key):
                # A key ends a RAM read on a silent line: what the instrument
                # may still send of that reply is discarded before the next
                # command, and then the line starts talking.
                self.line.quiet()
                self.dz.send("g00")
                self.dz.expect_exact("ramadr:00")
                time.sleep(0.3)
                self.dz.send("k")
                self.dz.expect_exact("=00")
                self.dz.expect_exact(SERVICE_PROMPT)
                self.line.talking.set()
                self.dz.send("g01")
                self.flush(key, "ramadr:01")
                self.dz.expect_exact("=7E", timeout=2)
                self.dz.expect_exact(SERVICE_PROMPT)


if __name__ == "__main__":
    unittest.main()
