"""dozimetar-sim from the outside: its device, options, state file, byte log,
line pacing and faults, talked to byte by byte over its pseudo-terminal."""

import os
import pexpect
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from sim_control import Line, make_state, read_state_file, sim_binary, start_sim

CRLF = b"\r\n"


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class SimTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz_sim_e2e_")
        self.sims = []

    def tearDown(self):
        for s in self.sims:
            s.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start(self, *args, **kw):
        sim = start_sim(*args, tmpdir=self.tmp, **kw)
        self.sims.append(sim)
        return sim

    def connect(self, line):
        self.assertEqual(line.exchange([0x00], 1), bytes([97]))
        self.assertEqual(line.exchange(b"a", 4), b"ok" + CRLF)


class Device(SimTest):
    def test_help_lists_every_option(self):
        out = subprocess.run([sim_binary(), "--help"], capture_output=True, text=True, timeout=10)
        self.assertEqual(out.returncode, 0)
        for opt in ["--firmware", "--connect-reply", "--records", "--start", "--dosimeter",
                    "--user", "--state", "--link", "--log", "--line-rate", "--drop", "--corrupt",
                    "--delay-ms", "--stall-after", "--silent", "--hangup-after", "--seed",
                    "--drop-byte", "--corrupt-byte",
                    "--rate", "--record-interval", "--init", "--help"]:
            self.assertIn(opt, out.stdout)

    def test_bad_arguments_are_refused_in_words(self):
        for args, words in [(["--firmware", "256"], "--firmware wants a number from 0 to 255"),
                            (["--bogus"], "unknown option --bogus"),
                            (["--start", "2024-02-30"], "--start wants a date"),
                            (["--user", "x" * 17], "at most 16 characters"),
                            (["--init"], "--init needs --state FILE"),
                            (["--drop-byte", "0"], "--drop-byte wants the number of a byte"),
                            (["--corrupt-byte", "3:0"], "--corrupt-byte wants N or N:XOR")]:
            out = subprocess.run([sim_binary(), *args], capture_output=True, text=True, timeout=10)
            self.assertEqual(out.returncode, 2, args)
            self.assertIn(words, out.stderr)

    def test_device_link_and_clean_stop(self):
        sim = self.start(link=True)
        self.assertTrue(sim.device.startswith("/dev/pts/"))
        self.assertEqual(os.readlink(sim.link_path), sim.device)
        with Line(sim.link_path) as line:
            self.connect(line)
            self.assertEqual(line.exchange(b"v", 3), bytes([126]) + CRLF)
            self.assertEqual(line.exchange(b"q", 2), CRLF)
        self.assertEqual(sim.stop(), 0)
        self.assertFalse(os.path.lexists(sim.link_path))

    def test_a_link_never_replaces_a_file(self):
        path = os.path.join(self.tmp, "COM1")
        with open(path, "w") as f:
            f.write("keep")
        out = subprocess.run([sim_binary(), "--link", path], capture_output=True, text=True,
                             timeout=10)
        self.assertEqual(out.returncode, 1)
        self.assertIn("not a symbolic link", out.stderr)
        with open(path) as f:
            self.assertEqual(f.read(), "keep")

    def test_serves_again_after_the_program_closed_the_device_without_spinning(self):
        sim = self.start()
        with Line(sim.device) as line:
            self.connect(line)
        time.sleep(0.2)
        before = cpu_seconds(sim.proc.pid)
        time.sleep(1.0)
        self.assertLess(cpu_seconds(sim.proc.pid) - before, 0.2)
        with Line(sim.device) as line:
            self.connect(line)
            block = line.exchange(b"r", 132)
            self.assertEqual(len(block), 132)
            self.assertEqual(sum(block[:128]) & 0xFFFF, block[128] | block[129] << 8)

    def test_the_byte_log_has_both_directions_in_order(self):
        sim = self.start()
        with Line(sim.device) as line:
            self.connect(line)
            line.exchange(b"g\x42", 3)
        time.sleep(0.1)
        log = sim.read_log()
        self.assertEqual([(e.direction, e.byte) for e in log[:6]],
                         [("in", 0x00), ("out", 97), ("in", 0x61), ("out", 0x6F),
                          ("out", 0x6B), ("out", 0x0D)])
        times = [e.time for e in log]
        self.assertEqual(times, sorted(times))
        self.assertEqual(sim.bytes_received(), b"\x00ag\x42")

    def test_a_program_run_against_it_gets_the_device_and_its_code_comes_back(self):
        out = subprocess.run([sim_binary(), "--", "sh", "-c", 'echo "com1=$DOZIMETAR_COM1"; exit 3'],
                             capture_output=True, text=True, timeout=10)
        lines = out.stdout.splitlines()
        self.assertEqual(out.returncode, 3)
        self.assertEqual(lines[1], "com1=" + lines[0])


