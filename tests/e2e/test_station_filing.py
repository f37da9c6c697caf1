"""What the read-out station and `dozimetar --read-out --archive` do with a
read-out once it is saved, against dozimetar-sim: a full and a nearly full
memory said on the line and in STANICA.LOG, the reset of a full memory made
only once the read-out is in the archive (and never when the import failed or
the archive cannot be reached), and the alert of a wearer's dose at a level,
on SQLite and on PostgreSQL, with dozimetar-export --alerts."""
import contextlib
import datetime
import os
import shutil
import sqlite3
import subprocess
import tempfile
import time
import unittest

import pg_server
import sim_control
from register_files import kex
from harness import ESC, Dozimetar, reads_the_clock
from test_station import EXPORT_BIN, MENU, STILL, commands_sent, read_out

WAITING = "Stanica: cekam dozimetar na COM1   ESC: kraj"
ARCHIVED = r"  arhivirano(?: \(upozorenje: [^)]*\))?"


def export(*args):
    return subprocess.run([EXPORT_BIN, *args], capture_output=True, text=True, timeout=120)


def archive_rows(path):
    """Every row of every table of an SQLite archive, table by table, but
    for the moment each read-out was imported."""
    with contextlib.closing(sqlite3.connect(path)) as db:
        tables = [t for (t,) in db.execute(
            "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")]
        rows = {}
        for t in tables:
            columns = ", ".join('"%s"' % c for (_, c, *_) in db.execute('PRAGMA table_info("%s")' % t)
                                if c != "imported_at")
            rows[t] = sorted(db.execute('SELECT %s FROM "%s"' % (columns, t)).fetchall(), key=repr)
        return rows


def pointer(state):
    return state.ram[0x75] << 8 | state.ram[0x76]


