"""The dose register of dozimetar-export end to end: per-wearer doses against
what dozimetar-sim's state says was read out (two wearers, two dose resets,
overlapping read-outs), a saturated counter, record times across the end of
summer time, an archive of schema 1 migrated with nothing lost, imports on
the disk before they are reported, and --period's checked input."""
import csv
import datetime
import decimal
import io
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import zoneinfo

import register_files
import sim_control
from harness import reads_the_clock
from test_export import EXPORT_BIN, SimReadOuts, dose_usv, export, fixed

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "archive")
ZAGREB = {"TZ": "Europe/Zagreb"}
STILL = ("--record-interval", "0", "--rate", "0", "--special-every", "0")
RUNNING = ("--record-interval", "3600", "--rate", "2", "--special-every", "0")


def run(*args, env=None):
    return subprocess.run([EXPORT_BIN, *args], capture_output=True, text=True, timeout=120,
                          env=dict(os.environ, **(env or {})))


def rows(text):
    return list(csv.DictReader(io.StringIO(text, newline="")))


def ram_total(state):
    return state.ram[0x38] << 16 | state.ram[0x39] << 8 | state.ram[0x3A]


def record_total(record):
    return record[4] << 16 | record[5] << 8 | record[6]


class SimRegister(SimReadOuts, unittest.TestCase):
    def near(self, shown, exact):
        """A dose printed with 4 decimals is the exact one, rounded."""
        self.assertLessEqual(abs(decimal.Decimal(shown) - exact), decimal.Decimal("0.0000501"),
                             "%s against %s" % (shown, exact))

    @reads_the_clock
    def test_each_wearer_has_the_dose_read_out_for_them(self):
        start = datetime.datetime.now().replace(microsecond=0) - datetime.timedelta(hours=40)
        sim_control.make_state(self.state, "--records", "20", "--firmware", "126", "--seed", "5",
                               "--start", start.isoformat(), "--user", "Babić Željka")
        self.start_sim(*STILL)
        kept = []  # (file, state at the read-out)
        kept.append(self.readout())
        self.later(2.5, *RUNNING, still=STILL)
        kept.append(self.readout())  # overlaps the first
        self.rename("Đurić Željka")  # handed over
        self.later(3.5, *RUNNING, still=STILL)
        kept.append(self.readout(reset=True))
        self.later(4.5, *RUNNING, still=STILL)
        kept.append(self.readout(reset=True))
        self.later(2.5, *RUNNING, still=STILL)
        kept.append(self.readout())

        # What the instrument's own counters say each wearer carried: each
        # read-out closes the stretch since the one before in its period.
        c = kept[-1][1].config[11]
        expected, last = {}, {}
        for _, state in kept:
            period = bytes(state.config[96:102])
            wearer = state.config[64:80].decode("cp852").rstrip(" ")
            total = ram_total(state)
            expected[wearer] = expected.get(wearer, 0) + total - last.get(period, 0)
            last[period] = total
        self.assertEqual(len(last), 3, "three measuring periods")
        self.assertEqual(set(expected), {"Babić Željka", "Đurić Željka"})
        # The dose since the last record before a reset is in the read-out.
        self.assertGreater(ram_total(kept[2][1]), record_total(kept[2][1].records[-1]))

        archive = os.path.join(self.tmp, "register.sqlite")
        export("--archive", archive, *[k for k, _ in kept])
        people = {r["wearer"]: r for r in rows(export("--archive", archive, "--people",
                                                      "--csv").stdout)}
        self.assertEqual(set(people), set(expected))
        for wearer, impulses in expected.items():
            with self.subTest(wearer=wearer):
                self.near(people[wearer]["dose_usv"], dose_usv(impulses, c))
                self.assertEqual(people[wearer]["dosimeters"], "1234")
                self.assertEqual(people[wearer]["lower_bound"], "false")
        self.assertEqual(people["Babić Željka"]["read_outs"], "2")
        self.assertEqual(people["Đurić Željka"]["read_outs"], "3")
        by_wearer = {r["wearer"]: r["dose_usv"] for r in rows(export(
            "--archive", archive, "--period", "2000-01-01..2099-12-31", "--by", "wearer",
            "--csv").stdout)}
        for wearer, impulses in expected.items():
            self.near(by_wearer[wearer], dose_usv(impulses, c))
        one = rows(export("--archive", archive, "--period", "2000-01-01..2099-12-31", "--wearer",
                          "Babić Željka", "--csv").stdout)
        self.assertEqual(len(one), 1)
        self.near(one[0]["dose_usv"], dose_usv(expected["Babić Željka"], c))
        listing = rows(export("--archive", archive, "--list", "--csv").stdout)
        self.assertEqual(listing[0]["user"], "Đurić Željka")
        self.near(listing[0]["total_dose_usv"], dose_usv(sum(expected.values()), c))

        # A name or number the register does not hold: an empty answer and a note.
        for args, note in ((["--wearer", "Babić"], 'no wearer "Babić"'),
                           (["--dosimeter", "4321"], "no dosimeter 4321")):
            proc = run("--archive", archive, "--period", "2000-01-01..2099-12-31", *args,
                       "--csv")
            self.assertEqual(proc.returncode, 0, proc.stderr)
            self.assertEqual(len(rows(proc.stdout)), 0)
            self.assertIn(note, proc.stderr)

    def test_a_saturated_counter_gives_a_lower_bound(self):
        events = []
        for i in range(1, 11):
            total = min(1800000 * i, 0xFFFFFF)
            events.append(bytes([0, i, 0, 0, total >> 16, total >> 8 & 0xFF, total & 0xFF, 0]))
        sim_control.make_state(self.state, "--firmware", "126", "--start", "2026-11-02T08:00:00",
                               events=events, ram={0x38: 0xFF, 0x39: 0xFF, 0x3A: 0xFF})
        self.start_sim(*STILL)
        kex, state = self.readout()
        self.assertEqual(ram_total(state), 0xFFFFFF)
        proc = run(kex)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(proc.stderr.count("counter saturated at record 10: the dose from here "
                                           "on is at least "), 1, proc.stderr)
        marks = [r["lower_bound"] for r in rows(proc.stdout)]
        self.assertEqual(marks, ["false"] * 9 + ["true"])

        archive = os.path.join(self.tmp, "register.sqlite")
        export("--archive", archive, kex)
        text = export("--archive", archive, "--period", "2026-11-02..2026-11-30").stdout
        self.assertRegex(text, r"\n\s+1234  \S.*>=\s*\d+\.\d{4}\s+1\n")
        span = rows(export("--archive", archive, "--period", "2026-11-02T10:00..2026-11-30",
                           "--csv").stdout)
        self.assertEqual(span[0]["lower_bound"], "true")
        early = rows(export("--archive", archive, "--period", "2026-11-02..2026-11-02T12:00",
                            "--csv").stdout)
        self.assertEqual(early[0]["lower_bound"], "false")
        self.assertIn(">=", export("--archive", archive, "--people").stdout)

    @reads_the_clock
    def test_record_times_are_instants_across_the_end_of_summer_time(self):
        sim_control.make_state(self.state, "--records", "10", "--firmware", "126",
                               "--start", "2026-10-24T22:00:00", "--record-interval", "3600",
                               "--special-every", "0", "--seed", "3")
        self.start_sim(*STILL)
        kex, state = self.readout()
        proc = run(kex, env=ZAGREB)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        zone = zoneinfo.ZoneInfo("Europe/Zagreb")
        start = datetime.datetime(state.config[96] + 1900, *state.config[97:102], tzinfo=zone)
        times = []
        for row, record in zip(rows(proc.stdout), state.records):
            offset = (record[0] << 8 | record[1]) * 3600 + record[2] * 60 + record[3]
            # The instant: the start's plus the seconds, whatever the clocks did.
            instant = (start.astimezone(datetime.timezone.utc) +
                       datetime.timedelta(seconds=offset))
            self.assertEqual(datetime.datetime.fromisoformat(row["time"]), instant)
            self.assertEqual(row["time"], instant.astimezone(zone).isoformat())
            times.append(row["time"])
        self.assertIn("2026-10-25T02:00:00+02:00", times)
        self.assertIn("2026-10-25T02:00:00+01:00", times)

        # --period's local days: the day of the change has 25 hours.
        archive = os.path.join(self.tmp, "register.sqlite")
        self.assertEqual(run("--archive", archive, kex, env=ZAGREB).returncode, 0)
        day = run("--archive", archive, "--period", "2026-10-25..2026-10-25", env=ZAGREB)
        self.assertIn("dose from 2026-10-25T00:00:00+02:00 to 2026-10-25T23:59:59+01:00",
                      day.stdout)


