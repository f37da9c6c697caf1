"""The fault matrix of the port itself.

A line that never falls silent (noise on an open receive line, some other
device on the instrument's port) during the connect, a block write and a RAM
read: each operation says that the line does not fall silent within a few
seconds, or at once when a key is pressed, uses next to no processor
meanwhile, claims no success, and the program goes on.

A second program on the port during the connect, the download and the dose
reset: it finds the port in use, takes none of the instrument's bytes and
sends it none, and the program that holds the port loses nothing; once that
one ends, the next pass of the second one's main screen takes the port.

Something that is no serial line given as the port (a file, a FIFO,
/dev/null, the program's own terminal) is refused by name on the main screen.
"""
import io
import os
import shutil
import signal
import tempfile
import termios
import threading
import time
import tty
import unittest

import pexpect

import sim_control
from harness import CTRL_K, Dozimetar
from test_fault_matrix import STILL, cpu_seconds

NOISY = "  linija ne utihne: smetnje ili drugi uredaj na portu\r\n"
MAIN_PROMPT = "SPACE: connect   ESC: quit   TAB: change COM port"
READOUT_PROMPT = "?-Info  !-Novo ime  V-Mjerni podaci  T-Podesi vrijeme  Q-Quit=>"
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

    def test_download(self):
        # The service menu downloads without a connection: the count is
        # noise (0x7E7E records, minutes of it at this pace), and a key ends
        # the download within a second, keeping the records in hand.
        self.service_menu()
        self.line.talking.set()
        self.dz.send("l")
        self.dz.expect_exact("UKUPNO: 32382\r\n", timeout=4)
        time.sleep(0.5)
        cpu = cpu_seconds(self.dz.child.pid)
        pressed = time.monotonic()
        self.dz.send("k")
        self.dz.expect_exact("transfer aborted\r\n", timeout=1)
        self.assertLess(time.monotonic() - pressed, 1.0)
        used = (cpu_seconds(self.dz.child.pid) - cpu) / (time.monotonic() - pressed)
        self.assertLess(used, 0.05, "the download took %.0f%% of a core" % (100 * used))
        self.dz.expect_exact(SERVICE_PROMPT, timeout=5)
        self.claims_nothing()



class SecondProgramMatrix(unittest.TestCase):
    """Two copies of the program on one instrument.  The instrument runs at
    the line's own speed, so that each operation of the first lasts while the
    second one tries to connect.  The tests run as root, whom the terminal's
    exclusive mode lets through: the lock is what keeps the second one out."""
    RECORDS = 500
    SECOND_RUN_BY = ()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-two-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        state = os.path.join(self.tmp, "instrument.json")
        sim_control.make_state(state, "--records", str(self.RECORDS), *STILL)
        self.sim = sim_control.start_sim("--state", state, "--line-rate", *STILL, tmpdir=self.tmp)
        self.addCleanup(self.sim.stop)
        self.first = Dozimetar(com1=self.sim.device, cwd=os.path.join(self.tmp))
        self.addCleanup(self.first.close)
        self.first.main_screen()
        self.second = Dozimetar(com1=self.sim.device, run_by=self.SECOND_RUN_BY)
        self.addCleanup(self.second.close)
        self.second.expect_exact("COM1 (%s): in use by another program\r\n" % self.sim.device)
        self.second.main_screen()
        self.second_output = io.StringIO()
        self.second.child.logfile_read = self.second_output

    def connect_first(self):
        self.first.send(" ")
        self.first.expect_exact("97 connected 97\r\n", timeout=5)
        self.first.expect_exact("transfer ok\r\n", timeout=5)
        self.first.expect_exact(READOUT_PROMPT, timeout=5)

    def meddle(self):
        """The second program tries to connect: its port is still not its
        own, so it waits for its instrument, using next to no processor,
        until a key ends the wait within a second."""
        self.second.send(" ")
        self.second.expect_exact("in use by another program\r\n", timeout=3)
        time.sleep(0.3)  # past the line naming the ports there are
        cpu = cpu_seconds(self.second.child.pid)
        time.sleep(1.0)
        self.assertLess(cpu_seconds(self.second.child.pid) - cpu, 0.05)
        pressed = time.monotonic()
        self.second.send("x")
        self.second.expect_exact("no connection\r\n", timeout=3)
        self.assertLess(time.monotonic() - pressed, 1.0)
        self.second.main_screen()

    def test_connect(self):
        self.second.send(" ")
        self.second.expect_exact("in use by another program\r\n", timeout=3)
        self.connect_first()
        self.second.send("x")
        self.second.expect_exact("no connection\r\n", timeout=3)
        self.first.send("?")
        self.first.expect_exact("  %d zapisa u memoriji" % self.RECORDS, timeout=5)
        self.first.expect_exact(READOUT_PROMPT, timeout=5)
        self.assertNotIn("connected", self.second_output.getvalue())

    def test_download(self):
        self.connect_first()
        self.first.send("l")
        self.first.expect_exact("UKUPNO: %d\r\n" % self.RECORDS, timeout=5)
        self.meddle()
        self.meddle()
        self.first.expect_exact("\r  %d\r  transfer ok\r\n" % self.RECORDS, timeout=10)

    def test_dose_reset(self):
        self.connect_first()
        self.first.send("z")
        self.first.expect_exact("(D-da) ", timeout=5)  # the records were not downloaded
        self.first.send("d")
        self.meddle()
        self.first.expect_exact("  Reset at ", timeout=10)
        self.first.main_screen()
        self.assertEqual(self.sim.read_state().records, [])
        self.assertNotIn("Greska", self.first.before())

    def test_the_port_is_free_once_its_holder_ends(self):
        self.assertEqual(self.first.quit(), 0)
        self.second_takes_the_port()

    def test_the_port_is_free_once_a_signal_ended_its_holder(self):
        self.first.child.kill(signal.SIGTERM)
        self.first.child.expect(pexpect.EOF, timeout=5)
        self.second_takes_the_port()

    def second_takes_the_port(self):
        self.second.send("x")  # the next pass of the main screen
        self.second.main_screen()
        self.second.send(" ")
        self.second.expect_exact("97 connected 97\r\n", timeout=5)
        self.second.expect_exact("transfer ok\r\n", timeout=5)
        self.second.expect_exact(READOUT_PROMPT, timeout=5)
        self.assertEqual(self.second_output.getvalue().count("in use"), 0)