class StateFile(SimTest):
    def test_changes_made_over_the_line_survive_a_restart(self):
        sim = self.start("--record-interval", "0")
        name = b"Novak Ana       "
        with Line(sim.device) as line:
            self.connect(line)
            block = line.exchange(b"r", 132)
            high = bytearray(block[64:128])
            high[0:16] = name
            # Clock set, a dose counter cleared, the high half written and confirmed.
            for value, address in [(1, 0x42), (5, 0x43), (9, 0x44), (0, 0x38), (0, 0x39)]:
                self.assertEqual(line.exchange(bytes([0x73, value, address]), 2), CRLF)
            line.send(b"u")
            for b in high:
                line.send(bytes([b]))
            reply = line.read(2)
            self.assertEqual(reply[0] | reply[1] << 8, sum(high))
            self.assertEqual(line.exchange(b"Y", 2), CRLF)
        # Saved before the reply went out.
        saved = sim.read_state()
        self.assertEqual(saved.config[64:80], name)
        self.assertEqual(saved.ram[0x42:0x44], bytes([1, 5]))
        self.assertEqual(sim.stop(), 0)

        again = self.start("--record-interval", "0", "--user", "Ignored")
        with Line(again.device) as line:
            self.connect(line)
            self.assertEqual(line.exchange(b"r", 132)[64:80], name)
            self.assertEqual(line.exchange(b"g\x42", 3), bytes([1]) + CRLF)
            self.assertEqual(line.exchange(b"g\x43", 3), bytes([5]) + CRLF)
            self.assertEqual(line.exchange(b"g\x38", 3), bytes([0]) + CRLF)

    def test_a_generated_history_is_in_the_state_and_on_the_line(self):
        sim = self.start("--records", "20", "--start", "2020-01-02T03:04:05", "--record-interval",
                         "0")
        st = sim.read_state()
        self.assertEqual(st.config[96:102], bytes([120, 1, 2, 3, 4, 5]))
        self.assertEqual(len(st.records), 20)
        self.assertEqual(st.config[93:95], st.ram[0x75:0x77])
        with Line(sim.device) as line:
            self.connect(line)
            head = line.exchange(b"l", 2)
            self.assertEqual(head, bytes([0, 20]))
            body = line.read(20 * 8 + 4)
            self.assertEqual(body[:160], b"".join(st.records))
            self.assertEqual(body[160] | body[161] << 8, sum(body[:160]) & 0xFFFF)

    def test_made_state_is_served_as_given(self):
        path = os.path.join(self.tmp, "made.json")
        records = [bytes([0, i, 0, 0, 0, 0, i, 0]) for i in range(1, 4)]
        made = make_state(path, "--dosimeter", "77", firmware=110, connect_reply=250,
                          config={42: 0xA0}, events=records)
        self.assertEqual(made.records, records)
        self.assertEqual(made.config[46:48], bytes([0, 77]))
        sim = self.start("--state", path, "--record-interval", "0")
        with Line(sim.device) as line:
            self.assertEqual(line.exchange([0x00], 1), bytes([250]))
            self.assertEqual(line.exchange(b"a", 4), b"ok" + CRLF)
            self.assertEqual(line.exchange(b"v", 3), bytes([110]) + CRLF)
            self.assertEqual(line.exchange(b"r", 132)[42], 0xA0)
            self.assertEqual(line.exchange(b"l", 2 + 24 + 4)[2:26], b"".join(records))

    def test_init_writes_the_state_and_ends(self):
        path = os.path.join(self.tmp, "init.json")
        out = subprocess.run([sim_binary(), "--state", path, "--init", "--firmware", "119"],
                             capture_output=True, text=True, timeout=10)
        self.assertEqual(out.returncode, 0)
        self.assertEqual(out.stdout, "")
        self.assertEqual(read_state_file(path).firmware, 119)

    def test_a_broken_state_file_is_refused_and_kept(self):
        path = os.path.join(self.tmp, "broken.json")
        with open(path, "w") as f:
            f.write("{\"format\": ")
        out = subprocess.run([sim_binary(), "--state", path], capture_output=True, text=True,
                             timeout=10)
        self.assertEqual(out.returncode, 1)
        self.assertIn("broken.json", out.stderr)
        with open(path) as f:
            self.assertEqual(f.read(), "{\"format\": ")

    def init(self, path, *args):
        return subprocess.run([sim_binary(), "--state", path, "--init", *args],
                              capture_output=True, text=True, timeout=30)

    def test_a_link_planted_at_a_temporary_name_is_left_alone(self):
        victim = os.path.join(self.tmp, "victim")
        with open(victim, "w") as f:
            f.write("not the simulator's")
        path = os.path.join(self.tmp, "st.json")
        for planted in (path + ".tmp", os.path.join(self.tmp, ".st.json.tmp")):
            os.symlink(victim, planted)
        out = self.init(path, "--firmware", "119")
        self.assertEqual(out.returncode, 0, out.stderr)
        with open(victim) as f:
            self.assertEqual(f.read(), "not the simulator's")
        self.assertFalse(os.path.islink(path))
        self.assertEqual(read_state_file(path).firmware, 119)
        self.assertEqual(sorted(os.listdir(self.tmp)),
                         [".st.json.tmp", "st.json", "st.json.tmp", "victim"])

    def test_two_simulators_saving_one_state_file_never_leave_it_broken(self):
        path = os.path.join(self.tmp, "shared.json")
        make_state(path, "--records", "100")
        loop = "for i in $(seq 25); do \"$0\" --state \"$1\" --init || exit 1; done"
        savers = [subprocess.Popen(["sh", "-c", loop, sim_binary(), path]) for _ in range(2)]
        reads = 0
        while any(p.poll() is None for p in savers):
            self.assertEqual(len(read_state_file(path).records), 100)  # whole at every moment
            reads += 1
        self.assertEqual([p.returncode for p in savers], [0, 0])
        self.assertGreater(reads, 0)
        self.assertEqual(os.listdir(self.tmp), ["shared.json"])

    def test_what_is_no_state_file_is_refused_in_words(self):
        path = os.path.join(self.tmp, "state.json")
        make_state(path)
        with open(path) as f:
            good = f.read()
        huge = os.path.join(self.tmp, "huge.json")
        with open(huge, "w") as f:
            f.truncate(329 * 1024 * 1024)
        cases = [(huge, "cannot read %s: 344981504 bytes is too large for a state file "
                        "(at most 4 MB)" % huge),
                 (self.tmp, "cannot read %s: Is a directory" % self.tmp)]
        for saved_at in ("1e30", "9223372036854775808", "-9223372036854775808", "-1"):
            bad = os.path.join(self.tmp, "at%s.json" % saved_at)
            with open(bad, "w") as f:
                f.write(re.sub(r'"saved_at": \d+', '"saved_at": ' + saved_at, good))
            cases.append((bad, "%s: \"saved_at\" is not a time" % bad))
        for bad, message in cases:
            out = subprocess.run([sim_binary(), "--state", bad], capture_output=True,
                                 text=True, timeout=30)
            self.assertEqual(out.returncode, 1, bad)
            self.assertIn(message, out.stderr)
            self.assertNotIn("runtime error", out.stderr)  # the sanitizer build says nothing


