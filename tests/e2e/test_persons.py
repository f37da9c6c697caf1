"""Persons and corrections in the dose register, on an SQLite archive and a
PostgreSQL register of schema 2 (kept as test data, made by the exporter of
schema 2 from office_files.py) that the program migrates to schema 3: every
answer stays as it was until a person is added (only the order of names is
the Croatian one now); then a typo is joined to its person, a missed
hand-over is given to the wearer who wore the dosimeter, a wrong correction
is undone, and both backends answer byte for byte alike; a desk role may
not correct; and no row of a read-out changes."""
import csv
import io
import os
import re
import shutil
import sqlite3
import subprocess
import tempfile
import unittest

import pg_server

EXPORT_BIN = os.environ.get("DOZIMETAR_EXPORT_BIN", "dozimetar-export")
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
ENV = dict(os.environ, TZ="Europe/Zagreb")

OWNER, DESK, OFFICER = "dzp_owner", "dzp_desk", "dzp_officer"
PASSWORDS = {OWNER: "owner-Pw-1142", DESK: "desk-Pw-8810", OFFICER: "officer-Pw-3377"}
# The README's set-up, with the officer role of persons and corrections.
ROLES = """
CREATE ROLE {owner} LOGIN PASSWORD '{owner_pw}';
CREATE ROLE {desk} LOGIN PASSWORD '{desk_pw}';
CREATE ROLE dozimetar_officer NOLOGIN;
CREATE ROLE {officer} LOGIN PASSWORD '{officer_pw}' IN ROLE dozimetar_officer;
"""
GRANTS = """
GRANT USAGE ON SCHEMA dozimetar TO {desk}, dozimetar_officer;
GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA dozimetar TO {desk}, dozimetar_officer;
ALTER DEFAULT PRIVILEGES FOR ROLE {owner} IN SCHEMA dozimetar
  GRANT SELECT, INSERT ON TABLES TO {desk}, dozimetar_officer;
"""

# The queries whose answers the exporter of schema 2 kept in schema2_answers.txt.
QUERIES = [
    ["--list", "--csv"],
    ["--people", "--csv"],
    ["--period", "2026-01-01..2026-06-30", "--csv"],
    ["--period", "2026-01-01..2026-06-30", "--by", "wearer", "--csv"],
    ["--period", "2026-03-01..2026-03-31", "--by", "wearer", "--csv"],
    ["--period", "2026-01-01..2026-06-30", "--wearer", "Novak Ivo", "--csv"],
    ["--period", "2026-02-15..2026-04-15", "--dosimeter", "102", "--by", "wearer", "--csv"],
    ["--year-summary", "2026", "--now", "2026-06-01", "--csv"],
]
CROATIAN_ORDER = ["", "Anić Tea", "Cacic Duro", "Čačić Đuro", "Ćosić Petra", "Đurić Lana",
                  "Kovač Lana", "Kranjcevic Marko", "Kranjčević Marko", "Novak Ivo", "Šimić Ana",
                  "Žužić Ema"]

