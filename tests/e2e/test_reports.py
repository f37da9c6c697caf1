"""Reports and files against dozimetar-sim: the dose report on the screen, in
IZLAZ.TXT, in the dated .TXT and through a print command, the dated .KEX data
file, and what an operator sees when a printer or the disk fails."""
import datetime
import decimal
import os
import resource
import shutil
import stat
import tempfile
import unittest

import pexpect

import sim_control
from harness import DATE_TIME, Dozimetar, assert_near_the_clock, reads_the_clock, shown_time

MENU = "Q-Quit=>"
START = datetime.datetime(2011, 8, 7, 9, 5, 3)
USER = "Ivana Horvat"
TOTAL = 0x012345  # impulses in RAM 0x38-0x3A


def record(i):
    """Record i of the instrument: dates that cross months, a year and 29 February."""
    hours, total = 4 * i * i, 25 * i * i
    return bytes([hours >> 8, hours & 0xFF, 7 * i % 60, 13 * i % 60,
                  total >> 16, (total >> 8) & 0xFF, total & 0xFF, 30 if i % 10 == 0 else 0])


def fixed(value, decimals):
    """value with `decimals` digits, halves away from zero."""
    q = decimal.Decimal(1).scaleb(-decimals)
    return str(decimal.Decimal(value).quantize(q, rounding=decimal.ROUND_HALF_UP))


def year_character(year):
    return "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[(year - 1997) % 36]


def dated_name(extension, day, dosimeter=1234):
    """The name of the file of `day`: last three digits of the number, day,
    month, year."""
    text = str(dosimeter % 1000 * 10000 + day.day * 100 + day.month)
    if len(text) in (5, 6):
        text = text.rjust(7, "0")
    return text + year_character(day.year) + extension