@unittest.skipUnless(shutil.which("setpriv"), "needs setpriv (util-linux)")
class SecondProgramWithoutAdministratorRights(SecondProgramMatrix):
    """The same with the second program as an operator's login runs it,
    without the right to pass the exclusive mode: it cannot even open the
    device, and once the first program has ended, by a key or by a signal,
    it can (on a pseudo-terminal the exclusive mode would outlive the
    descriptor that set it)."""
    SECOND_RUN_BY = ("setpriv", "--bounding-set", "-sys_admin")


class NotASerialLine(unittest.TestCase):
    def refused(self, com1, reason, spawn=None):
        dz = Dozimetar(com1=com1) if spawn is None else spawn()
        self.addCleanup(dz.close)
        dz.expect_exact("COM1 (%s): %s\r\n" % (com1, reason))
        dz.main_screen()
        # The keys are still the operator's: SPACE tries to connect, a key
        # ends the wait, ESC ends the program.
        dz.send(" ")
        dz.expect_exact("COM1 (%s): %s\r\n" % (com1, reason))
        time.sleep(0.2)
        dz.send("x")
        dz.expect_exact("no connection\r\n")
        dz.main_screen()
        self.assertEqual(dz.quit(), 0)

    def test_files_and_devices(self):
        tmp = tempfile.mkdtemp(prefix="dz-notty-")
        self.addCleanup(shutil.rmtree, tmp, True)
        plain = os.path.join(tmp, "capture.bin")
        with open(plain, "wb") as f:
            f.write(b"kept")
        fifo = os.path.join(tmp, "fifo")
        os.mkfifo(fifo)
        for com1, reason in ((plain, "not a serial port (a regular file)"),
                             (fifo, "not a serial port (a FIFO)"),
                             ("/dev/null", "not a serial port"),
                             ("/dev/zero", "not a serial port")):
            with self.subTest(com1):
                self.refused(com1, reason)
        with open(plain, "rb") as f:
            self.assertEqual(f.read(), b"kept")

    def test_the_programs_own_terminal(self):
        # Set to 9600 baud raw, it would take the operator's keys for the
        # instrument's replies: by the name of the controlling terminal, and
        # by the name of the terminal on standard input.
        own = "the terminal this program runs in, not a serial port"
        for com1 in ("/dev/tty", "/proc/self/fd/0"):
            with self.subTest(com1):
                self.refused(com1, own)


if __name__ == "__main__":
    unittest.main()
