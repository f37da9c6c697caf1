"""The dose register on a PostgreSQL server of the test's own: the same files
give the same text from it as from an SQLite archive; twenty desks importing
overlapping read-outs at once keep every record exactly once; a server
stopped in the middle of an import leaves that import absent and a second run
completes it; a pg_dump of the register restored into a new database gives
every answer byte for byte; the roles of the README's set-up may do what it says and no
more; and a wrong password, a newer schema or a database of other software
are refused in words that never show the password."""
import os
import random
import re
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

import kex_files
import pg_server

EXPORT_BIN = os.environ.get("DOZIMETAR_EXPORT_BIN", "dozimetar-export")
OWNER, DESK, READER = "dz_owner", "dz_desk", "dz_reader"
PASSWORDS = {OWNER: "owner-Pw-5517", DESK: "desk-Pw-2291", READER: "reader-Pw-8836"}

# The README's least-privilege set-up: the roles, a database of the owner's
# (see new_register), the owner's --init, then the owner's grants.
ROLES = """
CREATE ROLE {owner} LOGIN PASSWORD '{owner_pw}';
CREATE ROLE {desk} LOGIN PASSWORD '{desk_pw}';
CREATE ROLE {reader} LOGIN PASSWORD '{reader_pw}';
"""
SETUP_AS_OWNER = """
GRANT USAGE ON SCHEMA dozimetar TO {desk}, {reader};
GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA dozimetar TO {desk};
GRANT SELECT ON ALL TABLES IN SCHEMA dozimetar TO {reader};
ALTER DEFAULT PRIVILEGES FOR ROLE {owner} IN SCHEMA dozimetar
  GRANT SELECT, INSERT ON TABLES TO {desk};
ALTER DEFAULT PRIVILEGES FOR ROLE {owner} IN SCHEMA dozimetar GRANT SELECT ON TABLES TO {reader};
"""

server = None


def setUpModule():
    global server
    server = pg_server.PgServer()
    server.start()
    server.sql(ROLES.format(owner=OWNER, desk=DESK, reader=READER, owner_pw=PASSWORDS[OWNER],
                            desk_pw=PASSWORDS[DESK], reader_pw=PASSWORDS[READER]))
    # The roles' passwords in a password file, as the program advises, so
    # that a command line holds none.
    os.environ["PGPASSFILE"] = os.path.join(server.folder, "pgpass")
    for role, password in PASSWORDS.items():
        remember_password(role, password)


def remember_password(role, password):
    PASSWORDS[role] = password
    with open(os.open(os.environ["PGPASSFILE"], os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600),
              "w") as f:
        f.write("127.0.0.1:%d:*:%s:%s\n" % (server.port, role, password))


def tearDownModule():
    server.stop()


def export(*args, check=True, env=None, timeout=300):
    proc = subprocess.run([EXPORT_BIN, *args], capture_output=True, text=True, timeout=timeout,
                          env=env)
    if check and proc.returncode != 0:
        raise AssertionError("dozimetar-export %s: exit %d\n%s" % (
            " ".join(args), proc.returncode, proc.stderr))
    return proc


_databases = [0]


def new_register(init=True):
    """A fresh database set up as the README says; its owner's --init made it
    a register when `init`.  Returns the database's name."""
    _databases[0] += 1
    db = "register%d" % _databases[0]
    server.sql("CREATE DATABASE {db} OWNER {owner}".format(db=db, owner=OWNER))
    server.sql("REVOKE ALL ON DATABASE {db} FROM PUBLIC".format(db=db))
    server.sql("GRANT CONNECT ON DATABASE {db} TO {desk}, {reader}".format(
        db=db, desk=DESK, reader=READER))
    if init:
        export("--archive", uri(OWNER, db), "--init")
        server.sql(SETUP_AS_OWNER.format(owner=OWNER, desk=DESK, reader=READER), database=db,
                   user=OWNER)
    return db


def uri(role, db):
    """The role's URI; its password is in the password file."""
    return server.uri(role, None, db)


