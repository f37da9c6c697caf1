"""A PostgreSQL server of the test's own: initdb into a fresh temporary folder,
the server's socket in that folder and TCP on a free port of 127.0.0.1 only,
run as the postgres user when the tests run as root.  It is stopped, and its
folder removed, however the run ends: at the end of a `with` block, at exit,
on SIGTERM, SIGINT and SIGHUP, and by a watchdog process when the test
process dies without a word (killed by a time-out).  No cluster of the
machine's own is touched.

    with pg_server.PgServer() as pg:
        pg.sql("CREATE DATABASE register")
        uri = pg.uri(database="register")      # the superuser, over TCP
        ...

From the command line (for a test of another program, or by hand), it starts
a server, prints its superuser URI on one line and runs until its standard
input closes or it is signalled:

    python3 tests/e2e/pg_server.py [--fsync]
"""
import atexit
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

BINDIR = os.environ.get("DOZIMETAR_PG_BINDIR", "/usr/lib/postgresql/15/bin")
SUPERUSER = "dz_admin"
SUPERUSER_PASSWORD = "admin-Secret-7319"

_running = []


def _stop_all(*_):
    for server in list(_running):
        server.stop()


def _on_signal(signum, _frame):
    _stop_all()
    signal.signal(signum, signal.SIG_DFL)
    os.kill(os.getpid(), signum)


atexit.register(_stop_all)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


# Stops the server and removes its folder once the process it watches is gone.
WATCHDOG = r"""
import os, shutil, subprocess, sys, time
parent, pg_ctl, data, folder, user = sys.argv[1:6]
while True:
    try:
        os.kill(int(parent), 0)
    except ProcessLookupError:
        break
    if not os.path.isdir(folder):
        sys.exit(0)
    time.sleep(1)
if os.path.exists(os.path.join(data, "postmaster.pid")):
    cmd = [pg_ctl, "stop", "-D", data, "-m", "immediate", "-w"]
    subprocess.run(cmd, user=user or None, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
shutil.rmtree(folder, ignore_errors=True)
"""


class PgServer:
    """One server.  `fsync` off by default: the tests stop the server, never
    the machine, so what the server wrote survives without it."""

    def __init__(self, fsync=False):
        self.fsync = fsync
        self.folder = None
        self.port = None
        self.watchdog = None
        self.user = None
        if os.geteuid() == 0:
            self.user = "postgres"
            pwd.getpwnam(self.user)  # a clear KeyError when there is no such user

    # The folder: the data directory, the socket and the log.
    @property
    def data(self):
        return os.path.join(self.folder, "data")

    @property
    def log(self):
        return os.path.join(self.folder, "server.log")

    def _run(self, *args, check=True, **kw):
        proc = subprocess.run(list(args), user=self.user, capture_output=True, text=True,
                              cwd=self.folder, **kw)
        if check and proc.returncode != 0:
            raise RuntimeError("%s failed (exit %d):\n%s%s" % (
                " ".join(args), proc.returncode, proc.stdout, proc.stderr))
        return proc

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        if not os.path.exists(os.path.join(BINDIR, "pg_ctl")):
            raise RuntimeError("no PostgreSQL server programs in %s (scripts/install-deps "
                               "installs postgresql)" % BINDIR)
        self.folder = tempfile.mkdtemp(prefix="dz-pg-")
        if self.user:
            # The temporary folder above may be private; this one is the server's.
            os.chmod(self.folder, 0o755)
            entry = pwd.getpwnam(self.user)
            os.chown(self.folder, entry.pw_uid, entry.pw_gid)
        pwfile = os.path.join(self.folder, "pw")
        with open(pwfile, "w") as f:
            f.write(SUPERUSER_PASSWORD + "\n")
        if self.user:
            os.chown(pwfile, pwd.getpwnam(self.user).pw_uid, -1)
        _running.append(self)
        for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            if signal.getsignal(signum) in (signal.SIG_DFL, signal.default_int_handler):
                signal.signal(signum, _on_signal)
        self.watchdog = subprocess.Popen(
            [sys.executable, "-c", WATCHDOG, str(os.getpid()), os.path.join(BINDIR, "pg_ctl"),
             self.data, self.folder, self.user or ""], stdin=subprocess.DEVNULL,
            start_new_session=True)
        self._run(os.path.join(BINDIR, "initdb"), "-D", self.data, "-U", SUPERUSER,
                  "--pwfile=" + pwfile, "--auth-local=trust", "--auth-host=scram-sha-256",
                  "-E", "UTF8", "--no-locale", "--no-sync")
        os.unlink(pwfile)
        for attempt in range(5):
            self.port = free_port()
            if self._start_server():
                return
        raise RuntimeError("the test server did not start:\n" + self.log_text())

    def _start_server(self):
        options = ("-c listen_addresses=127.0.0.1 -p %d -c unix_socket_directories='%s' "
                   "-c fsync=%s -c max_connections=100 -c log_min_messages=warning"
                   % (self.port, self.folder, "on" if self.fsync else "off"))
        proc = self._run(os.path.join(BINDIR, "pg_ctl"), "start", "-D", self.data, "-l", self.log,
                         "-w", "-t", "60", "-o", options, check=False)
        return proc.returncode == 0

    def log_text(self):
        try:
            with open(self.log) as f:
                return f.read()
        except OSError:
            return ""

    def stop_server(self, mode="fast"):
        """Stops the server, keeping its data (`mode` "immediate" is a crash)."""
        self._run(os.path.join(BINDIR, "pg_ctl"), "stop", "-D", self.data, "-m", mode, "-w",
                  check=False)

    def start_server(self):
        """Starts the stopped server again on the same port."""
        if not self._start_server():
            raise RuntimeError("the test server did not start again:\n" + self.log_text())

    def stop(self):
        if self not in _running:
            return
        _running.remove(self)
        if os.path.exists(os.path.join(self.data, "postmaster.pid")):
            self.stop_server("immediate")
        shutil.rmtree(self.folder, ignore_errors=True)
        if self.watchdog:
            self.watchdog.wait(timeout=10)

    def uri(self, user=SUPERUSER, password=None, database="postgres", params=None):
        """A URI over TCP; the superuser's password unless another is given;
        `params` a dict of the URI's query settings."""
        if password is None and user == SUPERUSER:
            password = SUPERUSER_PASSWORD
        auth = urllib.parse.quote(user, safe="")
        if password:
            auth += ":" + urllib.parse.quote(password, safe="")
        query = ("?" + urllib.parse.urlencode(params)) if params else ""
        return "postgresql://%s@127.0.0.1:%d/%s%s" % (auth, self.port, database, query)

    def sql(self, statements, database="postgres", user=SUPERUSER):
        """Runs SQL with psql over the server's socket; returns what it printed
        (unaligned, tuples only)."""
        proc = subprocess.run(
            [os.path.join(BINDIR, "psql"), "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1",
             "-h", self.folder, "-p", str(self.port), "-U", user, "-d", database,
             "-c", statements], capture_output=True, text=True)
        if proc.returncode != 0:
            raise RuntimeError("psql: %s\n%s" % (statements, proc.stderr))
        return proc.stdout


if __name__ == "__main__":
    with PgServer(fsync="--fsync" in sys.argv[1:]) as server:
        print(server.uri(), flush=True)
        try:
            sys.stdin.read()
        except KeyboardInterrupt:
            pass
