"""dozimetar-export against real read-outs: dozimetar reads out dozimetar-sim,
saves the data file with H and the report with I 4, and the exporter's CSV
must give the report's times and doses line by line; then an archive of
read-outs of one dosimeter, with a later read-out and a dose reset between,
whose --period gives the dose the simulator's history holds."""
import csv
import datetime
import decimal
import io
import json
import os
from re import escape as re_escape
import shutil
import subprocess
import tempfile
import unittest

import sim_control
from harness import CTRL_K, ENTER, ESC, Dozimetar, reads_the_clock

EXPORT_BIN = os.environ.get("DOZIMETAR_EXPORT_BIN", "dozimetar-export")
MENU = "Q-Quit=>"
SERVICE_PROMPT = "C-Connect,Q-Quit,ESC-Escape=>"
NAME_PROMPT = "  Unesi prezime i ime korisnika: "
RENAME_QUESTION = "  Zapisi nisu spremljeni (H) - ipak promijeniti korisnika? (D-da) "


def fixed(value, decimals):
    """value with `decimals` digits, halves away from zero, as the report prints it."""
    q = decimal.Decimal(1).scaleb(-decimals)
    return decimal.Decimal(value).quantize(q, rounding=decimal.ROUND_HALF_UP)


def dose_usv(impulses, c):
    return decimal.Decimal(impulses * c) / 26214


def export(*args, check=True):
    proc = subprocess.run([EXPORT_BIN, *args], capture_output=True, text=True, timeout=60)
    if check and proc.returncode != 0:
        raise AssertionError("dozimetar-export %s: exit %d\n%s" % (" ".join(args),
                                                                  proc.returncode, proc.stderr))
    return proc