HAND_OVER = "Novak typed at the desk before the read-out; Šimić wore it in February"
# (what, arguments, exit code): an office's register work, in order.
STEPS = [
    ("a person", ["--person-add", "P7", "Čačić Đuro", "--oib", "69435151530"], 0),
    ("the same identifier again", ["--person-add", "P7", "Čačić Đ."], 1),
    ("the same OIB again", ["--person-add", "P8", "Čačić Đuro", "--oib", "69435151530"], 1),
    ("his name", ["--person-name", "P7", "Čačić Đuro"], 0),
    ("the name without diacritics, for its month",
     ["--person-name", "P7", "Cacic Duro", "--from", "2026-03-01", "--to", "2026-04-30"], 0),
    ("a name of no person", ["--person-name", "P9", "Kranjcevic Marko"], 1),
    ("another person", ["--person-add", "P9", "Kranjčević Marko"], 0),
    ("his typo, for its month", ["--person-name", "P9", "Kranjcevic Marko", "--to", "2026-02-28"],
     0),
    ("his own name, typed decomposed", ["--person-name", "P9", "Kranjc\u030cevic\u0301 Marko"], 0),
    ("a name that is another's already", ["--person-name", "P9", "Cacic Duro"], 1),
    # Two people of one name, each on a dosimeter of their own.
    ("a namesake", ["--person-add", "P20", "Novak Ivo"], 0),
    ("his name on 102", ["--person-name", "P20", "Novak Ivo", "--dosimeter", "102"], 0),
    ("the other Novak", ["--person-add", "P21", "Novak Ivo"], 0),
    ("his on 104", ["--person-name", "P21", "Novak Ivo", "--dosimeter", "104"], 0),
    ("his on every dosimeter", ["--person-name", "P21", "Novak Ivo"], 1),
    ("the missed hand-over",
     ["--reassign", "102", "--read-out", "2026-03-02T09:30", "--to-wearer", "Šimić Ana",
      "--reason", HAND_OVER], 0),
    ("a read-out that is not there",
     ["--reassign", "102", "--read-out", "2026-03-02T09:31", "--to-wearer", "Šimić Ana",
      "--reason", "x"], 1),
    ("a span given to the wrong wearer",
     ["--reassign", "104", "--period", "2026-02-10..2026-02-20", "--to-person", "P9",
      "--reason", "Kranjčević wore 104 on his course"], 0),
    ("undone", ["--undo", "2", "--reason", "it was 103, not 104"], 0),
    ("a span of a dosimeter that held no dose then",
     ["--reassign", "104", "--period", "2027-02-10..2027-02-20", "--to-person", "P9",
      "--reason", "x"], 1),
    ("a correction that is not there", ["--undo", "9", "--reason", "x"], 1),
]
# After the steps, on both backends alike (the corrections without their maker).
ANSWERS = [
    ["--people", "--csv"],
    ["--persons", "--csv"],
    ["--assignments", "--csv"],
    ["--period", "2026-01-01..2026-06-30", "--by", "person", "--csv"],
    ["--period", "2026-01-01..2026-06-30", "--by", "wearer", "--csv"],
    ["--year-summary", "2026", "--now", "2026-06-01", "--csv"],
    ["--people"],
    ["--persons"],
]

server = None


def setUpModule():
    global server
    server = pg_server.PgServer()
    server.start()
    server.sql(ROLES.format(owner=OWNER, desk=DESK, officer=OFFICER,
                            owner_pw=PASSWORDS[OWNER], desk_pw=PASSWORDS[DESK],
                            officer_pw=PASSWORDS[OFFICER]))


def tearDownModule():
    server.stop()


def export(archive, *args):
    proc = subprocess.run([EXPORT_BIN, "--archive", archive, *args], capture_output=True,
                          timeout=60, env=ENV)
    return proc.returncode, proc.stdout.decode(), proc.stderr.decode()


def answer(archive, *args):
    code, out, err = export(archive, *args)
    assert code == 0, "%s: %s" % (" ".join(args), err)
    return out


def golden_answers():
    """The answers of the exporter of schema 2, by query."""
    answers, current = {}, None
    with open(os.path.join(DATA, "archive", "schema2_answers.txt"), encoding="utf-8",
              newline="") as f:
        for line in f.read().split("\n"):
            if line.startswith("### "):
                current = line[4:]
                answers[current] = []
            elif line:
                answers[current].append(line.rstrip("\r"))
    return answers


def rows(text):
    return list(csv.DictReader(io.StringIO(text)))