class Line9600(SimTest):
    def timed_read(self, *args):
        sim = self.start(*args)
        with Line(sim.device) as line:
            self.connect(line)
            start = time.monotonic()
            block = line.exchange(b"r", 132)
            return time.monotonic() - start, block

    def test_line_rate_paces_bytes_at_11_bits_per_9600_baud(self):
        took, block = self.timed_read("--line-rate")
        self.assertEqual(len(block), 132)
        # 'r' in, 132 bytes out: 133 x 1.146 ms = 152 ms.
        self.assertGreater(took, 0.145)
        self.assertLess(took, 0.35)

    def test_without_it_bytes_come_at_once(self):
        took, block = self.timed_read()
        self.assertEqual(len(block), 132)
        self.assertLess(took, 0.1)


class Faults(SimTest):
    def test_silent_instrument_answers_nothing_but_hears_everything(self):
        sim = self.start("--silent")
        with Line(sim.device) as line:
            self.assertEqual(line.exchange([0x00], 1, timeout=0.5), b"")
        time.sleep(0.1)
        self.assertEqual(sim.bytes_received(), b"\x00")
        self.assertEqual([e.note for e in sim.read_log() if e.direction == "out"], ["dropped"])

    def test_stall_cuts_one_reply_and_the_next_command_is_served(self):
        sim = self.start("--stall-after", "15")
        with Line(sim.device) as line:
            self.connect(line)  # 5 bytes
            self.assertEqual(len(line.exchange(b"r", 132, timeout=0.5)), 10)
            self.assertEqual(line.exchange(b"v", 3), bytes([126]) + CRLF)

    def test_corrupt_and_drop_are_logged(self):
        sim = self.start("--corrupt", "1")
        with Line(sim.device) as line:
            got = line.exchange([0x00], 1)
        self.assertEqual(len(got), 1)
        self.assertNotEqual(got[0], 97)
        time.sleep(0.1)
        out = [e for e in sim.read_log() if e.direction == "out"]
        self.assertEqual(out[0].byte, got[0])
        self.assertEqual(out[0].note, "corrupted 61")

    def test_chosen_bytes_are_lost_or_changed(self):
        # Counted from 1 over everything the instrument sends: the probe
        # reply (1), then "ok" CR LF (2 to 5).  Each option may come more than
        # once; a mask left out flips every bit.
        sim = self.start("--drop-byte", "2", "--corrupt-byte", "3:0x20", "--drop-byte", "4",
                         "--corrupt-byte", "5")
        with Line(sim.device) as line:
            self.assertEqual(line.exchange([0x00], 1), bytes([97]))
            self.assertEqual(line.exchange(b"a", 4, timeout=0.5), b"K" + bytes([0x0A ^ 0xFF]))
            self.assertEqual(line.exchange(b"v", 3), bytes([126]) + CRLF)
        time.sleep(0.1)
        self.assertEqual([e.note for e in sim.read_log() if e.direction == "out"][:5],
                         ["", "dropped", "corrupted 6B", "dropped", "corrupted 0A"])

    def test_the_same_seed_gives_the_same_faults(self):
        def run(seed):
            sim = self.start("--drop", "0.3", "--seed", str(seed), "--start", "2020-01-01",
                             state=False, log=False)
            with Line(sim.device) as line:
                line.send(b"r")
                got = line.read(132, timeout=0.5)
            sim.stop()
            return got
        self.assertEqual(run(5), run(5))
        self.assertLess(len(run(5)), 132)

    def test_delay_slows_each_byte(self):
        sim = self.start("--delay-ms", "40")
        with Line(sim.device) as line:
            start = time.monotonic()
            self.assertEqual(line.exchange(b"a", 4), b"ok" + CRLF)
            self.assertGreater(time.monotonic() - start, 0.15)

    def test_hangup_and_a_new_device_under_the_link(self):
        sim = self.start("--hangup-after", "3", link=True)
        with Line(sim.link_path) as line:
            self.assertEqual(line.exchange([0x00], 1), bytes([97]))
            self.assertEqual(line.exchange(b"a", 4, timeout=1), b"ok")
            time.sleep(0.5)
            try:
                data = os.read(line.fd, 1)  # end of file on a hung-up terminal
            except BlockingIOError:
                self.fail("the line did not hang up")
            except OSError:
                data = b""  # or EIO
            self.assertEqual(data, b"")
        new = sim.next_device()
        self.assertEqual(os.readlink(sim.link_path), new)
        with Line(sim.link_path) as line:
            self.connect(line)


