"""Who the register credits a dose to, when a dosimeter changes hands between
two read-outs of one measuring period and the files are not as tidy as the
instrument's clock would make them: an instrument clock behind the PC's, a
record taken on the read-out's second, records lost from the end of a file,
two desks whose PC clocks disagree.
Every view (--people, --period --by wearer, --year-summary), of an SQLite
archive and of a PostgreSQL register alike, must give each wearer exactly the
dose between the read-out before and the one naming them, as the test works
it out from the files' own totals."""
import csv
import io
import os
import shutil
import subprocess
import tempfile
import unittest
from decimal import ROUND_HALF_UP, Decimal

import pg_server
from kex_fixture import kex_bytes

EXPORT_BIN = os.environ.get("DOZIMETAR_EXPORT_BIN", "dozimetar-export")

STEP = 1000  # impulses a record; the fixture's records come one an hour from 07:00 on 2 November


def usv(impulses):
    return str((Decimal(impulses) * 100 / 26214).quantize(Decimal("0.0001"), ROUND_HALF_UP))


def data_file(folder, name, user, records, read_out, stored=None, extra=0):
    """A fixture read-out whose summary may count more records than the file
    holds (`stored`) and whose total is `extra` impulses above the last record."""
    lines = kex_bytes(user=user, records=records, step=STEP, read_out=read_out).split(b"\r\n")
    total = records * STEP + extra
    for i, line in enumerate(lines):
        if line.startswith(b"  ukupna doza"):
            shown = Decimal(total * 100) / 26214
            lines[i] = b"  ukupna doza: %9s uSv %11d impulsa" % (
                str(shown.quantize(Decimal("0.1"), ROUND_HALF_UP)).encode(), total)
        elif stored is not None and b"zapisa u memoriji" in line:
            lines[i] = b"  %d zapisa u memoriji  Brojac: %d" % (stored, stored)
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(b"\r\n".join(lines))
    return path


server = None


def setUpModule():
    global server
    server = pg_server.PgServer()
    server.start()


def tearDownModule():
    server.stop()


def rows(*args):
    proc = subprocess.run([EXPORT_BIN, *args, "--csv"], capture_output=True, timeout=30,
                          env=dict(os.environ, TZ="UTC"))
    assert proc.returncode == 0, proc.stderr
    return list(csv.DictReader(io.StringIO(proc.stdout.decode())))


class Attribution(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="dz-attribution-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_each_wearer_gets_the_dose_up_to_the_read_out_that_names_them(self):
        # (what the files are like, Ivana's read-out, her dose in impulses).
        # Marko's read-out of 60 records always follows on 4 November 20:00.
        cases = [
            ("in order", dict(records=40, read_out=(2026, 11, 3, 23, 30, 0)), 40 * STEP),
            # The instrument's clock is behind: record 41 is stamped 00:00, before
            # the read-out at 00:30 that does not hold it.
            ("instrument clock behind", dict(records=40, read_out=(2026, 11, 4, 0, 30, 0)),
             40 * STEP),
            # Record 41 is stamped on the second of the read-out before it.
            ("record on the read-out's second", dict(records=40, read_out=(2026, 11, 4, 0, 0, 0)),
             40 * STEP),
            # The last ten records never reached the file; the summary's total did.
            ("records lost from the end",
             dict(records=30, stored=40, extra=10 * STEP, read_out=(2026, 11, 4, 0, 30, 0)),
             40 * STEP),
            # The dose since the last record counts as hers.
            ("dose after the last record", dict(records=40, extra=400, read_out=(2026, 11, 4, 0, 30, 0)),
             40 * STEP + 400),
            # Her desk's PC clock is ahead of his: her read-out of 40 records is
            # stamped after his of 60.
            ("desk clock ahead", dict(records=40, read_out=(2026, 11, 4, 22, 0, 0)), 40 * STEP),
        ]
        for n, (what, ivana, dose) in enumerate(cases):
            folder = tempfile.mkdtemp(dir=self.dir)
            files = [data_file(folder, "A.KEX", "Ivana", **ivana),
                     data_file(folder, "B.KEX", "Marko", 60, (2026, 11, 4, 20, 0, 0))]
            server.sql("CREATE DATABASE attribution%d" % n)
            for backend, archive in (("SQLite", os.path.join(folder, "a.sqlite")),
                                     ("PostgreSQL", server.uri(database="attribution%d" % n))):
                with self.subTest(what, backend=backend):
                    self.check(archive, files, dose)

    def check(self, archive, files, dose):
        proc = subprocess.run([EXPORT_BIN, "--archive", archive, "--init", *files],
                              capture_output=True, timeout=30, env=dict(os.environ, TZ="UTC"))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        want = {"Ivana": usv(dose), "Marko": usv(60 * STEP - dose)}
        listed = rows("--archive", archive, "--list")
        self.assertEqual([(r["user"], r["total_dose_usv"]) for r in listed],
                         [("Marko", usv(60 * STEP))])
        people = {r["wearer"]: r["dose_usv"] for r in rows("--archive", archive, "--people")}
        period = {r["wearer"]: r["dose_usv"] for r in
                  rows("--archive", archive, "--period", "2026-11-01..2026-11-30", "--by", "wearer")}
        year = {r["wearer"]: r["m11_usv"] for r in
                rows("--archive", archive, "--year-summary", "2026", "--now", "2026-12-01")}
        self.assertEqual(people, want)
        self.assertEqual(period, want)
        self.assertEqual(year, want)
        # Records 31 to 35 (14:00 to 18:00 on the 3rd) are hers in every case,
        # also where her file lost them and only his read-out brought them.
        hours = {r["wearer"]: r["dose_usv"] for r in
                 rows("--archive", archive, "--period", "2026-11-03T14:00..2026-11-03T18:00",
                      "--by", "wearer")}
        self.assertEqual(hours, {"Ivana": usv(5 * STEP), "Marko": usv(0)})
        # One wearer's dose by dosimeter names that wearer, not the dosimeter's latest.
        for name in want:
            picked = rows("--archive", archive, "--period", "2026-11-01..2026-11-30",
                          "--wearer", name)
            self.assertEqual([(r["user"], r["dose_usv"]) for r in picked], [(name, want[name])])
        # Her own days, and his, add up to the same.
        days = [rows("--archive", archive, "--period", "2026-11-%02d..2026-11-%02d" % (d, d),
                     "--by", "wearer") for d in (2, 3, 4)]
        for name in want:
            total = sum(Decimal(r["dose_usv"]) for day in days for r in day if r["wearer"] == name)
            self.assertLessEqual(abs(total - Decimal(want[name])), Decimal("0.0003"), name)

if __name__ == "__main__":
    unittest.main()
