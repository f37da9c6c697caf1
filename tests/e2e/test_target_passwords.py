"""A password written into a PostgreSQL --archive, in every form libpq reads
one (percent-encoded in the URI's user part, in its query, under a
percent-encoded key, quoted in a keyword string), holding '?', '/', '@', '%',
a blank and a quote: no piece of it is shown anywhere a target is shown.
dozimetar-export's messages, its --check, the yearly report's footer, the
station's lines and STANICA.LOG, and /proc/PID/cmdline of either program
while it runs name the register as user@host:port/database; each program warns once that the
password belongs in a password file.  A raw '/' or '@' in the URI's
password is refused before it is tried, and a wrong password is refused
naming the server alone."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import urllib.parse

import kex_files
import pg_server
import sim_control
from harness import BIN, ESC, Dozimetar

EXPORT_BIN = os.environ.get("DOZIMETAR_EXPORT_BIN", "dozimetar-export")
DESK, DB = "dz_desk", "reg"
PASSWORD = "Kq7x?Mv9w/Jp3z@Rt5y%Bn8h Gd2k'Lf6c"
WRONG = "Wz3e?Xc5v/Ty1u@Io8p%As4d Fg6h'Jk2l"
WARNING = ("warning: a password on the command line can be read by the other users of this "
           "machine while the program runs: keep it in libpq's password file (PGPASSFILE) or a "
           "service file (PGSERVICEFILE) instead")
STILL = ["--rate", "0", "--record-interval", "0", "--special-every", "0"]


def pieces(password):
    """The runs of letters and digits of a password: none may be shown."""
    runs, run = [], ""
    for c in password + " ":
        if c.isalnum():
            run += c
        else:
            if len(run) >= 3:
                runs.append(run)
            run = ""
    return runs


def forms(password, port):
    """(name, target) of each way to write the password into the target."""
    encoded = urllib.parse.quote(password, safe="")
    quoted = password.replace("\\", "\\\\").replace("'", "\\'")
    at = "127.0.0.1:%d/%s" % (port, DB)
    return [
        ("user part", "postgresql://%s:%s@%s" % (DESK, encoded, at)),
        ("query", "postgresql://%s@%s?password=%s" % (DESK, at, encoded)),
        ("encoded key", "postgres://%s@%s?connect_timeout=5&passwor%%64=%s" % (DESK, at, encoded)),
        ("keyword string", "host=127.0.0.1 port=%d dbname=%s user=%s password='%s'"
         % (port, DB, DESK, quoted)),
    ]


class RegisterLocked:
    """The register's version table locked by a psql session of the
    superuser for as long as the block runs."""

    def __enter__(self):
        self.psql = subprocess.Popen(
            [os.path.join(pg_server.BINDIR, "psql"), "-X", "-q", "-A", "-t", "-h", server.folder,
             "-p", str(server.port), "-U", pg_server.SUPERUSER, "-d", DB],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.psql.stdin.write("BEGIN; LOCK TABLE dozimetar.register IN ACCESS EXCLUSIVE MODE; "
                              "SELECT 'locked';\n")
        self.psql.stdin.flush()
        assert self.psql.stdout.readline().strip() == "locked"
        return self

    def __exit__(self, *exc):
        self.psql.communicate("ROLLBACK;\n", timeout=30)


server = None


def setUpModule():
    global server
    server = pg_server.PgServer()
    server.start()
    server.sql("CREATE ROLE %s LOGIN PASSWORD '%s'" % (DESK, PASSWORD.replace("'", "''")))
    server.sql("CREATE DATABASE %s OWNER %s" % (DB, DESK))


def tearDownModule():
    server.stop()


class PasswordsInTargets(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-passwords-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.shown = "%s@127.0.0.1:%d/%s" % (DESK, server.port, DB)

    def assert_hidden(self, text, *passwords):
        for password in passwords or (PASSWORD, WRONG):
            for piece in pieces(password):
                self.assertNotIn(piece, text)

    def export(self, *args):
        proc = subprocess.run([EXPORT_BIN, *args], cwd=self.tmp, capture_output=True, text=True,
                              timeout=120)
        return proc.returncode, proc.stdout, proc.stderr

    def test_the_exporter_shows_no_piece_of_any_form(self):
        path = kex_files.write(os.path.join(self.tmp, "1001.KEX"),
                               kex_files.data_file(1001, 30, start=(2026, 3, 2, 8, 0, 0)))
        for i, (name, target) in enumerate(forms(PASSWORD, server.port)):
            with self.subTest(name):
                runs = [self.export("--archive", target, "--init"),
                        self.export("--archive", target, path),
                        self.export("--archive", target, "--check"),
                        self.export("--archive", target, "--list"),
                        self.export("--archive", target, "--report", "2026",
                                    "--now", "2026-06-01T10:00")]
                for code, out, err in runs:
                    self.assertEqual(code, 1 if runs.index((code, out, err)) == 2 else 0, err)
                    self.assert_hidden(out + err)
                    self.assertEqual(err.count(WARNING), 1, err)
                self.assertIn("dozimetar-export: %s: cannot be checked: " % self.shown, runs[2][2])
                self.assertIn("%s: the register is ready" % self.shown, runs[0][1])
                self.assertIn("<footer>Arhiva: %s · " % self.shown, runs[4][1])
                # The import of the same file once more adds nothing.
                if i > 0:
                    self.assertIn("already in the archive", runs[1][1])
        for name, target in forms(WRONG, server.port):
            with self.subTest("wrong password, " + name):
                code, out, err = self.export("--archive", target, "--list")
                self.assertEqual(code, 1)
                self.assertIn("dozimetar-export: %s: " % self.shown, err)
                self.assertIn('password authentication failed for user "%s"' % DESK, err)
                self.assert_hidden(out + err)

    def test_the_exporters_command_line_holds_no_piece_while_it_runs(self):
        init = forms(PASSWORD, server.port)[0][1]
        self.assertEqual(self.export("--archive", init, "--init")[0], 0)
        for name, target in forms(PASSWORD, server.port):
            with self.subTest(name):
                # The register held locked: the exporter waits for it, running.
                with RegisterLocked():
                    proc = subprocess.Popen([EXPORT_BIN, "--archive", target, "--list"],
                                            cwd=self.tmp, stdout=subprocess.PIPE,
                                            stderr=subprocess.PIPE)
                    try:
                        cmdline = self.command_line_once_shown(proc)
                        running = proc.poll() is None
                    except BaseException:
                        proc.kill()
                        raise
                out, err = proc.communicate(timeout=60)
                self.assertTrue(running, err)
                self.assertEqual(proc.returncode, 0, err)
                self.assertIn("--archive\0" + self.shown + "\0", cmdline)
                self.assert_hidden(cmdline)

    def command_line_once_shown(self, proc):
        """/proc/PID/cmdline of a running exporter once it shows the register
        as user@host:port/database (or as it was when the exporter ended or
        ten seconds passed)."""
        deadline = time.monotonic() + 10
        cmdline = ""
        while proc.poll() is None and time.monotonic() < deadline:
            try:
                with open("/proc/%d/cmdline" % proc.pid, "rb") as f:
                    cmdline = f.read().decode("utf-8", "replace")
            except OSError:
                break
            if "\0" + self.shown in cmdline:
                break
            time.sleep(0.02)
        return cmdline

    def test_a_password_that_libpq_would_split_is_refused_unread(self):
        for password in ("Qa1z/Ws2x", "Ed3c@Rf4v", "Tg5b/Yh6n@Uj7m"):
            target = "postgresql://%s:%s@127.0.0.1:%d/%s" % (DESK, password, server.port, DB)
            with self.subTest(password):
                code, out, err = self.export("--archive", target, "--list")
                self.assertEqual(code, 1)
                self.assertIn("dozimetar-export: a PostgreSQL connection that cannot be read: "
                              "refused: cannot connect: the URI's user part holds a '@' or '/' "
                              "that is not percent-encoded (write them %40 and %2F)", err)
                self.assert_hidden(out + err, password)

    def instrument(self, number):
        folder = os.path.join(self.tmp, "sim%d" % number)
        os.makedirs(folder, exist_ok=True)
        sim = sim_control.start_sim("--records", "5", "--dosimeter", str(number), *STILL,
                                    tmpdir=folder, link=os.path.join(self.tmp, "COM1"))
        self.addCleanup(sim.stop)
        return sim

    def test_the_station_shows_no_piece_in_its_lines_its_log_or_its_command_line(self):
        init = forms(PASSWORD, server.port)[0][1]
        self.assertEqual(self.export("--archive", init, "--init")[0], 0)
        for number, (name, target) in enumerate(forms(PASSWORD, server.port), start=101):
            with self.subTest(name):
                work = os.path.join(self.tmp, "work%d" % number)
                os.mkdir(work)
                dz = Dozimetar(("--station", "--archive", target),
                               com1=os.path.join(self.tmp, "COM1"), cwd=work, timeout=30)
                self.addCleanup(dz.close)
                dz.expect_exact("Stanica: cekam dozimetar")
                with open("/proc/%d/cmdline" % dz.child.pid, "rb") as f:
                    cmdline = f.read().decode("utf-8", "replace")
                self.assert_hidden(cmdline)
                self.assertIn("--archive\0" + self.shown[:len(target)], cmdline)
                # The desk's role may no longer log in: the import names the register.
                server.sql("ALTER ROLE %s NOLOGIN" % DESK)
                try:
                    sim = self.instrument(number)
                    dz.expect(r"\r\n(\d\d:\d\d:\d\d  Dozimetar broj: %d  .*)\r\n" % number)
                    line = dz.child.match.group(1)
                finally:
                    server.sql("ALTER ROLE %s LOGIN" % DESK)
                self.assertIn("  nije arhivirano: %s: cannot connect: " % self.shown, line)
                sim.stop()
                dz.send(ESC)
                self.assertEqual(dz.wait_exit(), 0)
                self.assert_hidden(line)
                with open(os.path.join(work, "STANICA.LOG"), "rb") as f:
                    log = f.read().decode()
                self.assertIn("nije arhivirano: %s: " % self.shown, log)
                self.assert_hidden(log)

    def test_the_station_warns_once_and_refuses_a_wrong_password_naming_the_server(self):
        for name, target in forms(WRONG, server.port)[:2]:
            with self.subTest(name):
                done = subprocess.run([BIN, "--station", "--archive", target], cwd=self.tmp,
                                      env=dict(os.environ, DOZIMETAR_COM1="/nonexistent/COM1",
                                               DOZIMETAR_SOUND="off", DOZIMETAR_GRAPHICS="none",
                                               NO_COLOR="1"),
                                      stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
                out, err = done.stdout.decode("latin-1"), done.stderr.decode("latin-1")
                self.assertNotEqual(done.returncode, 0)
                self.assertEqual(err.count("dozimetar: " + WARNING), 1, err)
                self.assertIn("Stanica ne pocinje: arhiva %s: " % self.shown, out)
                self.assert_hidden(out + err)


if __name__ == "__main__":
    unittest.main()
