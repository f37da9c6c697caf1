"""`dozimetar --read-out` and `dozimetar --station` against dozimetar-sim: the
files of a read-out without keys are those an operator saves with SPACE, L, H
and I; the exit codes of no instrument, a broken transfer and a file that
cannot be saved; an instrument that falls silent in the middle; the station
with three instruments swapped on one port, their files, archive imports and
log lines, none read twice, little CPU while it waits, and ESC; an archive of
an earlier exporter upgraded whole by the station's import."""
import os
import re
import shutil
import sqlite3
import subprocess
import tempfile
import time
import unittest

import sim_control
from harness import BIN, DATE_TIME, ESC, Dozimetar, assert_near_the_clock, reads_the_clock, shown_time
from test_fault_matrix import cpu_seconds
from test_reports import year_character

EXPORT_BIN = os.environ.get("DOZIMETAR_EXPORT_BIN", "dozimetar-export")
STILL = ["--rate", "0", "--record-interval", "0", "--special-every", "0"]
MENU = "?-Info  !-Novo ime  V-Mjerni podaci  T-Podesi vrijeme  Q-Quit=>"
READ_OUT_TIME = re.compile(rb"(  Vrijeme ocitavanja: )" + DATE_TIME.encode())
SUMMARY = re.compile(r"Dozimetar broj: (\d+)  Korisnik: (.*?)  zapisa: (\d+)  ukupna doza: "
                     r"([\d.]+ uSv)(?:  (memorija [^:]+: \d+ od 4064 zapisa(?: \(\d+ %\))?))?"
                     r"  datoteke: (\w+\.KEX) (\w+\.TXT)$")
FULL_ON_SCREEN = ("  memorija puna: 4064 od 4064 zapisa - doza nakon zadnjeg zapisa nema vremena, "
                  "resetirati dozimetar")
# The commands a read-out may send: connect probe and 'a', configuration,
# version, RAM reads, the download, disconnect.  No write of any kind.
READ_ONLY_COMMANDS = {0x00, ord("a"), ord("r"), ord("v"), ord("g"), ord("l"), ord("q")}


def env_for(com1, **more):
    env = dict(os.environ, DOZIMETAR_COM1=com1, DOZIMETAR_COM2="/nonexistent/COM2",
               DOZIMETAR_SOUND="off", DOZIMETAR_GRAPHICS="none", DOZIMETAR_RX_TIMEOUT_MS="50",
               NO_COLOR="1")
    env.update(more)
    return env


