"""The fault matrix: dozimetar against dozimetar-sim on a worn line.  For the
connect, the configuration read, the block write, the event download, the RAM
reads and the dose reset, with a byte lost, a byte changed, a reply that stops
in the middle, an instrument that says nothing, and a line that hangs up (an
adapter pulled): the program says what went wrong, a key ends the wait, nothing
claims success, no file holds what was not received, and the next connect works
once the fault is gone.

Lost and changed bytes are chosen by their number among the bytes the
instrument sends (--drop-byte, --corrupt-byte), worked out below from the
replies of the protocol; the byte log confirms that exactly that byte was hit.  A silent
instrument is reached through the service menu, which sends its commands
without a connection.  The waits of a silent and a hung-up line are also timed
for the processor: next to nothing.
"""
import io
import os
import re
import shutil
import tempfile
import time
import unittest

import pexpect

import sim_control
from harness import CTRL_K, Dozimetar

# A running instrument whose dose and record count cannot move during a test.
STILL = ["--rate", "0", "--record-interval", "0", "--special-every", "0"]
RECORDS = 40
READOUT_PROMPT = "?-Info  !-Novo ime  V-Mjerni podaci  T-Podesi vrijeme  Q-Quit=>"
SERVICE_PROMPT = "B-Readjust,+-Safemode,X-InstrReset,Z-DozReset,C-Connect,Q-Quit,ESC-Escape=>"
MAIN_PROMPT = "SPACE: connect   ESC: quit   TAB: change COM port"
# Asked before a dose reset of records that were not downloaded; D goes on.
RESET_QUESTION = "  Zapisi nisu preneseni - ipak resetirati? (D-da) "
# Keys that end a wait and do nothing else where they land.
IDLE_KEY = {"main": "x", "readout": "x", "service": "k"}

# Bytes the instrument sends, numbered from 1 over everything it sends since
# it started, as the simulator counts them for --drop-byte N, --corrupt-byte N,
# --stall-after N and --hangup-after N; for firmware 126 (no RAM write after
# connecting, block writes confirmed).  Every reply ends with a trailer, CR LF.
TRAILER = 2
CONNECT = 5          # the probe reply, then 'o', 'k' and the trailer
O_BYTE = 2           # the 'o' of the connect reply
BLOCK = 128          # a configuration block; its sum is two bytes, low byte first
SUM = 2
VERSION = 1 + TRAILER
RAM_REPLY = 1 + TRAILER          # a RAM read: the byte, the trailer
RAM_WRITE_REPLY = TRAILER        # a RAM write: the trailer


def config_byte(i):
    """Configuration byte i (from 0) in the read that follows the connect."""
    return CONNECT + 1 + i


READ = (config_byte(0), CONNECT + BLOCK + SUM + TRAILER)   # the whole reply
# After the read: the version and the summary's five RAM reads.  Neither
# carries a checksum, so each is read until two reads in a row agree: on a
# clean line the version twice, the five RAM bytes in two passes.
SUMMARY_READS = 2 * 5
SUMMARY_END = READ[1] + 2 * VERSION + SUMMARY_READS * RAM_REPLY


def after_summary(offset):
    """Byte `offset` (from 0) of what the instrument sends after the summary."""
    return SUMMARY_END + 1 + offset


def record_byte(k, i=0):
    """Byte i (from 0) of record k (from 1) of the download after the summary:
    the reply opens with the record count (2 bytes), then 8 bytes a record."""
    return after_summary(2 + 8 * (k - 1) + i)


def ram_read_value(k):
    """The value byte of RAM read k (from 1) after the summary."""
    return after_summary(RAM_REPLY * (k - 1))


def ram_write_trailer(k):
    """The first trailer byte of RAM write k (from 1) after the summary."""
    return after_summary(RAM_WRITE_REPLY * (k - 1))