class NearlyFull(unittest.TestCase):
    """A memory within 10 % of full, at the desk and in --read-out."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-nearly-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        state = os.path.join(self.tmp, "instrument.json")
        sim_control.make_state(state, "--records", "3700", *STILL)
        self.sim = sim_control.start_sim(*STILL, "--state", state, tmpdir=self.tmp)
        self.addCleanup(self.sim.stop)

    def test_the_desk_and_the_read_out_say_it(self):
        said = "  memorija skoro puna: 3700 od 4064 zapisa (91 %) - uskoro resetirati dozimetar"
        dz = Dozimetar(com1=self.sim.device, cwd=self.tmp, timeout=30)
        self.addCleanup(dz.close)
        dz.main_screen()
        dz.send(" ")
        dz.expect_exact(said)
        dz.expect_exact(MENU)
        dz.send("Q")
        dz.main_screen()
        self.assertEqual(dz.quit(), 0)
        code, lines = read_out(self.sim.device, self.tmp)
        self.assertEqual(code, 0, lines)
        self.assertIn(said, lines)
        self.assertIn("  zapisa: 3700  ukupna doza: ", lines[-2])
        self.assertIn("  memorija skoro puna: 3700 od 4064 zapisa (91 %)  datoteke: ", lines[-2])


class StationReset(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-filing-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.work = os.path.join(self.tmp, "work")
        os.mkdir(self.work)
        self.port = os.path.join(self.tmp, "COM1")
        self.archive = os.path.join(self.tmp, "doses.sqlite")

    def station(self, *args):
        dz = Dozimetar(("--station", "--archive", self.archive, *args), com1=self.port,
                       cwd=self.work, timeout=90)
        self.addCleanup(dz.close)
        dz.expect_exact(WAITING)
        return dz

    def instrument(self, records):
        folder = os.path.join(self.tmp, "sim%d" % records)
        os.makedirs(folder, exist_ok=True)
        sim = sim_control.start_sim("--records", str(records), "--dosimeter", "1234", *STILL,
                                    tmpdir=folder, link=self.port)
        self.addCleanup(sim.stop)
        return sim

    def result_line(self, dz):
        dz.expect(r"\r\n(\d\d:\d\d:\d\d  Dozimetar broj: 1234  [^\r\n]*)\r\n")
        return dz.child.match.group(1)

    def log(self):
        with open(os.path.join(self.work, "STANICA.LOG"), "rb") as f:
            return f.read().decode().split("\r\n")

    def test_a_full_memory_is_reset_once_its_read_out_is_archived(self):
        dz = self.station("--reset-when-full", "90")
        sim = self.instrument(4064)
        before = sim.read_state()
        line = self.result_line(dz)
        self.assertIn("  zapisa: 4064  ", line)
        self.assertIn("  memorija puna: 4064 od 4064 zapisa  ", line)
        self.assertRegex(line, r"  arhivirano \(upozorenje: [^)]*event memory full[^)]*\)  "
                               r"resetirano$")
        dz.send(ESC)
        self.assertEqual(dz.wait_exit(), 0)
        self.assertIn(line[10:], self.log()[0])
        # The instrument begins a new period; its whole old one is in the archive.
        after = sim.read_state()
        self.assertEqual(pointer(after), 0x0100)
        self.assertEqual(after.config[93:95], bytes([1, 0]))
        self.assertNotEqual(after.config[96:102], before.config[96:102])
        listed = export("--archive", self.archive, "--list")
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertRegex(listed.stdout, r"(?m)^\s*1234\b.*")
        records = subprocess.run(["sqlite3", self.archive, "SELECT count(*) FROM records"],
                                 capture_output=True, text=True)
        if records.returncode == 0:
            self.assertEqual(records.stdout.strip(), "4064")
        # The reset came after the read's commands: connect, configuration,
        # summary, download, then the writes.
        commands = commands_sent(sim)
        self.assertLess(commands.index(ord("l")), commands.index(ord("s")))

    def test_a_nearly_full_memory_is_said_and_kept_below_the_percentage(self):
        dz = self.station("--reset-when-full", "95")
        sim = self.instrument(3700)
        before = sim.read_state()
        line = self.result_line(dz)
        self.assertIn("  memorija skoro puna: 3700 od 4064 zapisa (91 %)  ", line)
        self.assertRegex(line, r"  arhivirano( \(upozorenje: [^)]*\))?$")
        dz.send(ESC)
        self.assertEqual(dz.wait_exit(), 0)
        self.assertIn("memorija skoro puna: 3700 od 4064 zapisa (91 %)", self.log()[0])
        after = sim.read_state()
        self.assertEqual((after.config, after.events), (before.config, before.events))
        self.assertNotIn(ord("s"), commands_sent(sim))

    def test_the_station_files_the_same_rows_as_an_import_of_its_file(self):
        # The station files a read-out from the bytes it saved, with the
        # instrument's factor C; the archive is the one an import of the
        # saved file by dozimetar-export makes, row for row (the warnings of
        # a full memory included).
        for records in (120, 4064):
            with self.subTest(records=records):
                for name in os.listdir(self.work):
                    os.remove(os.path.join(self.work, name))
                self.archive = os.path.join(self.tmp, "station%d.sqlite" % records)
                dz = self.station()
                sim = self.instrument(records)
                self.assertRegex(self.result_line(dz), ARCHIVED + "(  |$)")
                dz.send(ESC)
                self.assertEqual(dz.wait_exit(), 0)
                sim.stop()
                saved = [n for n in os.listdir(self.work) if n.endswith(".KEX")]
                self.assertEqual(len(saved), 1, saved)
                imported = os.path.join(self.tmp, "export%d.sqlite" % records)
                done = subprocess.run([EXPORT_BIN, "--archive", imported, saved[0]],
                                      cwd=self.work, capture_output=True, text=True, timeout=120)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(archive_rows(self.archive), archive_rows(imported))

    def test_no_reset_when_the_import_fails(self):
        dz = self.station("--reset-when-full", "90")
        with open(self.archive, "r+b") as f:  # the archive is damaged after the start
            f.seek(0)
            f.write(b"no archive of this program" * 200)
        sim = self.instrument(4064)
        before = sim.read_state()
        line = self.result_line(dz)
        self.assertIn("  nije arhivirano: ", line)
        self.assertNotIn("resetirano", line)
        dz.send(ESC)
        self.assertEqual(dz.wait_exit(), 0)
        after = sim.read_state()
        self.assertEqual((after.config, after.events), (before.config, before.events))
        self.assertEqual(pointer(after), pointer(before))
        self.assertNotIn(ord("s"), commands_sent(sim))
        self.assertNotIn(ord("u"), commands_sent(sim))

    def test_no_reset_when_the_archive_cannot_be_reached(self):
        sim = self.instrument(4064)
        before = sim.read_state()
        unreachable = "postgresql://nobody@127.0.0.1:%d/register" % pg_server.free_port()
        dz = Dozimetar(("--station", "--archive", unreachable, "--reset-when-full", "90"),
                       com1=self.port, cwd=self.work, timeout=30)
        self.addCleanup(dz.close)
        dz.expect_exact("Stanica ne pocinje: arhiva ")
        self.assertEqual(dz.wait_exit(), 8)
        after = sim.read_state()
        self.assertEqual((after.config, after.events), (before.config, before.events))
        self.assertEqual(commands_sent(sim), [])

    def test_reset_needs_an_archive(self):
        dz = Dozimetar(("--station", "--reset-when-full", "90"), com1=self.port, cwd=self.work)
        self.addCleanup(dz.close)
        self.assertEqual(dz.wait_exit(), 2)


class Alerts(unittest.TestCase):
    """A read-out whose wearer's month or year reaches a level, on both backends."""

    @classmethod
    def setUpClass(cls):
        cls.server = pg_server.PgServer()
        cls.server.start()
        # The register's superuser may correct and add persons, as the officer.
        cls.server.sql("CREATE ROLE dozimetar_officer NOLOGIN; "
                       "GRANT dozimetar_officer TO %s" % pg_server.SUPERUSER)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-alerts-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def registers(self):
        sqlite = os.path.join(self.tmp, "doses.sqlite")
        if os.path.exists(sqlite):
            os.remove(sqlite)
        db = "alerts%d" % os.getpid()
        self.server.sql("DROP DATABASE IF EXISTS %s" % db)
        self.server.sql("CREATE DATABASE %s" % db)
        postgres = self.server.uri(database=db)
        made = export("--archive", postgres, "--init")
        self.assertEqual(made.returncode, 0, made.stderr)
        return {"sqlite": sqlite, "postgres": postgres}

    def read_out(self, archive, number, *levels):
        state = os.path.join(self.tmp, "sim%d.json" % number)
        if not os.path.exists(state):
            # A history of ten minutes up to now: in the month and the year of
            # the read-out on any date but the first minutes of a month.
            sim_control.make_state(state, "--records", "10", "--dosimeter", str(number),
                                   *STILL, "--record-interval", "60")
        sim = sim_control.start_sim(*STILL, "--state", state, tmpdir=self.tmp)
        self.addCleanup(sim.stop)
        time.sleep(1.1)  # a read-out of its own, not one the archive has by its content
        work = os.path.join(self.tmp, "work%d" % number)
        os.makedirs(work, exist_ok=True)
        try:
            code, lines = read_out(sim.device, work, "--archive", archive, *levels)
            return code, [l.encode("latin-1").decode("utf-8") for l in lines]
        finally:
            sim.stop()

    @reads_the_clock
    def test_both_levels_on_both_backends_and_the_list_of_alerts(self):
        year = datetime.date.today().year
        for backend, archive in self.registers().items():
            with self.subTest(backend=backend):
                code, lines = self.read_out(archive, 101)
                self.assertEqual(code, 0, lines)
                self.assertRegex(lines[-2], ARCHIVED + "$")
                code, lines = self.read_out(archive, 101, "--investigate", "1000,0.00001")
                self.assertEqual(code, 6, lines)
                self.assertRegex(lines[-2], ARCHIVED + r"  ISTRAŽNA RAZINA: mjesec [\d.]+ mSv "
                                            r"\(razina 0.00001 mSv\)$")
                code, lines = self.read_out(archive, 202, "--limit", "0.0001")
                self.assertEqual(code, 6, lines)
                self.assertRegex(lines[-2], ARCHIVED + r"  GRANICA DOSEGNUTA: godina [\d.]+ mSv "
                                            r"\(granica 0.0001 mSv\)$")
                listed = export("--archive", archive, "--alerts", str(year), "--limit", "0.0001")
                self.assertEqual(listed.returncode, 0, listed.stderr)
                rows = [l for l in listed.stdout.splitlines() if not l.startswith("#")]
                self.assertEqual(len(rows), 3, listed.stdout)
                for row in rows:
                    self.assertRegex(row, r"  GRANICA DOSEGNUTA  Horvat Ivan  dozimetar (101|202)"
                                          r"  mjesec [\d.]+ mSv  godina [\d.]+ mSv  \w+\.KEX$")
                quiet = export("--archive", archive, "--alerts", str(year))
                self.assertEqual(quiet.returncode, 0, quiet.stderr)
                self.assertIn("nijedno očitanje nije dosegnulo razinu", quiet.stdout)

    def test_an_alert_is_the_read_outs_holders_not_a_namesakes(self):
        # Horvat Ivan of dosimeter 102 is person P1, with a month over the
        # limit; the Horvat Ivan who wears 1234 is another man (no person, or
        # P2) with a few uSv.  His read-out raises no alert, and the list
        # names P1's read-out alone.
        year = datetime.date.today().year
        now = datetime.datetime.now().replace(microsecond=0)
        start = max(now - datetime.timedelta(hours=3), now.replace(day=1, hour=0, minute=0,
                                                                   second=0))
        heavy = os.path.join(self.tmp, "H.KEX")
        with open(heavy, "wb") as f:
            f.write(kex(102, "Horvat Ivan", start.timetuple()[:6],
                        (start + datetime.timedelta(hours=1, minutes=1)).timetuple()[:6], 1,
                        step=300000))
        for other in (None, "P2"):
            for backend, archive in self.registers().items():
                with self.subTest(backend=backend, other=other):
                    steps = [[heavy], ["--person-add", "P1", "Horvat Ivan"],
                             ["--person-name", "P1", "Horvat Ivan", "--dosimeter", "102"]]
                    if other:
                        steps += [["--person-add", other, "Horvat Ivan"],
                                  ["--person-name", other, "Horvat Ivan", "--dosimeter", "1234"]]
                    for step in steps:
                        done = export("--archive", archive, *step)
                        self.assertEqual(done.returncode, 0, (step, done.stderr))
                    code, lines = self.read_out(archive, 1234, "--limit", "0.5")
                    self.assertEqual(code, 0, lines)
                    self.assertRegex(lines[-2], ARCHIVED + "$")
                    listed = export("--archive", archive, "--alerts", str(year), "--limit", "0.5")
                    self.assertEqual(listed.returncode, 0, listed.stderr)
                    rows = [l for l in listed.stdout.splitlines() if not l.startswith("#")]
                    self.assertEqual(len(rows), 1, listed.stdout)
                    self.assertRegex(rows[0], r"  GRANICA DOSEGNUTA  Horvat Ivan  dozimetar 102  "
                                              r"mjesec 1.144 mSv  godina 1.144 mSv  ")
                    os.remove(os.path.join(self.tmp, "sim1234.json"))


if __name__ == "__main__":
    unittest.main()