class Persons(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-persons-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.sqlite = os.path.join(self.tmp, "office.sqlite")
        shutil.copy(os.path.join(DATA, "archive", "schema2.sqlite"), self.sqlite)
        db = "office%d" % id(self)
        server.sql("CREATE DATABASE %s OWNER %s" % (db, OWNER))
        with open(os.path.join(DATA, "postgres_register_v2.sql"), encoding="utf-8") as f:
            server.sql("SET ROLE %s;\n%s" % (OWNER, f.read()), database=db)
        self.db = db
        code, _, err = export(self.uri(OWNER), "--init")
        self.assertEqual(code, 0, err)
        server.sql(GRANTS.format(owner=OWNER, desk=DESK), database=db, user=OWNER)
        self.backends = {"SQLite": self.sqlite, "PostgreSQL": self.uri(OFFICER)}

    def uri(self, role):
        return server.uri(role, PASSWORDS[role], self.db)

    def read_out_rows(self):
        """Every row of the read-outs, their records and periods, on both backends."""
        con = sqlite3.connect(self.sqlite)
        # An instant as seconds, whether the archive keeps it so (schema 3)
        # or as UTC text (schema 2, before the first import migrates it).
        def seconds(column):
            return ("CASE typeof(%s) WHEN 'text' THEN CAST(strftime('%%s', %s) AS INTEGER) "
                    "ELSE %s END" % (column, column, column))
        lite = [con.execute("SELECT id, period, file_name, content_hash, readout_time, user, "
                            "total_impulses, wearer, " + seconds("point_utc") +
                            " FROM readouts ORDER BY id").fetchall(),
                con.execute("SELECT period, number, offset_seconds, impulses, dose_usv, "
                            "special_seconds, " + seconds("time_utc") +
                            " FROM records ORDER BY period, number").fetchall(),
                con.execute("SELECT id, dosimeter, start_bytes FROM periods ORDER BY id").fetchall()]
        con.close()
        pg = server.sql("SELECT id, period, file_name, content_hash, readout_time, \"user\", "
                        "total_impulses, wearer, point_utc FROM dozimetar.readouts ORDER BY id; "
                        "SELECT count(*), sum(impulses) FROM dozimetar.records", database=self.db)
        return lite, pg

    def test_schema_2_answers_as_before_until_a_person_is_added(self):
        golden = golden_answers()
        for backend, archive in (("SQLite", self.sqlite), ("PostgreSQL", self.uri(DESK))):
            for query in QUERIES:
                with self.subTest(backend=backend, query=query):
                    lines = answer(archive, *query).split("\r\n")[:-1]
                    want = golden[" ".join(query)]
                    # Columns a later exporter appended (after the older
                    # ones, so that their readers keep them) are left out.
                    extra = lines[0][len(want[0]):].count(",") if lines[0].startswith(want[0]) else 0
                    if extra:
                        lines = [l.rsplit(",", extra)[0] for l in lines]
                    self.assertEqual(lines[0], want[0], "the header")
                    self.assertEqual(sorted(lines[1:]), sorted(want[1:]))
            people = [r["wearer"] for r in rows(answer(archive, "--people", "--csv"))]
            self.assertEqual(people, CROATIAN_ORDER, backend)
            # The text names the names that are possibly one person, with the
            # command that would join them.
            text = answer(archive, "--people")
            for split in ('"Cacic Duro", "Čačić Đuro"', '"Kranjcevic Marko", "Kranjčević Marko"'):
                self.assertIn("possibly one person: " + split, text)
            self.assertIn('--person-name ID "Cacic Duro"', text)
        self.assertEqual([answer(self.sqlite, *q) for q in QUERIES],
                         [answer(self.uri(DESK), *q) for q in QUERIES])
        # --wearer as people type it: decomposed, "bez imena", or near a name.
        half = ["--period", "2026-01-01..2026-06-30", "--by", "wearer", "--csv", "--wearer"]
        for typed, wearer, dose, note in (
                ("C\u030Ca\u010Di\u0107 \u0110uro", "Čačić Đuro", "5911.2497", ""),
                ("bez imena", "", "462.5391", ""),
                ("Kovac Lana", None, None, 'no wearer "Kovac Lana" in the archive; near: '
                                           '"Kovač Lana"')):
            code, out, err = export(self.sqlite, *half, typed)
            self.assertEqual(code, 0, err)
            self.assertEqual([(r["wearer"], r["dose_usv"]) for r in rows(out)],
                             [(wearer, dose)] if dose else [], typed)
            self.assertIn(note, err)
        # The query read a private copy: the archive itself is of schema 2 still.
        con = sqlite3.connect(self.sqlite)
        self.assertEqual(con.execute("PRAGMA user_version").fetchone()[0], 2)
        con.close()

    def test_persons_and_corrections_alike_on_both_backends(self):
        self.assertEqual(export(self.sqlite, "--init")[0], 0)  # schema 3, as the register is
        before = self.read_out_rows()
        for what, args, code in STEPS:
            for backend, archive in self.backends.items():
                with self.subTest(what, backend=backend):
                    got, out, err = export(archive, *args, "--now", "2026-06-01T12:00")
                    self.assertEqual(got, code, out + err)
        self.assertEqual(self.read_out_rows(), before, "no row of a read-out changed")
        answers = {}
        for backend, archive in self.backends.items():
            # The text answers name the archive (a register without its password).
            shown = archive if backend == "SQLite" else "%s@127.0.0.1:%d/%s" % (
                OFFICER, server.port, self.db)
            answers[backend] = [answer(archive, *q).replace(shown, "ARCHIVE") for q in ANSWERS]
            self.assertNotIn(PASSWORDS[OFFICER], "".join(answers[backend]))
        self.assertEqual(answers["SQLite"], answers["PostgreSQL"])
        corrections = {b: [{k: v for k, v in r.items() if k != "made_by"}
                           for r in rows(answer(a, "--corrections", "--csv"))]
                       for b, a in self.backends.items()}
        self.assertEqual(corrections["SQLite"], corrections["PostgreSQL"])
        self.assertEqual([r["made_by"] for r in rows(answer(self.uri(OFFICER), "--corrections",
                                                            "--csv"))], [OFFICER] * 3)

        people = {r["wearer"]: r for r in rows(answers["SQLite"][0])}
        # The typo's month joins Čačić: 5911.2497 + 1970.4166 uSv.
        self.assertEqual((people["Čačić Đuro"]["person"], people["Čačić Đuro"]["dose_usv"]),
                         ("P7", "7881.6663"))
        self.assertNotIn("Cacic Duro", people)
        # The missed hand-over's stretch is Šimić's; Novak keeps his own month.
        self.assertEqual(people["Šimić Ana"]["dose_usv"], "1480.1251")
        self.assertEqual((people["Novak Ivo"]["person"], people["Novak Ivo"]["dose_usv"]),
                         ("P20", "740.0626"))
        # The undone span leaves 104's February with Đurić.
        self.assertEqual(people["Đurić Lana"]["dose_usv"], "277.5235")
        # The typo of February and his own name of April are one person's.
        self.assertEqual((people["Kranjčević Marko"]["person"], people["Kranjčević Marko"]["dose_usv"],
                          people["Kranjčević Marko"]["read_outs"]), ("P9", "925.0782", "2"))
        self.assertNotIn("Kranjcevic Marko", people)
        year = {r["wearer"]: r for r in rows(answers["SQLite"][5])}
        self.assertEqual((year["Čačić Đuro"]["person"], year["Čačić Đuro"]["oib"],
                          year["Čačić Đuro"]["investigate"]), ("P7", "69435151530", "1"))
        history = [(r["dosimeter"], r["wearer"], r["corrections"])
                   for r in rows(answers["SQLite"][2]) if r["dosimeter"] == "102"]
        self.assertEqual(history, [("102", "Šimić Ana", "1"), ("102", "Ćosić Petra", ""),
                                   ("102", "Novak Ivo", "")])
        # A copy of the archive into a new register answers alike: the persons,
        # names and corrections go with the read-outs (a second copy adds nothing).
        copy = "copy%d" % id(self)
        server.sql("CREATE DATABASE %s OWNER %s" % (copy, OWNER))
        target = server.uri(OWNER, PASSWORDS[OWNER], copy)
        self.assertEqual(export(target, "--init")[0], 0)
        server.sql(GRANTS.format(owner=OWNER, desk=DESK), database=copy, user=OWNER)
        officer = server.uri(OFFICER, PASSWORDS[OFFICER], copy)
        for _ in range(2):
            proc = subprocess.run([EXPORT_BIN, "--copy-archive", self.sqlite, officer],
                                  capture_output=True, timeout=120, env=ENV)
            self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn(b"16 already there\n", proc.stdout)
        shown = "%s@127.0.0.1:%d/%s" % (OFFICER, server.port, copy)
        self.assertEqual([answer(officer, *q).replace(shown, "ARCHIVE") for q in ANSWERS],
                         answers["SQLite"])
        # Who made each correction goes with it; the register names the role
        # that copied it in beside the maker.
        made = [r["made_by"] for r in rows(answer(self.sqlite, "--corrections", "--csv"))]
        self.assertEqual([r["made_by"] for r in rows(answer(officer, "--corrections", "--csv"))],
                         ["%s (copied by %s)" % (m, OFFICER) for m in made])
        # Both likely splits are joined now: none is shown.
        self.assertNotIn("possibly one person", answers["SQLite"][6] + answers["SQLite"][7])

    def test_a_read_out_cut_by_a_span_counts_once_in_the_year(self):
        # 101's January read-out (Čačić, records from 5 January 11:00 on) is
        # cut by a day given to Kovač: Čačić keeps both ends of it, still one
        # read-out of his; Kovač has one more read-out behind her dose.
        done = export(self.sqlite, "--reassign", "101", "--period", "2026-01-06..2026-01-06",
                      "--to-wearer", "Kovač Lana", "--reason", "a day on 101")
        self.assertEqual(done[0], 0, done[2])
        year = {r["wearer"]: r for r in rows(answer(self.sqlite, "--year-summary", "2026",
                                                    "--now", "2026-06-01", "--csv"))}
        self.assertEqual(year["Čačić Đuro"]["read_outs"], "3")
        self.assertEqual(year["Kovač Lana"]["read_outs"], "3")
        # The span lies in the first period of 101 alone: the later periods'
        # stretches are whole, and no stretch ends before it begins.
        history = rows(answer(self.sqlite, "--assignments", "--dosimeter", "101", "--csv"))
        self.assertEqual([(r["wearer"], r["first"][:19], r["last"][:10]) for r in history],
                         [("Čačić Đuro", "2026-01-05T10:00:00", "2026-01-05"),
                          ("Kovač Lana", "2026-01-06T00:00:00", "2026-01-06"),
                          ("Čačić Đuro", "2026-01-07T00:00:00", "2026-03-02"),
                          ("Cacic Duro", "2026-03-02T10:00:00", "2026-04-01"),
                          ("Čačić Đuro", "2026-04-01T10:00:00", "2026-05-04")])

    def test_a_copy_never_joins_two_persons_of_one_identifier(self):
        # The target register's P7 is someone else: the copy brings the
        # read-outs, but neither the source's P7 nor his names, and says so.
        other = os.path.join(self.tmp, "other.sqlite")
        for step in (["--person-add", "P7", "Čačić Đuro"], ["--person-name", "P7", "Čačić Đuro"]):
            self.assertEqual(export(self.sqlite, *step)[0], 0)
        self.assertEqual(export(other, "--person-add", "P7", "Babić Ana")[0], 0)
        proc = subprocess.run([EXPORT_BIN, "--copy-archive", self.sqlite, other],
                              capture_output=True, timeout=120, env=ENV)
        self.assertEqual(proc.returncode, 1, proc.stderr)
        self.assertIn("person P7 not copied: it is another person there (Babić Ana, not "
                      "Čačić Đuro)",
                      proc.stderr.decode())
        persons = rows(answer(other, "--persons", "--csv"))
        self.assertEqual([(r["person"], r["name"], r["wearer"]) for r in persons],
                         [("P7", "Babić Ana", "")])
        people = {r["wearer"]: r for r in rows(answer(other, "--people", "--csv"))}
        self.assertEqual((people["Čačić Đuro"]["person"], people["Čačić Đuro"]["dose_usv"]),
                         ("", "5911.2497"))

    def test_a_desk_may_not_correct_on_postgresql(self):
        desk = self.uri(DESK)
        for args in (["--person-add", "P1", "Horvat Ivo"],
                     ["--reassign", "102", "--read-out", "2026-03-02T09:30", "--to-wearer",
                      "Šimić Ana", "--reason", HAND_OVER]):
            code, _, err = export(desk, *args)
            self.assertEqual(code, 1, err)
            self.assertIn("role %s may not change who a dose belongs to" % DESK, err)
        self.assertEqual(server.sql("SELECT count(*) FROM dozimetar.persons; "
                                    "SELECT count(*) FROM dozimetar.corrections",
                                    database=self.db).split(), ["0", "0"])
        # Nor may any role change a correction once made.
        hand_over = next(args for what, args, _ in STEPS if what == "the missed hand-over")
        self.assertEqual(export(self.uri(OFFICER), *hand_over)[0], 0)
        with self.assertRaises(RuntimeError):
            server.sql("UPDATE dozimetar.corrections SET to_wearer = 'Novak Ivo'",
                       database=self.db, user=OWNER)


if __name__ == "__main__":
    unittest.main()


class ReportInBrowser(unittest.TestCase):
    """The yearly page of the office after a few of the steps, as headless
    Chromium reads it: the persons with their names, the footnote of the
    corrected stretch, the likely split left, each dosimeter's history, and
    the names in the Croatian order."""

    def test_report_shows_persons_corrections_splits_and_history(self):
        import browser
        import page_check
        if not browser.available():
            self.skipTest("no chromium")
        tmp = tempfile.mkdtemp(prefix="dz-persons-report-")
        self.addCleanup(shutil.rmtree, tmp, True)
        archive = os.path.join(tmp, "office.sqlite")
        shutil.copy(os.path.join(DATA, "archive", "schema2.sqlite"), archive)
        for args in (["--person-add", "P7", "Čačić Đuro", "--oib", "69435151530"],
                     ["--person-name", "P7", "Čačić Đuro"],
                     ["--person-add", "P3", "Šimić Ana"],
                     ["--person-name", "P3", "Šimić Ana", "--from", "2026-01-01"],
                     ["--reassign", "102", "--read-out", "2026-03-02T09:30", "--to-wearer",
                      "Šimić Ana", "--reason", HAND_OVER]):
            self.assertEqual(export(archive, *args, "--now", "2026-06-01T12:00")[0], 0, args)
        page = os.path.join(tmp, "report.html")
        answer(archive, "--report", "2026", "--now", "2026-06-01", "-o", page)
        with open(page, encoding="utf-8") as f:
            self.assertEqual(page_check.problems(f.read()), [])
        with browser.Browser() as b:
            # Names sit in <bdi> (isolated from the text around them): read without it.
            dom = re.sub(r"</?bdi>", "", b.dump_dom(page))

        def table(marker):
            start = dom.index(marker)
            return dom[start:dom.index("</table>", start)]

        overview = re.findall(r'<tr[^>]*><td><a href="#w\d+">(.*?)</a>', table('id="pregled-korisnika"'))
        self.assertEqual([re.sub(r"<[^>]+>", "", n) for n in overview],
                         CROATIAN_ORDER[1:] + ["bez imena"])
        persons = table('id="osobe"')
        self.assertIn("<td>P7</td><td>Čačić Đuro</td><td>69435151530</td><td>\"Čačić Đuro\"</td>",
                      persons)
        self.assertIn("<td>P3</td><td>Šimić Ana</td>", persons)
        self.assertIn("„Cacic Duro“, „Čačić Đuro“", dom[dom.index('id="moguce-ista-osoba"'):])
        history = re.findall(r"<tr><td>([\d.: ]+)</td><td>[\d.: ]+</td><td>(.*?)</td><td>(.*?)</td>",
                             table('id="povijest-102"'))
        mark = '<sup><a class="ispravak" href="#ispravak-1">1</a></sup>'
        self.assertEqual(history, [("05.01.2026 10:00", "Šimić Ana" + mark, "Šimić Ana (P3)"),
                                   ("02.03.2026 10:00", "Ćosić Petra", ""),
                                   ("01.04.2026 10:00", "Novak Ivo", "")])
        for dosimeter in (101, 103, 104):
            self.assertIn('id="povijest-%d"' % dosimeter, dom)
        # Her page marks the corrected read-out; the footnote gives the reason.
        hers = dom[dom.index("<h2>Korisnik: Šimić Ana</h2>"):]
        hers = hers[:hers.index("</section>")]
        self.assertIn("02.03.2026" + mark, hers)
        self.assertIn("Osoba P3", hers)
        note = re.search(r'<li id="ispravak-1" value="1">(.*?)</li>', dom)
        self.assertIsNotNone(note)
        self.assertIn(HAND_OVER, note.group(1))
        self.assertIn("01.06.2026 12:00", note.group(1))