class SimReadOuts(unittest.TestCase):
    """Read-outs of dozimetar-sim by dozimetar, saved with H, for the
    exporter's tests (no tests of its own)."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-export-")
        self.work = os.path.join(self.tmp, "work")
        os.mkdir(self.work)
        self.state = os.path.join(self.tmp, "state.json")
        self.sim = None
        self.count = 0

    def tearDown(self):
        if self.sim:
            self.sim.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start_sim(self, *args):
        if self.sim:
            self.sim.stop()
        self.sim = sim_control.start_sim("--state", self.state, *args, tmpdir=self.tmp)

    def later(self, hours, *args, still=None):
        """Stops the simulator, and starts it again as if `hours` had passed
        (the counters catching up under `args`).  With `still`, it then starts
        once more under those arguments, so that nothing changes while a
        read-out is on: the state file then holds what the read-out shows."""
        self.sim.stop()
        with open(self.state) as f:
            doc = json.load(f)
        doc["saved_at"] -= int(hours * 3600)
        with open(self.state, "w") as f:
            json.dump(doc, f)
        self.start_sim(*args)
        if still is not None:
            self.start_sim(*still)

    def readout(self, report=False, reset=False):
        """One read-out: download, report to IZLAZ.TXT if asked, H, then Z if asked.
        Returns the path of a copy of the data file and the instrument as it was
        before the reset."""
        dz = Dozimetar(com1=self.sim.device, cwd=self.work)
        try:
            dz.main_screen()
            dz.send(" ")
            dz.expect_exact(MENU)
            dz.send("L")
            dz.expect_exact("UKUPNO:")
            dz.expect_exact("transfer ok")
            dz.expect_exact(MENU)
            if report:
                dz.send("I")
                dz.expect_exact("5: ")
                dz.send("4")
                dz.expect_exact(MENU)
            dz.send("H")
            dz.expect(r"  SAVING: (\w+\.KEX)\r\n")
            name = dz.child.match.group(1)
            dz.expect_exact(MENU)
            state = self.sim.read_state()
            dz.send("z" if reset else "q")
            dz.expect_exact("disconnected")
            dz.main_screen()
            self.assertEqual(dz.quit(), 0)
        finally:
            dz.close()
        self.count += 1
        kept = os.path.join(self.tmp, "readout%d.KEX" % self.count)
        shutil.copy(os.path.join(self.work, name), kept)
        return kept, state

    def rename(self, name):
        """The user name of the instrument set with ! in the service menu and
        written to it with U, as when the dosimeter is handed over.  Its
        records were saved by the read-out before, on another connection: the
        question before a new name is answered with D."""
        dz = Dozimetar(com1=self.sim.device, cwd=self.work)
        try:
            dz.main_screen()
            dz.send(CTRL_K + "w")
            dz.expect_exact(SERVICE_PROMPT)
            dz.send("r")
            dz.expect_exact("transfer ok")
            dz.expect_exact(SERVICE_PROMPT)
            dz.send("!")
            if dz.expect([re_escape(RENAME_QUESTION), re_escape(NAME_PROMPT)]) == 0:
                dz.send("d")
                dz.expect_exact(NAME_PROMPT)
            dz.send(name + ENTER)
            dz.expect_exact(SERVICE_PROMPT)
            dz.send("u")
            dz.expect_exact("  EEprom checksum: ")
            dz.expect_exact(SERVICE_PROMPT)
            dz.send(ESC)
            dz.main_screen()
            self.assertEqual(dz.quit(), 0)
        finally:
            dz.close()
        self.assertEqual(self.sim.read_state().config[64:80], name.encode("cp852").ljust(16))


class ReadOuts(SimReadOuts):
    @reads_the_clock
    def test_csv_gives_the_reports_times_and_doses_line_by_line(self):
        sim_control.make_state(self.state, "--records", "120", "--firmware", "126",
                               "--seed", "7")
        self.start_sim("--record-interval", "0", "--rate", "0", "--special-every", "0")
        kex, state = self.readout(report=True)
        c = state.config[11]
        with open(os.path.join(self.work, "IZLAZ.TXT"), encoding="latin-1", newline="") as f:
            report = f.read().split("\r\n")
        records = report[report.index("", 3) + 1:-1]  # after the summary
        self.assertEqual(len(records), 120)

        proc = export(kex)
        rows = list(csv.DictReader(io.StringIO(proc.stdout, newline="")))
        self.assertEqual(len(rows), len(records))
        specials = 0
        for row, line in zip(rows, records):
            with self.subTest(record=row["record"], line=line):
                when = datetime.datetime.fromisoformat(row["time"])
                self.assertEqual(when.strftime("%d.%m.%y.  %H:%M:%S"), line[:19])
                self.assertEqual(int(line[19:23]), int(row["special_seconds"]))
                self.assertEqual(int(line[28:37]), int(row["impulses"]))
                shown = decimal.Decimal(line[45:56])
                self.assertEqual(line[56:], " uSv")
                self.assertEqual(fixed(dose_usv(int(row["impulses"]), c), 1), shown)
                self.assertEqual(decimal.Decimal(row["dose_usv"]),
                                 fixed(dose_usv(int(row["impulses"]), c), 4))
                self.assertEqual(row["kind"], "special" if int(row["special_seconds"]) else
                                 "ordinary")
                self.assertEqual(row["unit_in_file"], "uSv")
                specials += row["kind"] == "special"
        self.assertGreater(specials, 0)

        doc = json.loads(export("--json", kex).stdout)
        self.assertEqual(doc["files"][0]["factor_c"], c)
        self.assertEqual(len(doc["files"][0]["records"]), 120)
        self.assertEqual(doc["errors"], [])

    @reads_the_clock
    def test_archive_across_a_later_readout_and_a_dose_reset(self):
        # The history ends well before now, so that the hours the simulator is
        # sent ahead below still lie before the dose reset's time stamp.
        start = datetime.datetime.now().replace(microsecond=0) - datetime.timedelta(hours=40)
        sim_control.make_state(self.state, "--records", "30", "--firmware", "126",
                               "--seed", "11", "--start", start.isoformat())
        running = ("--record-interval", "3600", "--rate", "2", "--special-every", "0")
        still = ("--record-interval", "0", "--rate", "0", "--special-every", "0")
        self.start_sim(*still)
        archive = os.path.join(self.tmp, "archive.sqlite")

        first, _ = self.readout()
        self.assertIn("30 records added", export("--archive", archive, first).stdout)
        self.assertIn("already in the archive, nothing added",
                      export("--archive", archive, first).stdout)

        # Three and a half hours later, a second read-out of the same period;
        # then a dose reset.
        self.later(3.5, *running, still=still)
        second, before_reset = self.readout(reset=True)
        self.assertEqual(len(before_reset.records), 33)
        self.assertIn("3 records added, 30 already in the archive",
                      export("--archive", archive, second).stdout)

        # Five hours after the reset, the third read-out: a new measuring period.
        self.later(5.5, *running, still=still)
        third, after = self.readout()
        self.assertEqual(len(after.records), 5)
        self.assertIn("5 records added, 0 already", export("--archive", archive, third).stdout)

        # Each period's dose is the instrument's total at its last read-out,
        # with the dose since its last record.
        c = after.config[11]
        total = lambda r: r[4] << 16 | r[5] << 8 | r[6]
        ram_total = lambda s: s.ram[0x38] << 16 | s.ram[0x39] << 8 | s.ram[0x3A]
        self.assertGreater(ram_total(before_reset), total(before_reset.records[-1]))
        period1 = dose_usv(ram_total(before_reset), c)
        period2 = dose_usv(ram_total(after), c)
        self.assertGreater(period1, 0)
        self.assertGreater(period2, 0)

        def span(frm, to):
            out = export("--archive", archive, "--period", frm + ".." + to, "--dosimeter",
                         "1234", "--csv").stdout
            rows = list(csv.DictReader(io.StringIO(out, newline="")))
            self.assertEqual(len(rows), 1)
            return decimal.Decimal(rows[0]["dose_usv"]), int(rows[0]["measuring_periods"])

        def near(shown, exact):
            """A dose printed with 4 decimals is the exact one, rounded."""
            self.assertLessEqual(abs(shown - exact), decimal.Decimal("0.0000501"),
                                 "%s against %s" % (shown, exact))

        whole, periods = span("2000-01-01", "2099-12-31")
        near(whole, period1 + period2)
        self.assertEqual(periods, 2)
        # The reset came in the same second as the read-out before it (whose
        # own point closes period 1): the second after it holds period 2 alone.
        start = datetime.datetime(after.config[96] + 1900, *after.config[97:102])
        start += datetime.timedelta(seconds=1)
        self.assertEqual(span(start.isoformat(), "2099-12-31"), (fixed(period2, 4), 1))

        listing = export("--archive", archive, "--list", "--csv").stdout
        rows = list(csv.DictReader(io.StringIO(listing, newline="")))
        self.assertEqual([(r["dosimeter"], r["read_outs"]) for r in rows], [("1234", "3")])
        near(decimal.Decimal(rows[0]["total_dose_usv"]), period1 + period2)

        # A foreign file is refused and left as it was.
        foreign = os.path.join(self.tmp, "notes.sqlite")
        with open(foreign, "wb") as f:
            f.write(b"not a database" * 100)
        proc = export("--archive", foreign, "--list", check=False)
        self.assertEqual(proc.returncode, 1)
        self.assertIn("refused: file is not a database", proc.stderr)


if __name__ == "__main__":
    unittest.main()