def read_out(com1, cwd, *args, run_by=(), timeout=120):
    """dozimetar --read-out with its output in a pipe: (exit code, lines)."""
    done = subprocess.run([*run_by, BIN, "--read-out", *args], cwd=cwd, env=env_for(com1),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    return done.returncode, done.stdout.decode("latin-1").split("\r\n")


def files_of(folder):
    files = {}
    for name in os.listdir(folder):
        if name.endswith((".KEX", ".TXT")):
            with open(os.path.join(folder, name), "rb") as f:
                files[name] = f.read()
    return files


def masked(data):
    out, count = READ_OUT_TIME.subn(rb"\1<time>", data)
    assert count == 1, data[:300]
    return out


# The argument bytes that follow a command byte the program sends.
ARGUMENTS = {ord("g"): 1, ord("s"): 2, ord("w"): 64, ord("u"): 64, 0xB3: 64}


def commands_sent(sim):
    """The command bytes the program sent, in order, their arguments left out."""
    sent = [e.byte for e in sim.read_log() if e.direction == "in"]
    commands, i = [], 0
    while i < len(sent):
        commands.append(sent[i])
        i += 1 + ARGUMENTS.get(sent[i], 0)
    return commands


class ReadOutCommand(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-readout-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def folder(self, name):
        path = os.path.join(self.tmp, name)
        os.mkdir(path)
        return path

    def sim(self, *args, state=None):
        state = state or os.path.join(self.tmp, "instrument.json")
        sim = sim_control.start_sim(*STILL, *args, "--state", state, tmpdir=self.tmp)
        self.addCleanup(sim.stop)
        return sim

    @reads_the_clock
    def test_files_equal_those_of_an_operator_session_and_nothing_is_written(self):
        state = os.path.join(self.tmp, "instrument.json")
        sim_control.make_state(state, "--records", "4064", "--dosimeter", "1234", *STILL)
        before = sim_control.read_state_file(state)
        sim = self.sim()
        operator = self.folder("operator")
        dz = Dozimetar(com1=sim.device, cwd=operator, timeout=60)
        self.addCleanup(dz.close)
        dz.main_screen()
        dz.send(" ")
        dz.expect_exact(FULL_ON_SCREEN)  # the desk says the memory is full
        dz.expect_exact(MENU)
        for key in ("L", "H"):
            dz.send(key)
            dz.expect_exact(MENU)
        dz.send("I")
        dz.expect_exact("5: ")
        dz.send("5")
        dz.expect_exact(MENU)
        dz.send("Q")
        dz.main_screen()
        self.assertEqual(dz.quit(), 0)
        sim.stop()

        sim = self.sim()
        script = self.folder("script")
        code, lines = read_out(sim.device, script)
        self.assertEqual(code, 0, lines)
        operators, scripts = files_of(operator), files_of(script)
        self.assertEqual(sorted(operators), sorted(scripts))
        self.assertEqual(len(scripts), 2)
        for name in operators:
            self.assertEqual(masked(operators[name]), masked(scripts[name]), name)
        # The program's own lines, and one summary line at the end.
        text = "\n".join(lines)
        self.assertIn("connected 97", text)
        self.assertIn("UKUPNO: 4064", text)
        self.assertIn("  transfer ok", text)
        self.assertNotIn("\r  1", text)  # no progress in a pipe
        self.assertEqual(lines[-1], "")
        match = SUMMARY.fullmatch(lines[-2])
        self.assertIsNotNone(match, lines[-4:])
        self.assertEqual(match.group(1, 2, 3), ("1234", "Horvat Ivan", "4064"))
        self.assertEqual(match.group(5), "memorija puna: 4064 od 4064 zapisa")
        self.assertIn(FULL_ON_SCREEN, lines)
        self.assertEqual(sorted(match.group(6, 7)), sorted(scripts))
        # Nothing but reads went to the instrument, and its memories are as
        # they were.
        self.assertLessEqual(set(commands_sent(sim)), READ_ONLY_COMMANDS)
        after = sim.read_state()
        self.assertEqual(after.config, before.config)
        self.assertEqual(after.events, before.events)
        self.assertEqual(after.ram[0x9F], before.ram[0x9F])

    def test_exit_codes_of_what_went_wrong(self):
        state = os.path.join(self.tmp, "instrument.json")
        sim_control.make_state(state, "--records", "300", *STILL)
        cases = [
            ("silent instrument", ["--silent"], 3, "GRESKA: no connection"),
            # byte 200 lies in the configuration reply; a later one in the records
            ("byte lost in the configuration", ["--drop-byte", "60"], 4, "GRESKA: konfiguracija"),
            ("byte lost in the records", ["--drop-byte", "1000"], 4, "GRESKA: zapisi"),
        ]
        for name, args, expected, words in cases:
            with self.subTest(name):
                sim = self.sim(*args, state=state)
                work = self.folder(name.replace(" ", "_"))
                started = time.monotonic()
                code, lines = read_out(sim.device, work)
                self.assertEqual(code, expected, lines)
                self.assertIn(words, lines[-2])
                self.assertEqual(files_of(work), {})
                self.assertLess(time.monotonic() - started, 20)
                sim.stop()
        code, lines = read_out(os.path.join(self.tmp, "no-such-port"), self.tmp)
        self.assertEqual(code, 3)
        self.assertIn("No such file or directory", lines[-2])

    def test_port_names_com1_for_one_run_ahead_of_the_setting(self):
        sim_control.make_state(os.path.join(self.tmp, "instrument.json"), "--records", "10",
                               *STILL)
        sim = self.sim()
        work = self.folder("work")
        code, lines = read_out(os.path.join(self.tmp, "no-such-port"), work, "--port", sim.device)
        self.assertEqual(code, 0, lines)
        self.assertEqual(len(files_of(work)), 2)
        done = subprocess.run([BIN, "--ports", "--port", sim.device], env=env_for("/nowhere"),
                              capture_output=True, text=True, timeout=30)
        self.assertIn("\nCOM1: %s (--port)\n" % sim.device, done.stdout)
        done = subprocess.run([BIN, "--read-out", "--port"], env=env_for(sim.device),
                              capture_output=True, text=True, timeout=30)
        self.assertEqual(done.returncode, 2)
        self.assertIn("--port needs the name of the serial port", done.stderr)

    def test_safe_mode_only_when_asked(self):
        sim_control.make_state(os.path.join(self.tmp, "instrument.json"), "--records", "40",
                               "--connect-reply", "250", *STILL)
        sim = self.sim()
        for args, connected in (((), "250 connected 250"), (("--safe",), "250 connected 250/S")):
            with self.subTest(args=args):
                work = self.folder("safe" if args else "normal")
                code, lines = read_out(sim.device, work, *args)
                self.assertEqual(code, 0, lines)
                self.assertIn(connected, lines)
                self.assertIsNotNone(SUMMARY.fullmatch(lines[-2]), lines[-2])
        acknowledged = [e for e in sim.read_log() if e.direction == "in" and e.byte == 0xFC]
        self.assertGreater(len(acknowledged), 40 * 8)

    def test_a_folder_that_takes_no_file_gives_5_and_keeps_the_older_files(self):
        sim_control.make_state(os.path.join(self.tmp, "instrument.json"), "--records", "40",
                               *STILL)
        sim = self.sim()
        work = self.folder("work")
        code, _ = read_out(sim.device, work)
        self.assertEqual(code, 0)
        older = files_of(work)
        for name in older:
            with open(os.path.join(work, name), "wb") as f:
                f.write(b"older\r\n")
        os.chmod(work, 0o555)
        self.addCleanup(os.chmod, work, 0o755)
        # root writes anywhere unless the capability is taken away
        run_by = ("setpriv", "--bounding-set", "-dac_override") if os.geteuid() == 0 else ()
        code, lines = read_out(sim.device, work, run_by=run_by)
        self.assertEqual(code, 5, lines)
        self.assertIn("GRESKA:", lines[-2])
        self.assertIn("nije zapisana", lines[-2])
        self.assertEqual(files_of(work), {name: b"older\r\n" for name in older})

    def test_an_instrument_that_falls_silent_in_the_download(self):
        sim_control.make_state(os.path.join(self.tmp, "instrument.json"), "--records", "2000",
                               *STILL)
        sim = self.sim("--stall-after", "3000")
        work = self.folder("work")
        code, lines = read_out(sim.device, work)
        self.assertEqual(code, 4, lines)
        self.assertIn("transfer aborted", "\n".join(lines))
        self.assertRegex(lines[-2], r"^Dozimetar broj: 1234  Korisnik: Horvat Ivan  GRESKA: "
                                    r"zapisi: instrument ne odgovara")
        self.assertEqual(files_of(work), {})
        self.assertLessEqual(set(commands_sent(sim)), READ_ONLY_COMMANDS)


class Station(unittest.TestCase):
    NUMBERS = (101, 202, 303)

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-station-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.work = os.path.join(self.tmp, "work")
        os.mkdir(self.work)
        self.port = os.path.join(self.tmp, "COM1")

    def instrument(self, number, *args, records=50):
        """A simulator for dosimeter `number` behind the station's port."""
        folder = os.path.join(self.tmp, "sim%d" % number)
        os.makedirs(folder, exist_ok=True)
        sim = sim_control.start_sim("--records", str(records), "--dosimeter", str(number),
                                    *STILL, *args, tmpdir=folder, link=self.port)
        self.addCleanup(sim.stop)
        return sim

    @reads_the_clock
    def test_three_instruments_one_after_another(self):
        archive = os.path.join(self.tmp, "doses.db")
        dz = Dozimetar(("--station", "--archive", archive), com1=self.port, cwd=self.work,
                       timeout=30)
        self.addCleanup(dz.close)
        dz.expect_exact("Stanica: cekam dozimetar na COM1   ESC: kraj")
        # Waiting costs next to nothing.
        time.sleep(1)
        cpu, started = cpu_seconds(dz.child.pid), time.monotonic()
        time.sleep(4)
        share = (cpu_seconds(dz.child.pid) - cpu) / (time.monotonic() - started)
        self.assertLess(share, 0.01)

        sims = []
        for number in self.NUMBERS:
            sim = self.instrument(number)
            sims.append(sim)
            dz.expect(r"\r\n(\d\d:\d\d:\d\d  Dozimetar broj: %d  .*)\r\n" % number)
            line = dz.child.match.group(1)
            # With an archive the wearer's month is held against the levels
            # (the history's exposures may reach the monthly one).
            self.assertRegex(line, r"  zapisa: 50  ukupna doza: [\d.]+ uSv  datoteke: "
                                   r"%03d\d{4}\w\.KEX %03d\d{4}\w\.TXT  arhivirano"
                                   r"(  ISTRA.+ RAZINA: .*)?$" % (number, number))
            # Left in, it is not read again.
            time.sleep(3)
            sim.stop()
            dz.expect_exact("Stanica: cekam dozimetar na COM1")
        dz.send(ESC)
        self.assertEqual(dz.wait_exit(), 0)

        names = sorted(files_of(self.work))
        self.assertEqual([n[:3] for n in names], ["101", "101", "202", "202", "303", "303"])
        for sim in sims:
            self.assertEqual(commands_sent(sim).count(ord("l")), 1)
        with open(os.path.join(self.work, "STANICA.LOG"), "rb") as f:
            log = f.read().decode().split("\r\n")
        self.assertEqual(len(log), 4, log)
        for number, entry in zip(self.NUMBERS, log):
            self.assertRegex(entry, r"^%s  Dozimetar broj: %d  .*  arhivirano(  ISTRAŽNA RAZINA: .*)?$" % (DATE_TIME, number))
            # The files are named by the day of the read-out.
            when = shown_time(re.match(DATE_TIME, entry).groups())
            assert_near_the_clock(self, when, slack=300)
            name = "%03d%02d%02d%s" % (number, when.day, when.month, year_character(when.year))
            self.assertIn("datoteke: %s.KEX %s.TXT" % (name, name), entry)
        listed = subprocess.run([EXPORT_BIN, "--archive", archive, "--list"],
                                capture_output=True, text=True, check=True).stdout
        for number in self.NUMBERS:
            self.assertRegex(listed, r"\n +%d  Horvat Ivan .* +1 +[\d.]+\n" % number)

    def test_an_archive_of_an_earlier_exporter_is_upgraded_whole_by_the_station(self):
        import archive_tools
        import old_archives
        archive = os.path.join(self.tmp, "old.sqlite")
        read_outs = old_archives.grow_schema1(archive, 5)
        records = archive_tools.counts(archive)[1]
        dz = Dozimetar(("--station", "--archive", archive), com1=self.port, cwd=self.work,
                       timeout=60)
        self.addCleanup(dz.close)
        dz.expect_exact("Stanica: cekam dozimetar na COM1   ESC: kraj")
        sim = self.instrument(101)
        dz.expect(r"\r\n(\d\d:\d\d:\d\d  Dozimetar broj: 101  .*)\r\n")
        # (the history's exposures reach the monthly investigation level)
        self.assertRegex(dz.child.match.group(1), r"  arhivirano(  ISTRA.+ RAZINA: .*)?$")
        sim.stop()
        dz.send(ESC)
        self.assertEqual(dz.wait_exit(), 0)
        self.assertEqual(archive_tools.reserve_bytes(archive), 8)
        self.assertEqual(archive_tools.counts(archive), (read_outs + 1, records + 50))
        check = subprocess.run([EXPORT_BIN, "--archive", archive, "--check"],
                               capture_output=True, text=True, timeout=60)
        self.assertEqual(check.returncode, 0, check.stderr)
        self.assertIn("whole (every page and its checksum read)", check.stdout)
        self.assertEqual([n for n in os.listdir(self.tmp) if "old.sqlite" in n], ["old.sqlite"])

    def test_a_failed_import_keeps_the_files_and_says_why(self):
        archive = os.path.join(self.tmp, "doses.db")
        dz = Dozimetar(("--station", "--archive", archive), com1=self.port, cwd=self.work)
        self.addCleanup(dz.close)
        dz.expect_exact("Stanica: cekam dozimetar")
        # The archive the station made at its start turns into something else.
        with open(archive, "w") as f:
            f.write("this is no archive\n")
        self.instrument(101)
        dz.expect(r"\r\n(\d\d:\d\d:\d\d  Dozimetar broj: 101  .*)\r\n")
        self.assertIn("  nije arhivirano: ", dz.child.match.group(1))
        dz.send(ESC)
        self.assertEqual(dz.wait_exit(), 0)
        self.assertEqual(len(files_of(self.work)), 2)

    def test_an_archive_that_cannot_be_opened_or_made_stops_the_station_at_its_start(self):
        sim = self.instrument(101)
        no_archive = os.path.join(self.tmp, "no-archive.db")
        with open(no_archive, "w") as f:
            f.write("this is no archive\n")
        cases = [
            (no_archive, "file is not a database"),
            (os.path.join(self.tmp, "missing", "doses.db"), "No such file or directory"),
        ]
        for archive, reason in cases:
            with self.subTest(archive):
                done = subprocess.run([BIN, "--station", "--archive", archive], cwd=self.work,
                                      env=env_for(self.port), stdin=subprocess.DEVNULL,
                                      capture_output=True, timeout=60)
                out = done.stdout.decode("latin-1")
                self.assertEqual(done.returncode, 8, out)
                self.assertIn("Stanica ne pocinje: arhiva %s: " % archive, out)
                self.assertIn(reason, out)
                self.assertNotIn("cekam dozimetar", out)
        self.assertEqual(files_of(self.work), {})
        self.assertEqual(commands_sent(sim), [])
        # A missing archive in a folder that exists is made at the start.
        archive = os.path.join(self.tmp, "new.db")
        dz = Dozimetar(("--station", "--archive", archive), com1="/nowhere", cwd=self.work)
        self.addCleanup(dz.close)
        dz.expect_exact("Stanica: cekam dozimetar")
        self.assertTrue(os.path.isfile(archive))
        dz.send(ESC)
        self.assertEqual(dz.wait_exit(), 0)

    def test_what_the_import_finds_odd_is_on_the_line_and_in_the_log(self):
        # Dosimeter 404's counter stopped at its 24-bit maximum at record 10.
        folder = os.path.join(self.tmp, "sim404")
        os.makedirs(folder)
        state = os.path.join(folder, "sim_state.json")
        events = []
        for i in range(1, 11):
            total = min(1800000 * i, 0xFFFFFF)
            events.append(bytes([0, i, 0, 0, total >> 16, total >> 8 & 0xFF, total & 0xFF, 0]))
        sim_control.make_state(state, "--firmware", "126", "--dosimeter", "404",
                               "--start", "2026-11-02T08:00:00", events=events,
                               ram={0x38: 0xFF, 0x39: 0xFF, 0x3A: 0xFF})
        sim = sim_control.start_sim(*STILL, "--state", state, tmpdir=folder, link=self.port)
        self.addCleanup(sim.stop)
        archive = os.path.join(self.tmp, "doses.db")
        dz = Dozimetar(("--station", "--archive", archive), com1=self.port, cwd=self.work,
                       timeout=60)
        self.addCleanup(dz.close)
        dz.expect(r"\r\n(\d\d:\d\d:\d\d  Dozimetar broj: 404  .*)\r\n")
        line = dz.child.match.group(1)
        warning = ("arhivirano (upozorenje: counter saturated at record 10: the dose from here "
                   "on is at least ")
        self.assertIn(warning, line)
        dz.send(ESC)
        self.assertEqual(dz.wait_exit(), 0)
        [logged] = self.log_lines()
        self.assertIn(warning, logged)

    def log_lines(self):
        with open(os.path.join(self.work, "STANICA.LOG"), "rb") as f:
            return f.read().decode().split("\r\n")[:-1]

    def test_an_instrument_pulled_out_in_the_middle_is_no_read_out(self):
        dz = Dozimetar(("--station",), com1=self.port, cwd=self.work, timeout=30)
        self.addCleanup(dz.close)
        dz.expect_exact("Stanica: cekam dozimetar")
        pulled = self.instrument(101, "--hangup-after", "2000", records=400)
        dz.expect(r"\r\n(\d\d:\d\d:\d\d  Dozimetar broj: 101  .*)\r\n")
        self.assertRegex(dz.child.match.group(1), r"Korisnik: Horvat Ivan  GRESKA: zapisi: "
                                                   r"instrument ne odgovara - transfer aborted")
        self.assertEqual(files_of(self.work), {})
        pulled.stop()
        dz.expect_exact("Stanica: cekam dozimetar")
        self.instrument(101, records=400)
        dz.expect(r"\r\n(\d\d:\d\d:\d\d  Dozimetar broj: 101  .*)\r\n")
        self.assertIn("  zapisa: 400  ", dz.child.match.group(1))
        dz.send(ESC)
        self.assertEqual(dz.wait_exit(), 0)
        self.assertEqual(len(files_of(self.work)), 2)
        log = self.log_lines()
        self.assertEqual(len(log), 2, log)
        self.assertIn("GRESKA: zapisi:", log[0])
        self.assertIn("  zapisa: 400  ", log[1])

    def test_an_instrument_swapped_with_no_pause_is_read_and_the_older_file_named(self):
        # 1234 and 2234 read on one day share their files' names.  2234 takes
        # the port's name before 1234 goes, so no try ever finds the port
        # silent: the station reads the number while it waits for 1234 to be
        # taken out, and reads 2234.  Its save keeps 1234's files aside, and
        # its line and log say under which names.
        dz = Dozimetar(("--station",), com1=self.port, cwd=self.work, timeout=30)
        self.addCleanup(dz.close)
        dz.expect_exact("Stanica: cekam dozimetar")
        first = self.instrument(1234)
        dz.expect(r"\r\n(\d\d:\d\d:\d\d  Dozimetar broj: 1234  .*)\r\n")
        names = re.search(r"datoteke: (\w+\.KEX) (\w+\.TXT)", dz.child.match.group(1)).groups()
        time.sleep(2.5)  # left in: not read again
        self.instrument(2234)
        first.stop()
        dz.expect_exact("Stanica: dozimetar 1234 zamijenjen dozimetrom 2234", timeout=10)
        dz.expect(r"\r\n(\d\d:\d\d:\d\d  Dozimetar broj: 2234  .*)\r\n")
        line = dz.child.match.group(1)
        kept = ["prijasnja datoteka %s dozimetra 1234 sacuvana je kao %s.~1~" % (n, n)
                for n in names]
        self.assertIn("datoteke: %s %s  %s  %s" % (names + tuple(kept)), line)
        dz.send(ESC)
        self.assertEqual(dz.wait_exit(), 0)
        self.assertEqual(commands_sent(first).count(ord("l")), 1)
        log = self.log_lines()
        self.assertEqual(len(log), 2, log)
        self.assertNotIn("sacuvana", log[0])
        for text in kept:
            self.assertIn(text, log[1])
        for name in names:
            with open(os.path.join(self.work, name + ".~1~"), "rb") as f:
                self.assertIn(b"Dozimetar broj: 1234", f.read())
            with open(os.path.join(self.work, name), "rb") as f:
                self.assertIn(b"Dozimetar broj: 2234", f.read())

    def test_esc_ends_a_read_out_in_progress_and_saves_nothing(self):
        dz = Dozimetar(("--station",), com1=self.port, cwd=self.work, timeout=30)
        self.addCleanup(dz.close)
        dz.expect_exact("Stanica: cekam dozimetar")
        self.instrument(202, "--line-rate", records=4064)
        dz.expect_exact("UKUPNO: 4064")
        pressed = time.monotonic()
        dz.send(ESC)
        dz.expect_exact("GRESKA: zapisi: prekinuto tipkom ESC")
        dz.expect_exact("Stanica: kraj")
        self.assertEqual(dz.wait_exit(), 0)
        self.assertLess(time.monotonic() - pressed, 5)
        self.assertEqual(files_of(self.work), {})
        self.assertIn("GRESKA: zapisi: prekinuto tipkom ESC", self.log_lines()[0])

    def test_esc_gives_up_the_wait_for_an_archive_another_import_holds(self):
        archive = os.path.join(self.tmp, "doses.db")
        dz = Dozimetar(("--station", "--archive", archive), com1=self.port, cwd=self.work,
                       timeout=30)
        self.addCleanup(dz.close)
        dz.expect_exact("Stanica: cekam dozimetar")
        # Another desk's import holds the archive's write lock, for longer
        # than any operator waits.
        holder = sqlite3.connect(archive, isolation_level=None)
        self.addCleanup(holder.close)
        holder.execute("BEGIN IMMEDIATE")
        self.instrument(101)
        dz.expect_exact("cekam arhivu (drugi uvoz je u tijeku)")
        pressed = time.monotonic()
        dz.send(ESC)
        dz.expect(r"\r\n(\d\d:\d\d:\d\d  Dozimetar broj: 101  .*)\r\n")
        self.assertIn("  nije arhivirano: ", dz.child.match.group(1))
        dz.expect_exact("Stanica: kraj")
        self.assertEqual(dz.wait_exit(), 0)
        self.assertLess(time.monotonic() - pressed, 5)
        # The read-out's files stay, to be imported later, and the log says
        # it was not archived.
        self.assertEqual(len(files_of(self.work)), 2)
        self.assertIn("  nije arhivirano: ", self.log_lines()[0])
        holder.execute("ROLLBACK")


if __name__ == "__main__":
    unittest.main()