@unittest.skipUnless(os.environ.get("DOZIMETAR_BIN"), "needs DOZIMETAR_BIN")
class Demo(SimTest):
    def test_the_program_run_against_a_ready_made_history_and_both_end_together(self):
        env = dict(os.environ, DOZIMETAR_GRAPHICS="png", DOZIMETAR_SOUND="off", TERM="xterm",
                   NO_COLOR="1")
        child = pexpect.spawn(sim_binary(), ["--records", "300", "--record-interval", "0", "--",
                                             os.environ["DOZIMETAR_BIN"]],
                              cwd=self.tmp, env=env, encoding="latin-1", timeout=10)
        try:
            child.expect(r"(/dev/pts/\d+)\r\n")
            child.expect_exact("SPACE: connect   ESC: quit   TAB: change COM port")
            child.send(" ")
            child.expect_exact("97 connected 97")
            child.expect_exact("  300 zapisa u memoriji  Brojac: 300\r\n")
            child.send("q")
            child.expect_exact("disconnected\r\n")
            child.expect_exact("SPACE: connect   ESC: quit   TAB: change COM port")
            child.send("\x1b")
            child.expect(pexpect.EOF)
        finally:
            child.close(force=True)
        self.assertEqual(child.exitstatus, 0)


if __name__ == "__main__":
    unittest.main()
