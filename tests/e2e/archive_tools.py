"""What the archive's end-to-end tests share: the exporter run in the zone the
register files were made in, the register's answers to every query, the
bytes of a folder (to show nothing was written), and two ways to be a reader
who may not write: a read-only bind mount in a mount namespace of the run's
own (root is refused there too), and the user nobody (setpriv)."""
import hashlib
import os
import shutil
import sqlite3
import subprocess

EXPORT_BIN = os.environ.get("DOZIMETAR_EXPORT_BIN", "dozimetar-export")
ZAGREB = {"TZ": "Europe/Zagreb"}
NOBODY = 65534

# Every kind of answer the archive gives, as (name, arguments).  --report
# names the archive in its footer: `answers` puts ARCHIVE there.
QUERIES = [
    ("list", ["--list"]),
    ("list csv", ["--list", "--csv"]),
    ("people", ["--people"]),
    ("people csv", ["--people", "--csv"]),
    ("period", ["--period", "2026-10-01..2026-10-31"]),
    ("period by wearer", ["--period", "2026-10-21..2026-10-22T12:00", "--by", "wearer", "--csv"]),
    ("year summary", ["--year-summary", "2026", "--csv"]),
    ("report", ["--report", "2026", "--now", "2027-01-02T08:00"]),
]


def run(*args, env=None, prefix=(), timeout=300):
    """dozimetar-export with `args` (in the zone of the register files),
    started through `prefix` (another user, a mount namespace)."""
    return subprocess.run([*prefix, EXPORT_BIN, *args], capture_output=True, text=True,
                          timeout=timeout, env=dict(os.environ, **ZAGREB, **(env or {})))


def answers(archive, prefix=(), queries=QUERIES, shown_as=None):
    """{name: (exit code, standard output)} of every query of `archive`,
    with the archive's name (or `shown_as`) in the output as ARCHIVE."""
    out = {}
    for name, args in queries:
        proc = run("--archive", archive, *args, prefix=prefix)
        text = proc.stdout
        for shown in filter(None, (shown_as, archive)):
            text = text.replace(shown, "ARCHIVE")
        out[name] = (proc.returncode, text)
    return out


def folder_bytes(folder):
    """{name: sha256} of every file of `folder`: what a read must leave."""
    out = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                out[name] = hashlib.sha256(f.read()).hexdigest()
        else:
            out[name] = "not a file"
    return out


def read_only_mount(folder):
    """A prefix that runs a command with `folder` mounted read-only (a bind
    mount in a mount namespace of its own, gone when the command ends), or
    None where this machine cannot make one."""
    script = 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" "$0" && exec "$@"'
    prefix = ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, folder]
    if os.geteuid() != 0 or not shutil.which("unshare"):
        return None
    probe = subprocess.run([*prefix, "sh", "-c", 'touch "$0/.probe"', folder],
                           capture_output=True, text=True)
    if probe.returncode == 0 or "Read-only file system" not in probe.stderr:
        if os.path.exists(os.path.join(folder, ".probe")):
            os.remove(os.path.join(folder, ".probe"))
        return None
    return prefix


def as_nobody():
    """A prefix that runs a command as the user nobody, with no groups, or
    None without root and setpriv."""
    if os.geteuid() != 0 or not shutil.which("setpriv"):
        return None
    return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups"]


def reserve_bytes(archive):
    with open(archive, "rb") as f:
        return f.read(100)[20]


def counts(archive):
    """Read-outs and records of the archive, read by Python's SQLite."""
    with sqlite3.connect("file:%s?mode=ro" % archive, uri=True) as db:
        return (db.execute("SELECT count(*) FROM readouts").fetchone()[0],
                db.execute("SELECT count(*) FROM records").fetchone()[0])


def schema_of(archive):
    with sqlite3.connect("file:%s?mode=ro" % archive, uri=True) as db:
        return db.execute("PRAGMA user_version").fetchone()[0]


def without_checksums(archive, old, journal_mode="WAL"):
    """A copy of `archive` as an exporter before page checksums wrote it: no
    reserved bytes, in its write-ahead log."""
    with sqlite3.connect(archive) as src:
        dump = list(src.iterdump())
        version = src.execute("PRAGMA user_version").fetchone()[0]
        app = src.execute("PRAGMA application_id").fetchone()[0]
    dst = sqlite3.connect(old)
    dst.executescript("\n".join(dump))
    dst.execute("PRAGMA user_version = %d" % version)
    dst.execute("PRAGMA application_id = %d" % app)
    dst.execute("PRAGMA journal_mode = %s" % journal_mode)
    dst.commit()
    dst.close()


def damage_a_record_page(archive):
    """XORs 40 bytes in the middle of a leaf page of the records."""
    with sqlite3.connect(archive) as db:
        db.execute("PRAGMA wal_checkpoint(TRUNCATE)")
        pages = [r[0] for r in db.execute(
            "SELECT pageno FROM dbstat WHERE name = 'records' AND pagetype = 'leaf'")]
    page = pages[len(pages) // 2]
    with open(archive, "r+b") as f:
        f.seek((page - 1) * 4096 + 1000)
        data = bytearray(f.read(40))
        f.seek((page - 1) * 4096 + 1000)
        f.write(bytes(b ^ 0x40 for b in data))