@reads_the_clock
class Reports(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-reports-")
        self.work = os.path.join(self.tmp, "work")
        os.mkdir(self.work)
        self.records = [record(i) for i in range(1, 41)]
        state = os.path.join(self.tmp, "state.json")
        self.state = sim_control.make_state(
            state, "--firmware", "126", "--dosimeter", "1234", "--user", USER,
            "--start", START.isoformat(), events=self.records,
            ram={0x38: TOTAL >> 16, 0x39: (TOTAL >> 8) & 0xFF, 0x3A: TOTAL & 0xFF})
        self.sim = sim_control.start_sim("--state", state, "--record-interval", "0",
                                         "--rate", "0", tmpdir=self.tmp)
        self.dz = None

    def tearDown(self):
        if self.dz:
            self.dz.close()
        self.sim.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start(self, **env):
        self.dz = Dozimetar(com1=self.sim.device, cwd=self.work, env=env)
        self.main_screen()
        self.dz.send(" ")
        self.dz.expect_exact(MENU)

    def main_screen(self):
        """Waits for the main screen; its date and time are those of the next
        read-out (self.read_out_time), which names the dated files."""
        self.dz.expect("Danas je " + DATE_TIME)
        self.read_out_time = shown_time(self.dz.child.match.groups())
        assert_near_the_clock(self, self.read_out_time)
        self.dz.main_screen()

    def key(self, k, until=MENU):
        self.dz.send(k)
        self.dz.expect_exact(until)
        return self.dz.before()

    def download(self):
        self.assertIn("transfer ok", self.key("L"))

    def report_to(self, destination):
        self.dz.send("I")
        self.dz.expect_exact("  1: ekran   2: LPT1   3: LPT2   4: \"IZLAZ.TXT\"   5: ")
        self.dz.expect(r"(\w+\.TXT)\r\n")
        name = self.dz.child.match.group(1)
        return name, self.key(destination)

    def read(self, name):
        with open(os.path.join(self.work, name), "rb") as f:
            return f.read()

    # What the instrument holds, as the files must show it.
    def summary_lines(self):
        c = self.state.config[11]
        unit = " uSv    "
        dose = fixed(decimal.Decimal(TOTAL * c) / 26214, 1).rjust(9)
        when = self.read_out_time
        return [
            "",
            "  Dozimetar broj: 1234",
            "  Korisnik: " + USER.ljust(16),
            "  Startno vrijeme   : 7.8.2011. 09:05:03",
            "  Vrijeme ocitavanja: %d.%d.%d. %s" % (when.day, when.month, when.year,
                                                    when.strftime("%H:%M:%S")),
            None,  # the source label: whatever byte 7 holds
            "  ukupna doza: " + dose + unit + str(TOTAL).rjust(8) + " impulsa",
            "  40 zapisa u memoriji  Brojac: 40",
        ]

    def check_summary(self, lines):
        for got, want in zip(lines, self.summary_lines()):
            if want is None:
                self.assertTrue(got.startswith("  Instrument je podesen na "), got)
            elif want.startswith("  Vrijeme ocitavanja"):
                self.assertTrue(got.startswith(want), got)
            else:
                self.assertEqual(got, want)

    def report_lines(self):
        c = self.state.config[11]
        lines = []
        for r in self.records:
            when = START + datetime.timedelta(hours=r[0] << 8 | r[1], minutes=r[2], seconds=r[3])
            total = r[4] << 16 | r[5] << 8 | r[6]
            dose = fixed(decimal.Decimal(total * c) / 26214, 1)
            lines.append(when.strftime("%d.%m.%y.  %H:%M:%S") + str(r[7]).rjust(4) + " sec " +
                         str(total).rjust(9) + " impulsa" + dose.rjust(11) + " uSv")
        return lines

    def check_report(self, data):
        self.assertTrue(data.endswith(b"\r\n"))
        lines = data.decode("latin-1").split("\r\n")[:-1]
        self.assertEqual(lines[:2], ["", "  Dozimetrijski izvjestaj za: "])
        self.check_summary(lines[2:10])
        self.assertEqual(lines[10], "")
        self.assertEqual(lines[11:], self.report_lines())

    def test_screen_report_waits_before_records_16_and_32(self):
        self.start()
        self.download()
        lines = self.report_lines()
        self.dz.send("I")
        self.dz.expect_exact("5: ")
        self.dz.send("1")
        for shown, hidden in ((15, 16), (31, 32)):
            self.dz.expect_exact("  " + lines[shown - 1] + "\r\n")
            with self.assertRaises(pexpect.TIMEOUT, msg="record %d before a key" % hidden):
                self.dz.expect_exact(lines[hidden - 1], timeout=0.7)
            self.dz.send("x")
        self.dz.expect_exact("  " + lines[39] + "\r\n")
        self.dz.expect_exact(MENU)
        self.assertEqual(os.listdir(self.work), [])
        self.key("Q", "SPACE: connect")
        self.assertEqual(self.dz.quit(), 0)

    def test_report_files_printer_and_data_file(self):
        printed = os.path.join(self.tmp, "printed.txt")
        script = os.path.join(self.tmp, "store-print")
        with open(script, "w") as f:
            f.write('#!/bin/sh\ncat > "$1"\necho "request id is lp-1 (1 file(s))"\n')
        os.chmod(script, stat.S_IRWXU)
        self.start(DOZIMETAR_LPT1="|%s %s" % (script, printed))
        self.download()

        name, _ = self.report_to("4")
        self.assertEqual(name, dated_name(".TXT", self.read_out_time))
        self.check_report(self.read("IZLAZ.TXT"))
        self.assertEqual(self.report_to("5")[0], name)
        self.check_report(self.read(name))
        screen = self.report_to("2")[1]
        self.assertIn("  request id is lp-1 (1 file(s))", screen)
        self.assertNotIn("Greska", screen)
        with open(printed, "rb") as f:
            self.assertEqual(f.read(), self.read("IZLAZ.TXT"))

        screen = self.key("H")
        kex = name[:-4] + ".KEX"
        self.assertIn("  SAVING: " + kex + "\r\n", screen)
        lines = self.read(kex).decode("latin-1").split("\r\n")
        self.assertEqual(lines[-1], "")
        self.check_summary(lines[0:8])
        self.assertEqual(lines[8], "  Osjetljivost: " + self.calibration())
        self.assertEqual(len(lines[9:-1]), 40)
        for i, (line, r) in enumerate(zip(lines[9:-1], self.records), 1):
            self.assertEqual(line, "%3d:%6d%3d%3d%9d%4d" % (
                i, r[0] << 8 | r[1], r[2], r[3], r[4] << 16 | r[5] << 8 | r[6], r[7]))
        self.assertEqual(sorted(os.listdir(self.work)), sorted([name, kex, "IZLAZ.TXT"]))
        self.key("Q", "SPACE: connect")
        self.assertEqual(self.dz.quit(), 0)

    def test_dated_files_of_another_dosimeter_with_the_same_name_are_kept(self):
        # Dosimeter 2234 on COM2: its dated files have the names of 1234's.
        other_tmp = tempfile.mkdtemp(prefix="dz-reports-other-")
        self.addCleanup(shutil.rmtree, other_tmp, True)
        other = sim_control.start_sim("--dosimeter", "2234", "--records", "5", "--firmware", "126",
                                      "--record-interval", "0", "--rate", "0", tmpdir=other_tmp)
        self.addCleanup(other.stop)
        self.dz = Dozimetar(com1=self.sim.device, com2=other.device, cwd=self.work)

        def save_all():
            """H, I with 5, and $ in the backup menu (whose Q ends the read-out menu)."""
            screens = [self.key("H")]
            screens.append(self.report_to("5")[1])
            self.dz.send("!")
            self.dz.expect_exact("  Unesi prezime i ime korisnika: ")
            self.dz.send("#\r")
            self.dz.expect_exact("Q-Quit=>")
            screens.append(self.key("$", "Q-Quit=>"))
            self.key("Q", "SPACE: connect")
            return screens

        def owner(name):
            text = self.read(name).decode("latin-1")
            return text[text.index("Dozimetar broj: "):].split()[2]

        self.main_screen()
        self.dz.send(" ")
        self.dz.expect_exact(MENU)
        names = [dated_name(ext, self.read_out_time) for ext in (".KEX", ".TXT", ".HEX")]
        self.download()
        for screen in save_all():
            self.assertNotIn("sacuvana", screen)
        first = {name: self.read(name) for name in names}

        self.dz.send("\t")  # COM2
        self.main_screen()
        self.dz.send(" ")
        self.dz.expect_exact("  Dozimetar broj: 2234")
        self.dz.expect_exact(MENU)
        self.download()
        for name, screen in zip(names, save_all()):
            self.assertIn("  Prijasnja datoteka %s dozimetra 1234 sacuvana je kao %s.~1~\r\n"
                          % (name, name), screen)
            self.assertEqual(owner(name), "2234")
            self.assertEqual(self.read(name + ".~1~"), first[name])

        # The same dosimeter again: its own file is replaced, nothing kept.
        self.dz.send(" ")
        self.dz.expect_exact(MENU)
        self.download()
        for screen in save_all():
            self.assertNotIn("sacuvana", screen)
        self.assertEqual(sorted(os.listdir(self.work)),
                         sorted(names + [name + ".~1~" for name in names]))
        self.assertEqual(self.dz.quit(), 0)

    def calibration(self):
        cfg = self.state.config

        def divider(b):
            return 1 if b & 8 else 2 ** ((b & 7) + 1)
        return "%d%4d%4d%8d%4d" % (cfg[1] << 8 | cfg[2], divider(cfg[0]), cfg[7],
                                   cfg[5] << 8 | cfg[6], divider(cfg[4]))

    def test_failed_printers_and_missing_directory_are_reported(self):
        self.start(DOZIMETAR_LPT1="/dev/full", DOZIMETAR_LPT2="|cat >/dev/null; exit 4")
        self.download()
        screen = self.report_to("2")[1]
        self.assertIn("  Greska: ispis na LPT1 (/dev/full) nije uspio: No space left on device\r\n"
                      "  Ispis na LPT1 nije obavljen.\r\n", screen)
        screen = self.report_to("3")[1]
        self.assertIn("  Greska: ispis na LPT2 (|cat >/dev/null; exit 4) nije uspio: "
                      "naredba je zavrsila sa statusom 4\r\n"
                      "  Ispis na LPT2 nije obavljen.\r\n", screen)

        os.rmdir(self.work)  # the working directory goes away under the program
        name, screen = self.report_to("4")
        self.assertIn("  Greska: datoteka IZLAZ.TXT se ne moze otvoriti: "
                      "No such file or directory\r\n"
                      "  Datoteka IZLAZ.TXT nije zapisana.\r\n", screen)
        screen = self.key("H")
        kex = name[:-4] + ".KEX"
        self.assertIn("  SAVING: " + kex + "\r\n  Greska: datoteka " + kex +
                      " se ne moze otvoriti: No such file or directory\r\n"
                      "  Datoteka " + kex + " nije zapisana.\r\n", screen)
        self.assertFalse(os.path.exists(self.work))
        # The program goes on as before.
        self.key("Q", "SPACE: connect")
        self.assertEqual(self.dz.quit(), 0)

    def test_write_that_fails_keeps_the_older_file(self):
        older = b"the report of last month\r\n"
        with open(os.path.join(self.work, "IZLAZ.TXT"), "wb") as f:
            f.write(older)
        # A disk that takes no more than 2000 bytes from the program (a file
        # size limit holds for root as well).
        soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
        resource.setrlimit(resource.RLIMIT_FSIZE, (2000, hard))
        try:
            self.start()
        finally:
            resource.setrlimit(resource.RLIMIT_FSIZE, (soft, hard))
        self.download()
        screen = self.report_to("4")[1]
        self.assertIn("  Greska: pisanje datoteke IZLAZ.TXT nije uspjelo: File too large\r\n"
                      "  Datoteka IZLAZ.TXT nije zapisana. Prijasnja datoteka tog imena "
                      "ostaje nepromijenjena.\r\n", screen)
        self.assertEqual(self.read("IZLAZ.TXT"), older)
        self.assertEqual(os.listdir(self.work), ["IZLAZ.TXT"])
        self.key("Q", "SPACE: connect")
        self.assertEqual(self.dz.quit(), 0)


if __name__ == "__main__":
    unittest.main()