RESET_WRITES = 22                 # RAM writes of the dose reset, then the high half
RESET_SUM_LOW = after_summary(RAM_WRITE_REPLY * RESET_WRITES)
# Service menu: C, R, then W: the version, the sum and the trailer of 'Y'.
_BEFORE_WRITE_SUM = CONNECT + BLOCK + SUM + TRAILER + VERSION
WRITE_SUM = (_BEFORE_WRITE_SUM + 1, _BEFORE_WRITE_SUM + 2)  # low byte, high byte


def dropping(n):
    """Simulator options that lose byte n, and n."""
    return ["--drop-byte", str(n)], n


def corrupting(n):
    """Simulator options that change byte n (every bit flipped), and n."""
    return ["--corrupt-byte", str(n)], n


def cpu_seconds(pid):
    """User and system time of a process so far, from /proc/<pid>/stat."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Bench:
    """The simulator behind a fixed link (so a hang-up or a restart brings the
    instrument back under the same COM1) and the program on it."""

    def __init__(self, test, sim_args, state=None, **state_fields):
        self.test = test
        self.tmp = tempfile.mkdtemp(prefix="dz-faults-")
        test.addCleanup(shutil.rmtree, self.tmp, True)
        self.state = state or os.path.join(self.tmp, "instrument.json")
        if state is None:
            sim_control.make_state(self.state, "--records", str(RECORDS), *STILL, **state_fields)
        self.sim = self.start_sim(*sim_args)
        self.dz = Dozimetar(com1=self.sim.link_path, cwd=self.tmp)
        test.addCleanup(self.dz.close)
        self.transcript = io.StringIO()  # everything the program writes
        self.dz.child.logfile_read = self.transcript

    def start_sim(self, *args):
        sim = sim_control.start_sim("--state", self.state, *STILL, *args, tmpdir=self.tmp,
                                    link=True)
        self.test.addCleanup(sim.stop)
        return sim

    def restart_sim(self, *args):
        """The same instrument again, with other faults."""
        self.sim.stop()
        self.sim = self.start_sim(*args)

    def send(self, keys):
        self.dz.send(keys)

    def expect(self, text, timeout=5):
        self.dz.expect_exact(text, timeout=timeout)

    def output(self, seconds):
        """Whatever the program writes in the next `seconds`."""
        out = ""
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return out
            try:
                out += self.dz.child.read_nonblocking(4096, timeout=left)
            except pexpect.TIMEOUT:
                return out

    def assert_waiting(self, seconds=0.4, cpu=False, unless=()):
        """The program comes to a wait (what it writes until then must hold
        none of `unless`): it writes nothing for `seconds`, several receive
        time-outs, and with cpu=True uses next to no processor meanwhile."""
        settled = ""
        end = time.monotonic() + 5
        while time.monotonic() < end:
            more = self.output(0.3)
            if not more:
                break
            settled += more
        for text in unless:
            self.test.assertNotIn(text, settled, "the program went on instead of waiting")
        before = cpu_seconds(self.dz.child.pid) if cpu else 0
        written = self.output(seconds)
        self.test.assertEqual(written, "", "the program went on instead of waiting")
        if cpu:
            used = (cpu_seconds(self.dz.child.pid) - before) / seconds
            self.test.assertLess(used, 0.05, "a wait took %.0f%% of a core" % (100 * used))

    def end_wait(self, menu, *texts, within=3.0):
        """A key ends the wait; `texts` follow within `within` seconds."""
        pressed = time.monotonic()
        self.send(IDLE_KEY[menu])
        for text in texts:
            self.expect(text, timeout=within)
        self.test.assertLess(time.monotonic() - pressed, within)

    def back_to_main_screen(self, menu):
        """Q (the read-out menu) or ESC (the service menu); a key for each wait
        on a line that has gone."""
        self.send("q" if menu == "readout" else "\x1b")
        for _ in range(5):
            try:
                self.expect(MAIN_PROMPT, timeout=0.6)
                return
            except pexpect.TIMEOUT:
                self.send(IDLE_KEY["main"])
        self.test.fail("no way back to the main screen")

    def connect(self):
        """SPACE: connected, configuration read intact, summary shown."""
        self.send(" ")
        self.expect("97 connected 97\r\n")
        self.expect("transfer ok\r\n")
        self.expect("zapisa u memoriji")
        self.expect(READOUT_PROMPT)

    def service_menu(self):
        self.send(CTRL_K + "w")
        self.expect(SERVICE_PROMPT)

    def config(self):
        return self.sim.read_state().config

    def faults_logged(self):
        return [i + 1 for i, e in enumerate(e for e in self.sim.read_log() if e.direction == "out")
                if e.note]


class FaultMatrix(unittest.TestCase):
    # Each case: the faults, where the operation runs, its keys and what the
    # program writes before its wait, whether it waits, and its words.
    def run_case(self, name, sim_args, menu, keys, started, waits, words, hit=None,
                 check=None, cpu=False, power_cycle=False, within=3, answer=None):
        with self.subTest(name):
            bench = Bench(self, sim_args)
            bench.dz.main_screen()
            if menu == "service":
                bench.service_menu()
            elif menu == "readout" and keys != " ":
                bench.connect()
            before = bench.config()
            begin = bench.transcript.tell()
            bench.send(keys)
            if started:
                bench.expect(started)
            if answer:
                bench.expect(RESET_QUESTION)
                bench.send(answer)
            if waits:
                bench.assert_waiting(seconds=2 if cpu else 0.4, cpu=cpu, unless=words)
                bench.end_wait(menu, *words, within=within)
            else:
                for text in words:
                    bench.expect(text)
            if menu != "main":
                bench.expect(SERVICE_PROMPT if menu == "service" else READOUT_PROMPT)
            shown = bench.transcript.getvalue()[begin:]
            self.assertNotIn("transfer ok", shown)
            self.assertNotIn("Reset at", shown)
            if hit is not None:
                self.assertEqual(bench.faults_logged(), [hit])
            if check:
                check(bench, before, shown)
            self.recover(bench, menu, sim_args, power_cycle)

    def recover(self, bench, menu, sim_args, power_cycle):
        """Once the fault is gone the next connect reads the instrument: a
        stall happens once, a hung-up line comes back by itself (the adapter
        plugged in again), other faults go with a restart of the instrument.
        An instrument that lost the line in the middle of a command the program
        was sending goes on taking bytes for that command: it is switched off
        and on (power_cycle)."""
        if menu != "main":
            bench.back_to_main_screen(menu)
        if "--hangup-after" in sim_args and not power_cycle:
            bench.sim.next_device()
        elif "--stall-after" not in sim_args or power_cycle:
            bench.restart_sim()
        bench.send(IDLE_KEY["main"])  # a new pass of the main screen
        bench.expect(MAIN_PROMPT)
        bench.connect()
        bench.send("q")
        bench.expect("disconnected")
        bench.expect(MAIN_PROMPT)
        self.assertEqual(bench.dz.quit(), 0)

    def test_connect(self):
        drop = dropping(O_BYTE)
        corrupt = corrupting(O_BYTE)
        cases = [
            ("lost 'o'", drop[0], "97 ", drop[1]),
            # An instrument that answers the probe with anything but 'o' is
            # not connected; the operator's key ends the attempt.
            ("changed 'o'", corrupt[0], "97 ", corrupt[1]),
            ("silent", ["--silent"], "", None),
            ("hang-up after the probe reply", ["--hangup-after", "1"], "97 ", None),
        ]
        for name, args, started, hit in cases:
            self.run_case("connect, " + name, args, "main", " ", started, True,
                          ["no connection\r\n", MAIN_PROMPT], hit=hit,
                          cpu=name in ("silent", "hang-up after the probe reply"))

    def test_configuration_read(self):
        # The first byte of the high half, in the middle of the block.
        drop = dropping(config_byte(BLOCK // 2))
        corrupt = corrupting(config_byte(BLOCK // 2))
        middle = str((READ[0] + READ[1]) // 2)

        def no_summary(bench, before, shown):
            self.assertNotIn("Dozimetar broj", shown)

        cases = [
            # The sum and the trailer come one byte early: the wait is for the
            # last byte of the trailer, and the sums disagree.
            ("lost byte", drop[0], True, ["wrong chksum\r\n"], drop[1]),
            ("changed byte", corrupt[0], False, ["wrong chksum\r\n"], corrupt[1]),
            ("stall", ["--stall-after", middle], True, ["transfer aborted\r\n"], None),
            ("hang-up", ["--hangup-after", middle], True, ["transfer aborted\r\n"], None),
        ]
        for name, args, waits, words, hit in cases:
            self.run_case("read, " + name, args, "readout", " ", "97 connected 97\r\n", waits,
                          words, hit=hit, check=no_summary)
        self.run_case("read, silent", ["--silent"], "service", "r", "R\r\n", True,
                      ["transfer aborted\r\n"])


    def saved_file(self, bench, menu):
        """H: the data file; its record lines and its total dose line."""
        bench.send("h")
        bench.expect("  SAVING: ")
        bench.dz.expect(r"(\S+)\r\n")
        name = bench.dz.child.match.group(1)
        bench.expect(SERVICE_PROMPT if menu == "service" else READOUT_PROMPT)
        with open(bench.dz.path(name), "rb") as f:
            lines = f.read().decode("latin-1").split("\r\n")
        records = [l for l in lines if re.match(r"^[ \d]{3}\d*:", l)]
        dose = [l for l in lines if l.startswith("  ukupna doza: ")]
        return records, dose[0] if dose else None

    def test_event_download(self):
        drop = dropping(record_byte(RECORDS // 2, 3))
        corrupt = corrupting(record_byte(RECORDS // 2, 3))
        middle = str(record_byte(18, 3))

        def data_file(kept):
            def check(bench, before, shown):
                state = bench.sim.read_state()
                if kept is None:
                    got = int(re.findall(r"\r  (\d+)", shown)[-1])
                    self.assertTrue(0 < got < RECORDS, got)
                else:
                    got = kept
                records, dose = self.saved_file(bench, "readout")
                # Never more records than came whole, each one as received.
                self.assertEqual(len(records), got)
                if kept is None:
                    for i, line in enumerate(records):
                        r = state.records[i]
                        self.assertEqual(int(line.split()[-2]), r[4] << 16 | r[5] << 8 | r[6])
                # The total dose in the file is the instrument's, read for the file.
                total = state.ram[0x38] << 16 | state.ram[0x39] << 8 | state.ram[0x3A]
                self.assertIn(" %8d impulsa" % total, dose)
                self.assertNotIn("transfer ok", bench.dz.before())
            return check

        cases = [
            # The sum and trailer come one byte early: the wait is for the last
            # trailer byte; the records are kept, and the sums disagree.
            ("lost record byte", drop[0], True, ["  wrong chksum\r\n"], drop[1], RECORDS),
            ("changed record byte", corrupt[0], False, ["  wrong chksum\r\n"], corrupt[1],
             RECORDS),
            ("stall", ["--stall-after", middle], True, ["\r\ntransfer aborted\r\n"], None, None),
            # The data file's summary is the connection's reading, made
            # before the line went: the records that came whole are saved.
            ("hang-up", ["--hangup-after", middle], True, ["\r\ntransfer aborted\r\n"], None,
             None),
        ]
        for name, args, waits, words, hit, kept in cases:
            self.run_case("download, " + name, args, "readout", "l",
                          "UKUPNO: %d\r\n" % RECORDS, waits, words, hit=hit,
                          check=kept if callable(kept) else data_file(kept))
        self.run_case("download, silent", ["--silent"], "service", "l", "L\r\n", True,
                      ["transfer aborted\r\n"])

    def test_safe_mode_download_with_a_lost_byte(self):
        # The instrument sends each byte after the acknowledgement of the one
        # before: the lost byte is never acknowledged, the key's wait sends
        # the acknowledgement, and the byte that releases must not become the
        # dose of the summary or of the data file after it.
        drop = dropping(record_byte(RECORDS // 2, 3))
        bench = Bench(self, drop[0], connect_reply=250)
        bench.dz.main_screen()
        bench.send(" ")
        bench.expect("250 connected 250/S\r\n")
        bench.expect(READOUT_PROMPT)
        bench.send("l")
        bench.expect("UKUPNO: %d\r\n" % RECORDS)
        bench.assert_waiting(unless=["transfer"])
        bench.end_wait("readout", "\r\ntransfer aborted\r\n", READOUT_PROMPT)
        self.assertEqual(bench.faults_logged(), [drop[1]])
        state = bench.sim.read_state()
        total = state.ram[0x38] << 16 | state.ram[0x39] << 8 | state.ram[0x3A]
        bench.send("?")
        bench.expect(" %8d impulsa\r\n" % total)
        bench.expect("  %d zapisa u memoriji  Brojac: %d\r\n" % (RECORDS, RECORDS))
        bench.expect(READOUT_PROMPT)
        records, dose = self.saved_file(bench, "readout")
        self.assertIn(" %8d impulsa" % total, dose)
        bench.send("q")
        bench.expect("disconnected")
        self.assertEqual(bench.dz.quit(), 0)

    def test_ram_reads(self):
        cases = []
        # Both read more than four RAM bytes (the view 22, the summary 5): the
        # value of the fourth is lost, or the line stops after the first
        # trailer byte of the third.  The read-out menu's ? shows the reading
        # its connect made: the summary's reads are those of the service
        # menu's ?, the first the instrument answers there.
        for key, label, menu, value in (
                ("v", "measurement view", "readout", ram_read_value),
                ("?", "summary", "service", lambda k: RAM_REPLY * (k - 1) + 1)):
            drop = dropping(value(4))
            cut = str(value(3) + 1)
            cases += [
                (label + ", lost byte", drop[0], menu, key, drop[1]),
                (label + ", stall", ["--stall-after", cut], menu, key, None),
                (label + ", hang-up", ["--hangup-after", cut], menu, key, None),
            ]
        for name, args, menu, key, hit in cases:
            # The values shown carry no meaning after the abort, and it is said.
            self.run_case(name, args, menu, key, key.upper() + "\r\n", True,
                          ["transfer aborted\r\n"], hit=hit)
        for key in "v?":
            self.run_case("silent, " + key, ["--silent"], "service", key, key.upper() + "\r\n",
                          True, ["transfer aborted\r\n"])

    def test_block_write(self):
        drop = dropping(WRITE_SUM[1])
        corrupt = corrupting(WRITE_SUM[1])

        def rejected(bench, before, shown):
            # The edited byte did not reach the instrument: the block was
            # rejected, not kept unchecked.
            self.assertEqual(bench.config()[7], before[7])
            self.assertNotEqual(before[7], 0x04)

        error = ["  Greska u prijenosu\a\r\n"]
        cases = [
            ("lost sum byte", drop[0], True, ["transfer aborted\r\n"] + error, drop[1]),
            ("changed sum byte", corrupt[0], False, error, corrupt[1]),
            ("stall", ["--stall-after", str(WRITE_SUM[0])], True, ["transfer aborted\r\n"] + error,
             None),
            ("hang-up", ["--hangup-after", str(WRITE_SUM[0] - 1)], True,
             ["transfer aborted\r\n"] + error, None),
        ]
        for name, args, waits, words, hit in cases:
            self.run_case("write, " + name, args, "service", "c", "97 connected 97\r\n", False,
                          [], check=self.write_after(waits, words, hit, rejected),
                          power_cycle=name == "hang-up")
        self.run_case("write, silent", ["--silent"], "service", "e0704", "adr:07:=04", False, [],
                      check=self.write_after(True, error, None, rejected, edited=True))

        # The high half: U says the failure as W does, and the instrument
        # keeps its name, its alarm level and its thresholds.
        def name_kept_unchecked(bench, before, shown):
            self.assertEqual(bench.config()[64], before[64])
            self.assertNotEqual(before[64], ord("Z"))

        def name_kept(bench, before, shown):
            name_kept_unchecked(bench, before, shown)
            sent, stored = re.findall(r"  checksum sent  : (-?\d+)\r\n  EEprom checksum: (-?\d+)",
                                      bench.transcript.getvalue())[-1]
            self.assertNotEqual(sent, stored)

        self.run_case("write of the high half, changed sum byte", corrupt[0], "service", "c",
                      "97 connected 97\r\n", False, [],
                      check=self.write_after(False, error, corrupt[1], name_kept, key="u",
                                             edit="e405A"))
        self.run_case("write of the high half, stall", ["--stall-after", str(WRITE_SUM[0])],
                      "service", "c", "97 connected 97\r\n", False, [],
                      check=self.write_after(True, ["transfer aborted\r\n"] + error, None,
                                             name_kept_unchecked, key="u", edit="e405A"))

    def write_after(self, waits, words, hit, rejected, edited=False, key="w", edit="e0704"):
        """R, an edit (byte 7, the source, := 04 unless told) and the write (W
        unless told) after the connect."""
        def check(bench, before, shown):
            if not edited:
                bench.send("r")
                bench.expect("transfer ok")
                bench.expect(SERVICE_PROMPT)
                bench.send(edit)
                bench.expect("adr:%s:=%s" % (edit[1:3], edit[3:5]))
                bench.expect(SERVICE_PROMPT)
            bench.send(key)
            bench.expect(key.upper() + "\r\n")
            if waits:
                bench.assert_waiting()
                bench.end_wait("service", *words)
            else:
                for text in words:
                    bench.expect(text)
            bench.expect(SERVICE_PROMPT)
            if hit is not None:
                self.assertEqual(bench.faults_logged(), [hit])
            rejected(bench, before, shown)
        return check

    def test_dose_reset(self):
        corrupt = corrupting(RESET_SUM_LOW)
        middle = str(ram_write_trailer(6) + 1)  # the sixth RAM write's whole reply

        def start_kept(bench, before, shown):
            # The new start time was not taken: the instrument rejected the block.
            self.assertEqual(bench.config()[93:102], before[93:102])

        error = ["  Greska u prijenosu\a\a\a\a\r\n"]
        self.run_case("reset, changed sum byte", corrupt[0], "readout", "z", "Z\r\n", False, error,
                      hit=corrupt[1], check=start_kept, answer="d")
        # Once the line is gone every reply fails after one receive time-out:
        # the rest of the reset, paced as it is, takes a few seconds after the key.
        self.run_case("reset, hang-up", ["--hangup-after", middle], "readout", "z", "Z\r\n", True,
                      error, check=start_kept, power_cycle=True, within=6, answer="d")

        def refused(bench, before, shown):
            # Nothing read, nothing to write back: not one command goes out.
            sent = bench.sim.bytes_received()
            bench.send("z")
            bench.expect("  Konfiguracija nije ispravno procitana - reset nije napravljen\a\r\n")
            bench.expect(SERVICE_PROMPT)
            time.sleep(0.1)
            self.assertEqual(bench.sim.bytes_received(), sent)

        self.run_case("reset, silent", ["--silent"], "service", "r", "R\r\n", True,
                      ["transfer aborted\r\n"], check=refused)

    def test_dose_reset_whose_reply_lost_a_trailer_byte(self):
        # A RAM command's trailer is only its reply's end: the command was
        # carried out, the key stands in for the lost byte, and the reset is
        # one (so said, and so held by the instrument).
        drop = dropping(ram_write_trailer(RESET_WRITES // 2))
        for name, args, hit in (("lost trailer byte", drop[0], drop[1]),
                                ("stall", ["--stall-after", str(ram_write_trailer(6) + 1)],
                                 None)):
            with self.subTest(name):
                bench = Bench(self, args)
                bench.dz.main_screen()
                bench.connect()
                before = bench.sim.read_state()
                bench.send("z")
                bench.expect("Z\r\n")
                bench.expect(RESET_QUESTION)
                bench.send("d")
                bench.assert_waiting(unless=["Reset at", "Greska"])
                bench.end_wait("readout", "  Reset at ", "disconnected", MAIN_PROMPT, within=5)
                after = bench.sim.read_state()
                self.assertNotEqual(after.config[96:102], before.config[96:102])
                self.assertEqual(after.records, [])
                self.assertEqual(after.ram[0x38:0x3B], bytes(3))
                if hit is not None:
                    self.assertEqual(bench.faults_logged(), [hit])

    def test_dose_reset_after_a_read_with_a_wrong_sum_writes_nothing(self):
        # The image holds a changed byte in its high half (the user name, the
        # alarm level, the thresholds): written back, it would stay there.
        corrupt = corrupting(config_byte(64))  # the first letter of the user name
        bench = Bench(self, corrupt[0])
        before = bench.sim.read_state()
        bench.dz.main_screen()
        bench.send(" ")
        bench.expect("wrong chksum\r\n")
        bench.expect(READOUT_PROMPT)
        bench.send("z")
        bench.expect("  Konfiguracija nije ispravno procitana - reset nije napravljen\a\r\n")
        bench.expect(READOUT_PROMPT)
        after = bench.sim.read_state()
        self.assertEqual(after.config, before.config)
        self.assertEqual(after.ram[0x38:0x3B], before.ram[0x38:0x3B])
        self.assertEqual(len(after.records), RECORDS)
        # Read again intact, the reset goes ahead.
        bench.send("q")
        bench.expect(MAIN_PROMPT)
        bench.restart_sim()
        bench.send("x")
        bench.expect(MAIN_PROMPT)
        bench.connect()
        bench.send("z")
        bench.expect(RESET_QUESTION)
        bench.send("d")
        bench.expect("  Reset at ")
        bench.expect(MAIN_PROMPT)
        self.assertEqual(bench.sim.read_state().records, [])

    def test_service_menu_connects_again_after_a_hang_up(self):
        # The adapter pulled while in the service menu, and plugged in again.
        bench = Bench(self, ["--hangup-after", "20"])
        bench.dz.main_screen()
        bench.service_menu()
        bench.send("c")
        bench.expect("97 connected 97\r\n")
        bench.expect(SERVICE_PROMPT)
        bench.send("r")
        bench.expect("R\r\n")
        bench.assert_waiting()
        bench.end_wait("service", "transfer aborted\r\n", SERVICE_PROMPT)
        bench.sim.next_device()
        bench.send("c")
        bench.expect("97 connected 97\r\n")
        bench.expect(SERVICE_PROMPT)
        bench.send("r")
        bench.expect("transfer ok\r\n")
        bench.expect(SERVICE_PROMPT)

    def test_no_record_beyond_the_room_of_4064(self):
        # A stored pointer at the very end of the event memory and beyond:
        # the count derived from it (8128) is more than the log can hold, and
        # the instrument sends what it has (4064 records, the sum, the trailer).
        path = os.path.join(tempfile.mkdtemp(prefix="dz-faults-"), "full.json")
        self.addCleanup(shutil.rmtree, os.path.dirname(path), True)
        events = [bytes([0, i >> 8 & 0xFF, i & 0x3F, 0, 0, i >> 8 & 0xFF, i & 0xFF, 0])
                  for i in range(4064)]
        sim_control.make_state(path, *STILL, events=events, config={42: 0x80, 93: 0xFF, 94: 0x00})
        bench = Bench(self, [], state=path)
        bench.dz.main_screen()
        bench.send(" ")
        bench.expect("transfer ok\r\n")
        bench.expect(READOUT_PROMPT)
        bench.send("l")
        bench.expect("UKUPNO: 8128\r\n")
        bench.assert_waiting(unless=[READOUT_PROMPT])
        bench.end_wait("readout", "transfer aborted\r\n", READOUT_PROMPT)
        shown = bench.transcript.getvalue()
        self.assertIn("\r  4064\r\ntransfer aborted\r\n", shown)
        self.assertNotIn("\r  4065", shown)
        records, dose = self.saved_file(bench, "readout")
        self.assertEqual(len(records), 4064)
        self.assertEqual(records[-1].split()[0], "4064:")
        bench.send("q")
        bench.expect("disconnected")
        self.assertEqual(bench.dz.quit(), 0)


if __name__ == "__main__":
    unittest.main()
