"""The archive under load and on a bad day, as an office meets it: clerks
importing at the same time into an archive that does not exist yet, one import
waiting for another, a mistyped archive name in a query, a damaged page, an
archive from before page checksums, a folder the clerk may only read, paths
that are no archive, and a file size limit."""
import os
import resource
import shutil
import sqlite3
import stat
import subprocess
import tempfile
import time
import unittest

from archive_tools import damage_a_record_page, without_checksums
from kex_fixture import write_kex

EXPORT_BIN = os.environ.get("DOZIMETAR_EXPORT_BIN", "dozimetar-export")


def run(*args, timeout=120, **kwargs):
    return subprocess.run([EXPORT_BIN, *args], capture_output=True, text=True, timeout=timeout,
                          **kwargs)


def content(archive):
    """Dosimeters, read-outs and records of the archive, read by Python's SQLite."""
    with sqlite3.connect("file:%s?mode=ro" % archive, uri=True) as db:
        return (db.execute("SELECT number FROM dosimeters ORDER BY number").fetchall(),
                db.execute("SELECT count(*) FROM readouts").fetchone()[0],
                db.execute("SELECT count(*) FROM records").fetchone()[0])


def reserve_bytes(archive):
    with open(archive, "rb") as f:
        return f.read(100)[20]