class Register(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-register-")
        self.files = register_files.write_all(self.tmp)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_an_archive_of_schema_1_migrates_with_nothing_lost(self):
        old = os.path.join(self.tmp, "old.sqlite")
        shutil.copy(os.path.join(DATA, "schema1.sqlite"), old)
        fresh = os.path.join(self.tmp, "fresh.sqlite")
        self.assertEqual(run("--archive", fresh, *self.files, env=ZAGREB).returncode, 0)
        queries = (["--list", "--csv"], ["--people", "--csv"], ["--people"],
                   ["--period", "2026-10-01..2026-10-31", "--csv"],
                   ["--period", "2026-10-21..2026-10-22T12:00", "--by", "wearer", "--csv"])
        for args in queries:
            with self.subTest(args=args):
                migrated = run("--archive", old, *args, env=ZAGREB)
                self.assertEqual(migrated.returncode, 0, migrated.stderr)
                self.assertEqual(migrated.stdout, run("--archive", fresh, *args, env=ZAGREB).stdout)
        people = {r["wearer"]: r["dose_usv"] for r in rows(run(
            "--archive", old, "--people", "--csv", env=ZAGREB).stdout)}
        self.assertEqual(people, {w: str(fixed(dose_usv(n, 100), 4))
                                  for w, n in register_files.WEARER_IMPULSES.items()})
        # The queries read it as it is; the first import brings it up to date.
        import sqlite3
        version = "SELECT user_version FROM pragma_user_version"
        with sqlite3.connect("file:%s?mode=ro" % old, uri=True) as db:
            self.assertEqual(db.execute(version).fetchone()[0], 1)
        again = run("--archive", old, *self.files, env=ZAGREB)
        self.assertEqual(again.stdout.count("already in the archive, nothing added"), 4)
        with sqlite3.connect("file:%s?mode=ro" % fresh, uri=True) as db:
            today = db.execute(version).fetchone()[0]
        with sqlite3.connect("file:%s?mode=ro" % old, uri=True) as db:
            self.assertEqual(db.execute(version).fetchone()[0], today)
            self.assertEqual(db.execute("SELECT count(*) FROM records").fetchone()[0], 92)
            self.assertEqual(db.execute("SELECT count(*) FROM readouts").fetchone()[0], 4)
            # Instants are integer seconds, shown here as UTC text.
            self.assertEqual(db.execute("SELECT strftime('%Y-%m-%dT%H:%M:%SZ', time_utc, "
                                        "'unixepoch') FROM records r JOIN periods p ON "
                                        "r.period = p.id WHERE p.dosimeter = 77 AND number = 7"
                                        ).fetchone()[0], "2026-10-25T01:00:00Z")

    def test_every_import_is_on_the_disk_before_it_is_reported(self):
        archive = os.path.join(self.tmp, "a.sqlite")
        self.assertEqual(run("--archive", archive, self.files[0]).returncode, 0)
        trace = os.path.join(self.tmp, "trace")
        proc = subprocess.run(["strace", "-f", "-s", "256", "-o", trace, "-e", "trace=fsync,fdatasync,write",
                               EXPORT_BIN, "--archive", archive, *self.files[1:]],
                              capture_output=True, text=True, timeout=120,
                              # LeakSanitizer cannot run under ptrace; the
                              # sanitizer build's other checks still do.
                              env={**os.environ, "ASAN_OPTIONS": "detect_leaks=0"})
        self.assertEqual(proc.returncode, 0, proc.stderr)
        with open(trace) as f:
            calls = [line for line in f if re.search(r"\b(fsync|fdatasync|write)\(", line)]
        syncs = [i for i, line in enumerate(calls) if re.search(r"\b(fsync|fdatasync)\(", line)]
        report = [i for i, line in enumerate(calls)
                  if re.search(r"\bwrite\(1, .*records added", line)]
        self.assertTrue(report, "the report was written")
        # Each file's commit is synced (the journal and the archive), and all
        # of it before the report says "added".
        self.assertGreaterEqual(len([i for i in syncs if i < report[0]]), 2 * len(self.files[1:]))

    def test_period_input_is_checked(self):
        archive = os.path.join(self.tmp, "a.sqlite")
        self.assertEqual(run("--archive", archive, *self.files).returncode, 0)
        cases = [("2026-02-30..2026-03-01", "there is no date 2026-02-30"),
                 ("2025-02-29..2025-03-31", "there is no date 2025-02-29"),
                 ("2026-13-01..2026-12-31", "there is no date 2026-13-01"),
                 ("2026-03-01T24:00..2026-03-02", "there is no time 24:00"),
                 ("2026-03-02..2026-03-01", "FROM 2026-03-02 is after TO 2026-03-01"),
                 ("2026/03/01..2026-03-02", "each end of --period is YYYY-MM-DD")]
        for text, message in cases:
            with self.subTest(text=text):
                proc = run("--archive", archive, "--period", text)
                self.assertEqual(proc.returncode, 2)
                self.assertIn(message, proc.stderr)
                self.assertEqual(proc.stdout, "")


if __name__ == "__main__":
    unittest.main()