class Register(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-export-pg-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def files(self, specs, prefix="r"):
        """Data files of (dosimeter, count, keyword arguments of data_file)."""
        paths = []
        for i, (dosimeter, count, kw) in enumerate(specs):
            paths.append(kex_files.write(os.path.join(self.tmp, "%s%04d.KEX" % (prefix, i)),
                                         kex_files.data_file(dosimeter, count, **kw)))
        return paths

    def sqlite(self):
        return os.path.join(self.tmp, "archive.sqlite")

    def records_in(self, db):
        return int(server.sql("SELECT count(*) FROM dozimetar.records", database=db))

    def test_every_query_gives_the_same_bytes_as_sqlite(self):
        db = new_register()
        specs = [(1001, 30, {}), (1001, 55, {}),  # overlapping read-outs of one period
                 (1001, 20, {"start": (2022, 1, 10, 7, 30, 0)}),  # after a dose reset
                 (1002, 40, {"user": "Kovač Ana"}), (1002, 60, {"user": "Kovač Ana"}),
                 (1003, 4064, {"every_hours": 2, "step": 3}),
                 (1004, 12, {"user": "Šimić Đurđa", "start": (2021, 3, 2, 9, 0, 0)}),
                 (1004, 12, {"user": "Šimić Đurđa", "start": (2021, 3, 2, 9, 0, 0)})]
        paths = self.files(specs)
        a = export("--archive", self.sqlite(), *paths)
        b = export("--archive", uri(DESK, db), *paths)
        self.assertEqual(a.stdout, b.stdout)
        self.assertEqual(a.stderr, b.stderr)
        self.assertIn("already in the archive, nothing added", b.stdout)
        queries = [["--list"], ["--list", "--csv"],
                   ["--period", "2021-03-01..2021-03-02"],
                   ["--period", "2021-03-01T10:30..2021-03-03T09:00:00", "--csv"],
                   ["--period", "2020-01-01..2030-12-31"],
                   ["--period", "2022-01-10..2022-01-10", "--dosimeter", "1001"],
                   ["--period", "2021-01-01..2021-12-31", "--dosimeter", "1003", "--csv"],
                   ["--period", "2021-01-01..2021-12-31", "--dosimeter", "4242"],
                   ["--people"], ["--people", "--csv"],
                   ["--period", "2021-03-01..2021-03-03", "--by", "wearer"],
                   ["--period", "2021-01-01..2022-12-31", "--by", "wearer", "--csv"],
                   ["--period", "2021-01-01..2022-12-31", "--by", "dosimeter"],
                   ["--period", "2021-01-01..2022-12-31", "--wearer", "Kovač Ana"],
                   ["--period", "2021-01-01..2022-12-31", "--wearer", "Nobody"],
                   ["--year-summary", "2021"], ["--year-summary", "2021", "--csv"],
                   ["--year-summary", "2022", "--csv"]]
        for q in queries:
            with self.subTest(query=q):
                a = export("--archive", self.sqlite(), *q, check=False)
                b = export("--archive", uri(READER, db), *q, check=False)
                self.assertEqual(a.returncode, b.returncode, b.stderr)
                self.assertEqual(a.stdout, b.stdout)
                # The register is named as user@host:port/database.
                self.assertEqual(a.stderr.replace(self.sqlite(), "ARCHIVE"),
                                 b.stderr.replace("%s@127.0.0.1:%d/%s" % (READER, server.port, db),
                                                  "ARCHIVE"))
        # A second import adds nothing.
        again = export("--archive", uri(DESK, db), *paths)
        self.assertEqual(again.stdout.count("already in the archive, nothing added"), len(paths))

    # The report splits a wearer's dose between read-outs: the same split on
    # both backends, down to the chart's points.
    def test_the_yearly_report_gives_the_same_bytes_as_sqlite(self):
        db = new_register()
        paths = self.files(
            [(1001, 30, {}), (1001, 55, {}), (1001, 20, {"start": (2022, 1, 10, 7, 30, 0)}),
             (1002, 40, {"user": "Kovač Ana"}), (1002, 60, {"user": "Kovač Ana"}),
             (1003, 4064, {"every_hours": 2, "step": 3}),
             (1004, 12, {"user": "Šimić Đurđa", "start": (2021, 3, 2, 9, 0, 0)})])
        export("--archive", self.sqlite(), *paths)
        export("--archive", uri(DESK, db), *paths)
        a = export("--archive", self.sqlite(), "--report", "2021", "--now", "2022-02-01T08:00")
        b = export("--archive", uri(READER, db), "--report", "2021", "--now", "2022-02-01T08:00")
        # The footer names the archive: the server without its password.
        self.assertNotIn(PASSWORDS[READER], b.stdout)
        footer = re.compile(r"<footer>Arhiva: .*? · ")
        self.assertEqual(footer.sub("<footer>", a.stdout), footer.sub("<footer>", b.stdout))

    def test_twenty_desks_at_once_keep_every_record_once(self):
        db = new_register()
        # Ten dosimeters, each read out at growing counts in two periods; every
        # desk imports fifty of those read-outs, in an order of its own.
        rng = random.Random(24)
        specs = []
        for d in range(10):
            for period, start in enumerate([(2021, 3, 1, 8, 0, 0), (2021, 9, 1, 8, 0, 0)]):
                for count in (100, 180, 260, 340, 420):
                    specs.append((2000 + d, count + d, {"start": start, "step": 7 + period}))
        paths = self.files(specs)
        desks = [rng.sample(paths, 50) for _ in range(20)]
        procs = [subprocess.Popen([EXPORT_BIN, "--archive", uri(DESK, db), *files],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                 for files in desks]
        results = [(p.wait(timeout=300), p.stdout.read(), p.stderr.read()) for p in procs]
        for p in procs:
            p.stdout.close()
            p.stderr.close()
        for code, out, err in results:
            self.assertEqual(code, 0, err)
            self.assertEqual(len(out.splitlines()), 50, out)
        # Every record once: the largest read-out of each period holds them all.
        self.assertEqual(self.records_in(db), sum(420 + d for d in range(10)) * 2)
        self.assertEqual(int(server.sql(
            "SELECT count(*) FROM (SELECT period, number FROM dozimetar.records "
            "GROUP BY 1, 2 HAVING count(*) > 1) x", database=db)), 0)
        used = sorted(set(p for files in desks for p in files))
        self.assertEqual(int(server.sql("SELECT count(*) FROM dozimetar.readouts", database=db)),
                         len(used))
        # The sums equal those of the same files imported one by one into SQLite.
        for f in used:
            export("--archive", self.sqlite(), f)
        for q in (["--list"], ["--period", "2021-03-01..2021-12-31", "--csv"]):
            self.assertEqual(export("--archive", self.sqlite(), *q).stdout,
                             export("--archive", uri(READER, db), *q).stdout)

    def test_server_stopped_mid_import_leaves_it_absent_and_a_rerun_completes(self):
        db = new_register()
        paths = self.files([(3000 + k, 4064, {}) for k in range(120)], prefix="full")
        proc = subprocess.Popen([EXPORT_BIN, "--archive", uri(DESK, db), *paths],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if int(server.sql("SELECT count(*) FROM dozimetar.readouts", database=db)) >= 3:
                break
            time.sleep(0.01)
        server.stop_server("immediate")
        out, err = proc.communicate(timeout=120)
        server.start_server()
        self.assertEqual(proc.returncode, 1, err)
        self.assertNotIn(PASSWORDS[DESK], out + err)
        # Each read-out there is whole; each one refused is absent, but for
        # one whose commit the server may have made as it went down (the
        # message then says that could not be checked).
        imported = [line.split(":")[0] for line in out.splitlines()]
        refused = [p for p in paths if p + ": error: not imported" in err]
        # Whether the server went down during a file or between two, each
        # refusal names it in the program's own words.
        for line in err.splitlines():
            if ": error: not imported" in line:
                self.assertIn("the server 127.0.0.1 port %d" % server.port, line)
        unknown = [p for p in refused if "could not be checked" in
                   err.split(p + ": error: not imported")[1].split("\n")[0]]
        self.assertTrue(refused, err)
        self.assertLessEqual(len(unknown), 1, err)
        self.assertEqual(set(imported) & set(refused), set())
        names = server.sql("SELECT file_name FROM dozimetar.readouts", database=db).split()
        self.assertLessEqual(set(imported), set(names))
        self.assertLessEqual(set(names), set(imported) | set(unknown))
        self.assertEqual(self.records_in(db), 4064 * len(names))
        # The second run completes the import.
        again = export("--archive", uri(DESK, db), *paths)
        self.assertEqual(again.stdout.count("already in the archive, nothing added"), len(names))
        self.assertEqual(self.records_in(db), 4064 * len(paths))

    def test_refusals_name_the_server_and_never_the_password(self):
        db = new_register()
        path = self.files([(1001, 10, {})])[0]
        unused = pg_server.free_port()
        secret = "Wr0ng-Secret-4471"
        cases = [
            ("wrong password", server.uri(DESK, secret, db), [path],
             'password authentication failed for user "dz_desk"'),
            ("wrong password in the query", server.uri(DESK, None, db, {"password": secret}), [path],
             'password authentication failed for user "dz_desk"'),
            ("no server", "postgresql://%s:%s@127.0.0.1:%d/%s" % (DESK, secret, unused, db),
             ["--list"], '"127.0.0.1", port %d failed' % unused),
            ("the reader imports", server.uri(READER, PASSWORDS[READER] + "", db), [path],
             "permission denied for table"),
        ]
        for what, target, args, text in cases:
            with self.subTest(what):
                proc = export("--archive", target, *args, check=False)
                self.assertEqual(proc.returncode, 1, proc.stderr)
                self.assertIn(text, proc.stderr)
                self.assertNotIn(secret, proc.stdout + proc.stderr)
                self.assertNotIn(PASSWORDS[READER], proc.stdout + proc.stderr)
        self.assertEqual(self.records_in(db), 0)

    def test_roles_and_registers_that_are_refused(self):
        path = self.files([(1001, 10, {})])[0]
        plain = new_register(init=False)
        server.sql("CREATE ROLE dz_nobody LOGIN PASSWORD 'nobody-Pw-1'")
        remember_password("dz_nobody", "nobody-Pw-1")
        registered = new_register()
        server.sql("GRANT CONNECT ON DATABASE %s TO dz_nobody" % registered)
        foreign = new_register(init=False)
        server.sql("CREATE SCHEMA dozimetar AUTHORIZATION %s; "
                   "CREATE TABLE dozimetar.patients (id integer)" % OWNER, database=foreign)
        newer = new_register()
        server.sql("UPDATE dozimetar.register SET schema_version = 99", database=newer)
        unfinished = new_register(init=False)
        server.sql("SET ROLE %s; CREATE SCHEMA dozimetar; CREATE TABLE dozimetar.register "
                   "(application text PRIMARY KEY, schema_version integer NOT NULL); "
                   "INSERT INTO dozimetar.register VALUES ('dozimetar-export', 0); "
                   "GRANT USAGE ON SCHEMA dozimetar TO %s; "
                   "GRANT SELECT ON dozimetar.register TO %s" % (OWNER, DESK, DESK),
                   database=unfinished)
        cases = [
            ("no register", uri(DESK, plain), ["--list"],
             "holds no dose register (no schema dozimetar): its owner role creates one with "
             "--init"),
            ("a desk may not create it", uri(DESK, plain), ["--init"],
             "role dz_desk may not create schema dozimetar"),
            ("a role without rights", uri("dz_nobody", registered), ["--list"],
             "role dz_nobody may not read the register (schema dozimetar)"),
            ("other software's schema", uri(OWNER, foreign), ["--list"],
             "is not a register of dozimetar-export"),
            ("other software's schema, --init", uri(OWNER, foreign), ["--init"],
             "is not a register of dozimetar-export"),
            ("a newer schema", uri(DESK, newer), [path],
             "a register of a newer dozimetar-export (schema 99; this program knows schema"),
            ("a desk may not migrate", uri(DESK, unfinished), [path],
             "role dz_desk may not migrate it; run --init as its owner role dz_owner"),
            ("the owner migrates only with --init", uri(OWNER, unfinished), ["--list"],
             "needs schema 3: migrate it with --init (as its owner role dz_owner)"),
        ]
        for what, target, args, text in cases:
            with self.subTest(what):
                proc = export("--archive", target, *args, check=False)
                self.assertEqual(proc.returncode, 1, proc.stderr)
                self.assertIn(text, proc.stderr)
                self.assertIn("refused", proc.stderr)
                for pw in PASSWORDS.values():
                    self.assertNotIn(pw, proc.stderr)
        # The owner migrates what the desk may not.
        export("--archive", uri(OWNER, unfinished), "--init")
        export("--archive", uri(OWNER, unfinished), path)

    def test_copying_an_archive_either_way_keeps_what_is_there_and_doubles_nothing(self):
        db = new_register()
        specs = [(1001, 30, {}), (1001, 55, {}), (1002, 40, {"user": "Kovač Ana"}),
                 (1003, 4064, {"every_hours": 2, "step": 3}), (1001, 80, {}),
                 (1004, 12, {"start": (2022, 1, 10, 7, 30, 0)}), (1002, 70, {"user": "Kovač Ana"})]
        paths = self.files(specs)
        source = os.path.join(self.tmp, "desk.sqlite")
        export("--archive", source, *paths[:5])
        # The register has some of the same read-outs already, and others of its own.
        export("--archive", uri(DESK, db), *paths[3:])
        reference = os.path.join(self.tmp, "all.sqlite")
        export("--archive", reference, *paths)
        queries = [["--list"], ["--people", "--csv"], ["--period", "2021-01-01..2022-12-31"],
                   ["--period", "2021-03-01..2021-03-02", "--by", "wearer", "--csv"]]

        def same_as_reference(target):
            for q in queries:
                with self.subTest(target=target, query=q):
                    self.assertEqual(export("--archive", target, *q).stdout,
                                     export("--archive", reference, *q).stdout)

        first = export("--copy-archive", source, uri(DESK, db))
        self.assertIn(": 3 read-outs copied", first.stdout)
        self.assertIn(", 2 already there", first.stdout)
        self.assertNotIn(PASSWORDS[DESK], first.stdout + first.stderr)
        again = export("--copy-archive", source, uri(DESK, db))
        self.assertIn(": 0 read-outs copied (0 records added), 5 already there", again.stdout)
        same_as_reference(uri(READER, db))
        # And back: the whole register into a new SQLite file.
        back = os.path.join(self.tmp, "back.sqlite")
        export("--copy-archive", uri(READER, db), back)
        self.assertIn(": 0 read-outs copied", export("--copy-archive", uri(READER, db),
                                                     back).stdout)
        same_as_reference(back)
        # A file imported again into the copy is known by its content.
        self.assertEqual(export("--archive", back, *paths).stdout.count(
            "already in the archive, nothing added"), len(paths))
        # Into a database that is no register yet, only with --init by its owner.
        empty = new_register(init=False)
        refused = export("--copy-archive", back, uri(DESK, empty), check=False)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("holds no dose register", refused.stderr)
        export("--copy-archive", back, uri(OWNER, empty), "--init")
        same_as_reference(uri(OWNER, empty))

    def test_a_register_of_schema_1_is_migrated_by_its_owner_with_init(self):
        db = new_register(init=False)
        fixture = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data",
                               "postgres_register_v1.sql")
        with open(fixture) as f:
            server.sql("SET ROLE %s;\n%s" % (OWNER, f.read()), database=db)
        server.sql(SETUP_AS_OWNER.format(owner=OWNER, desk=DESK, reader=READER), database=db,
                   user=OWNER)
        env = dict(os.environ, TZ="Europe/Zagreb")
        refused = export("--archive", uri(DESK, db), "--list", check=False, env=env)
        self.assertEqual(refused.returncode, 1)
        self.assertIn("the register has schema 1", refused.stderr)
        export("--archive", uri(OWNER, db), "--init", env=env)
        listed = export("--archive", uri(READER, db), "--list", "--csv", env=env).stdout
        # The naive local times of schema 1 were Zagreb's (UTC+1 in March).
        self.assertIn("1001,Horvat Ivan,2021-03-01T09:00:00+01:00,2021-03-01T11:00:00+01:00,1,",
                      listed)
        span = export("--archive", uri(READER, db), "--period",
                      "2021-03-01T09:30..2021-03-01T23:00", "--csv", env=env).stdout
        # From record 1 (26 impulses) to the read-out's own point at 12:00 (78),
        # at the read-out's C = 100: the doses come from the impulses, not from
        # the rounded uSv figures the fixture stores beside them.
        self.assertIn(",0.1984,1,", span)

    def test_a_dump_of_the_register_restores_every_answer(self):
        db = new_register()
        paths = self.files(
            [(1001, 30, {}), (1001, 55, {}), (1001, 20, {"start": (2022, 1, 10, 7, 30, 0)}),
             (1002, 40, {"user": "Kovač Ana"}), (1003, 4064, {"every_hours": 2, "step": 3}),
             (1004, 12, {"user": "Šimić Đurđa", "start": (2021, 3, 2, 9, 0, 0)})])
        export("--archive", uri(DESK, db), *paths)
        # The README's backup: pg_dump of the schema, restored by the owner
        # into a new database of the same set-up.
        dump = os.path.join(self.tmp, "register.sql")
        subprocess.run([os.path.join(pg_server.BINDIR, "pg_dump"), "-n", "dozimetar", "-f", dump,
                        "-d", uri(OWNER, db)], check=True, capture_output=True, timeout=120)
        restored = new_register(init=False)
        subprocess.run([os.path.join(pg_server.BINDIR, "psql"), "-X", "-q", "-v",
                        "ON_ERROR_STOP=1", "-f", dump, "-d", uri(OWNER, restored)],
                       check=True, capture_output=True, timeout=120)
        queries = [["--list"], ["--list", "--csv"], ["--people"], ["--people", "--csv"],
                   ["--period", "2020-01-01..2030-12-31"],
                   ["--period", "2021-03-01..2021-03-03", "--by", "wearer", "--csv"],
                   ["--period", "2021-01-01..2021-12-31", "--dosimeter", "1003"],
                   ["--year-summary", "2021"], ["--year-summary", "2022", "--csv"],
                   ["--report", "2021", "--now", "2022-02-01T08:00"]]
        for q in queries:
            with self.subTest(query=q):
                a = export("--archive", uri(READER, db), *q)
                b = export("--archive", uri(READER, restored), *q)
                # The report's footer names the database.
                self.assertEqual(a.stdout.replace("/" + db, "/REGISTER"),
                                 b.stdout.replace("/" + restored, "/REGISTER"))
                self.assertEqual(a.stderr, b.stderr)
        # The restored register takes imports as the first did.
        more = self.files([(1001, 80, {}), (1005, 10, {})], prefix="m")
        self.assertEqual(export("--archive", uri(DESK, db), *more).stdout,
                         export("--archive", uri(DESK, restored), *more).stdout)
        self.assertEqual(self.records_in(db), self.records_in(restored))

    def test_libpq_settings_work_untouched(self):
        db = new_register()
        path = self.files([(1001, 10, {})])[0]
        passfile = os.path.join(self.tmp, "pgpass")
        with open(passfile, "w") as f:
            f.write("127.0.0.1:%d:%s:%s:%s\n" % (server.port, db, DESK, PASSWORDS[DESK]))
        os.chmod(passfile, 0o600)
        services = os.path.join(self.tmp, "services")
        with open(services, "w") as f:
            f.write("[office]\nhost=127.0.0.1\nport=%d\ndbname=%s\nuser=%s\nsslmode=disable\n"
                    % (server.port, db, DESK))
        env = dict(os.environ, PGPASSFILE=passfile, PGSERVICEFILE=services)
        export("--archive", server.uri(DESK, None, db, {"sslmode": "disable"}), path, env=env)
        listed = export("--archive", "service=office", "--list", env=env)
        self.assertIn("Horvat Ivan", listed.stdout)
        env = dict(env, PGSERVICE="office")
        self.assertEqual(export("--archive", "postgresql://", "--list", env=env).stdout,
                         listed.stdout)


if __name__ == "__main__":
    unittest.main()
