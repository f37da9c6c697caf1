"""dozimetar-export.exe under Wine on a PostgreSQL register of the test's own
server, reached over TCP on 127.0.0.1 through the libpq the Windows build
carries: a Windows desk and a Linux desk import overlapping read-outs into
one register, each record is kept once, and every query gives the Windows
desk the same text it gives the Linux one and an SQLite archive of the same
files.  A wrong password is refused in words that name the server and never
show the password.

The environment names the programs as for test_wine_archive."""
import os
import shutil
import subprocess
import tempfile
import unittest

import wine_harness
import kex_files  # noqa: E402  (tests/e2e, on the path through wine_harness)
import pg_server  # noqa: E402

LINUX_EXPORT = os.environ.get("DOZIMETAR_EXPORT_BIN", "")
WINDOWS_EXPORT = os.environ.get("DOZIMETAR_WINDOWS_EXPORT_EXE") or os.path.join(
    os.path.dirname(wine_harness.EXE), "export", "dozimetar-export.exe")
DESK, PASSWORD = "dz_desk", "desk-Win-6620"

QUERIES = [["--list"], ["--list", "--csv"],
           ["--period", "2020-01-01..2030-12-31"],
           ["--period", "2021-03-01T10:30..2021-03-03T09:00:00", "--csv"],
           ["--period", "2021-01-01..2021-12-31", "--dosimeter", "1002"],
           ["--people", "--csv"], ["--period", "2021-03-01..2021-03-03", "--by", "wearer"],
           ["--period", "2021-01-01..2022-12-31", "--wearer", "Šimić Đurđa", "--csv"]]


class WindowsDeskOnPostgres(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wine_harness.skip_without_windows_build()
        if not os.path.isfile(WINDOWS_EXPORT):
            raise unittest.SkipTest("the Windows build was not made (%s missing)"
                                    % WINDOWS_EXPORT)
        wine_harness.prepare_prefix()
        cls.server = pg_server.PgServer()
        cls.server.start()
        cls.server.sql("CREATE ROLE %s LOGIN PASSWORD '%s'" % (DESK, PASSWORD))

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-wine-pg-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run_export(self, system, *args):
        if system == "linux":
            command, env = [LINUX_EXPORT, *args], None
        else:
            command, env = [*wine_harness.WINE, WINDOWS_EXPORT, *args], wine_harness.wine_environment()
        proc = subprocess.run(command, cwd=self.tmp, env=env, capture_output=True, timeout=180)
        return (proc.returncode, proc.stdout.decode("utf-8"),
                proc.stderr.decode("utf-8").replace("\r\n", "\n"))

    def register(self, name):
        """A register made by the Windows exporter's --init as the owner, for
        the desk to import into and read."""
        self.server.sql("CREATE DATABASE %s" % name)
        code, out, err = self.run_export("windows", "--archive",
                                         self.server.uri(database=name), "--init")
        self.assertEqual(code, 0, err)
        self.assertIn("the register is ready", out + err)
        self.server.sql("GRANT USAGE ON SCHEMA dozimetar TO %s; "
                        "GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA dozimetar TO %s" % (DESK, DESK),
                        database=name)
        return self.server.uri(DESK, PASSWORD, name)

    def test_windows_and_linux_desks_share_one_register(self):
        uri = self.register("shared")
        specs = [(1001, 30, {}), (1001, 55, {}), (1002, 40, {"user": "Kovač Ana"}),
                 (1002, 60, {"user": "Kovač Ana"}),
                 (1004, 12, {"user": "Šimić Đurđa", "start": (2021, 3, 2, 9, 0, 0)})]
        paths = [kex_files.write(os.path.join(self.tmp, "r%d.KEX" % i),
                                 kex_files.data_file(d, n, **kw))
                 for i, (d, n, kw) in enumerate(specs)]
        names = [os.path.basename(p) for p in paths]
        sqlite = self.run_export("linux", "--archive", "a.sqlite", *names)
        self.assertEqual(sqlite[0], 0, sqlite[2])
        # The Windows desk imports first; the Linux desk's overlapping
        # read-outs then add only what is new, and a repeat adds nothing.
        windows = self.run_export("windows", "--archive", uri, *names[::2])
        self.assertEqual(windows[0], 0, windows[2])
        linux = self.run_export("linux", "--archive", uri, *names)
        self.assertEqual(linux[0], 0, linux[2])
        again = self.run_export("windows", "--archive", uri, *names)
        self.assertEqual(again[1].count("already in the archive, nothing added"), len(names))
        self.assertEqual(int(self.server.sql("SELECT count(*) FROM dozimetar.records",
                                             database="shared")), 55 + 60 + 12)
        for query in QUERIES:
            with self.subTest(query=" ".join(query)):
                expected = self.run_export("linux", "--archive", "a.sqlite", *query)
                self.assertEqual(expected[0], 0, expected[2])
                for system in ("windows", "linux"):
                    self.assertEqual(self.run_export(system, "--archive", uri, *query)[:2],
                                     expected[:2])
        self.assertIn("Šimić Đurđa", self.run_export("windows", "--archive", uri, "--list")[1])

    def test_a_wrong_password_is_refused_without_showing_it(self):
        uri = self.register("refusing")
        secret = "Wr0ng-Win-Secret-9130"
        path = kex_files.write(os.path.join(self.tmp, "r.KEX"), kex_files.data_file(1001, 10))
        wrong = uri.replace(PASSWORD, secret)
        code, out, err = self.run_export("windows", "--archive", wrong, os.path.basename(path))
        self.assertEqual(code, 1, err)
        self.assertIn('password authentication failed for user "%s"' % DESK, err)
        self.assertIn("dozimetar-export: %s@127.0.0.1:%d/refusing: " % (DESK, self.server.port), err)
        self.assertNotIn(secret, out + err)
        # A password on the command line is warned of once, as on Linux.
        self.assertEqual(err.count("dozimetar-export: warning: a password on the command line can "
                                   "be read by the other users of this machine"), 1, err)
        self.assertEqual(err, self.run_export("linux", "--archive", wrong,
                                              os.path.basename(path))[2])
        self.assertEqual(int(self.server.sql("SELECT count(*) FROM dozimetar.records",
                                             database="refusing")), 0)


if __name__ == "__main__":
    unittest.main()