class ArchiveGuard(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="dz-archive-")
        self.files = [write_kex(self.dir, "%d.KEX" % n, dosimeter=n, records=50 + n)
                      for n in (11, 12, 13, 14)]

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def test_parallel_imports_into_a_fresh_archive_lose_nothing(self):
        for round_ in range(50):
            archive = self.path("R%d.sqlite" % round_)
            procs = [subprocess.Popen([EXPORT_BIN, "--archive", archive, f],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                     for f in self.files]
            for p in procs:
                out, err = p.communicate(timeout=120)
                self.assertEqual(p.returncode, 0, "round %d: %s" % (round_, err))
                self.assertIn("records added", out)
            self.assertEqual(content(archive),
                             ([(11,), (12,), (13,), (14,)], 4, 61 + 62 + 63 + 64))
            self.assertEqual(reserve_bytes(archive), 8)
        self.assertEqual([n for n in os.listdir(self.dir) if n.endswith(".tmp")], [])

    def test_an_import_waits_for_another_and_says_so(self):
        archive = self.path("a.sqlite")
        self.assertEqual(run("--archive", archive, self.files[0]).returncode, 0)
        holder = sqlite3.connect(archive, isolation_level=None)
        holder.execute("BEGIN IMMEDIATE")
        start = time.monotonic()
        proc = subprocess.Popen([EXPORT_BIN, "--archive", archive, self.files[1]],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        time.sleep(2.5)
        self.assertIsNone(proc.poll(), "the import did not wait for the lock")
        holder.execute("COMMIT")
        holder.close()
        out, err = proc.communicate(timeout=60)
        self.assertGreater(time.monotonic() - start, 2.5)
        self.assertEqual(proc.returncode, 0, err)
        self.assertIn("waiting for the archive (another import)", err)
        self.assertEqual(err.count("waiting for the archive"), 1)
        self.assertEqual(content(archive)[1], 2)

    def test_queries_never_create_an_archive(self):
        typo = self.path("typo.sqlite")
        for args in (["--list"], ["--list", "--csv"], ["--period", "2026-11-01..2026-11-30"],
                     ["--check"]):
            with self.subTest(args=args):
                proc = run("--archive", typo, *args)
                self.assertEqual(proc.returncode, 1)
                self.assertEqual(proc.stdout, "")
                self.assertIn(typo, proc.stderr + proc.stdout)
                self.assertIn("No such file or directory", proc.stderr + proc.stdout)
                self.assertEqual(sorted(os.listdir(self.dir)),
                                 sorted(os.path.basename(f) for f in self.files))
                self.assertFalse(os.path.exists(typo))

    def test_paths_that_are_no_archive_are_refused_with_the_reason(self):
        open(self.path("empty.sqlite"), "wb").close()
        os.mkdir(self.path("folder.sqlite"))
        os.mkfifo(self.path("fifo.sqlite"))
        os.symlink("missing.sqlite", self.path("dangling.sqlite"))
        cases = [("empty.sqlite", "an empty file, not an archive"),
                 ("folder.sqlite", "Is a directory"),
                 ("fifo.sqlite", "a FIFO"),
                 ("dangling.sqlite", "a symbolic link to a missing file")]
        for name, words in cases:
            for args in ([self.files[0]], ["--list"]):
                if name == "dangling.sqlite" and args == ["--list"]:
                    words = "No such file or directory"
                with self.subTest(name=name, args=args):
                    proc = run("--archive", self.path(name), *args, timeout=20)
                    self.assertEqual(proc.returncode, 1)
                    self.assertIn(words, proc.stderr)
        self.assertEqual(os.path.getsize(self.path("empty.sqlite")), 0)
        self.assertFalse(os.path.exists(self.path("missing.sqlite")))

    def check_damage_is_refused(self, archive):
        # --list reads the records' time index, not the records' own pages:
        # with those damaged it may still answer, but only what it answered
        # before the damage.
        whole = {tuple(args): run("--archive", archive, *args).stdout
                 for args in (["--list"], ["--list", "--csv"])}
        damage_a_record_page(archive)
        with open(archive, "rb") as f:
            before = f.read()
        for args in (["--list"], ["--list", "--csv"], ["--period", "2026-11-01..2027-12-31"],
                     ["--check"], [self.files[3]]):
            with self.subTest(args=args):
                proc = run("--archive", archive, *args)
                if tuple(args) in whole and proc.returncode == 0:
                    self.assertEqual(proc.stdout, whole[tuple(args)])
                    continue
                self.assertEqual(proc.returncode, 1, proc.stdout)
                self.assertIn("damaged", proc.stderr + proc.stdout)
                self.assertNotIn("dose uSv", proc.stdout)
        with open(archive, "rb") as f:
            self.assertEqual(f.read(), before)

    def test_a_damaged_page_is_never_answered_from(self):
        archive = self.path("a.sqlite")
        self.assertEqual(run("--archive", archive, *self.files[:3]).returncode, 0)
        proc = run("--archive", archive, "--check")
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn("whole", proc.stdout)
        self.check_damage_is_refused(archive)

    def test_an_archive_without_page_checksums_gets_them_at_the_next_import(self):
        archive = self.path("new.sqlite")
        self.assertEqual(run("--archive", archive, *self.files[:2]).returncode, 0)
        old = self.path("old.sqlite")
        without_checksums(archive, old)
        self.assertEqual(reserve_bytes(old), 0)
        before = run("--archive", old, "--list", "--csv")
        self.assertEqual(before.returncode, 0, before.stderr)
        proc = run("--archive", old, "--check")
        self.assertEqual(proc.returncode, 0)
        self.assertIn("no checksums yet", proc.stdout)

        proc = run("--archive", old, self.files[2])
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(reserve_bytes(old), 8)
        self.assertEqual(content(old), ([(11,), (12,), (13,)], 3, 61 + 62 + 63))
        after = run("--archive", old, "--list", "--csv")
        self.assertTrue(after.stdout.startswith(before.stdout))
        self.assertIn("whole (every page and its checksum read)",
                      run("--archive", old, "--check").stdout)
        self.check_damage_is_refused(old)

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("setpriv"),
                         "needs root and setpriv to be a user who may only read")
    def test_a_reader_who_may_not_write_the_folder_can_query(self):
        folder = self.path("shared")
        os.mkdir(folder)
        archive = os.path.join(folder, "a.sqlite")
        # An archive of the write-ahead-log days: its first import takes it to
        # a rollback journal, which needs no file beside the archive to read.
        self.assertEqual(run("--archive", archive, self.files[0]).returncode, 0)
        without_checksums(archive, archive + ".old")
        os.replace(archive + ".old", archive)
        self.assertEqual(run("--archive", archive, *self.files).returncode, 0)
        self.assertEqual(os.listdir(folder), ["a.sqlite"])
        for p in (self.dir, folder):
            os.chmod(p, 0o755)
        os.chmod(archive, 0o644)
        expected = run("--archive", archive, "--list").stdout
        as_reader = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", EXPORT_BIN]
        for args in (["--list"], ["--period", "2026-11-01..2027-12-31"], ["--check"]):
            with self.subTest(args=args):
                proc = subprocess.run([*as_reader, "--archive", archive, *args],
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual(proc.returncode, 0, proc.stderr)
        proc = subprocess.run([*as_reader, "--archive", archive, "--list"], capture_output=True,
                              text=True, timeout=60)
        self.assertEqual(proc.stdout, expected)
        # An import by that user fails with the system's reason and changes nothing.
        new = write_kex(self.dir, "new.KEX", dosimeter=99)
        proc = subprocess.run([*as_reader, "--archive", archive, new],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(proc.returncode, 1)
        self.assertIn("readonly", proc.stderr)
        self.assertEqual(content(archive)[1], 4)

    def test_a_file_size_limit_is_an_error_of_its_file_not_a_silent_death(self):
        big = [write_kex(self.dir, "big%d.KEX" % i, dosimeter=100 + i, records=4064)
               for i in range(4)]

        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (256 * 1024, 256 * 1024))

        archive = self.path("a.sqlite")
        proc = run("--archive", archive, *big, preexec_fn=limit)
        self.assertEqual(proc.returncode, 1, proc.stderr)
        self.assertIn("not imported", proc.stderr)
        proc = run("-o", self.path("all.csv"), *big, preexec_fn=limit)
        self.assertEqual(proc.returncode, 1)
        self.assertIn("File too large", proc.stderr)
        self.assertFalse(os.path.exists(self.path("all.csv")))
        self.assertEqual([n for n in os.listdir(self.dir) if n.endswith(".tmp")], [])


if __name__ == "__main__":
    unittest.main()
