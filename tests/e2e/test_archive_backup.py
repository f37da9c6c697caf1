"""Backups of the SQLite archive that restore: --backup makes a consistent
copy while imports run, every copy passes --check and answers as the archive
did; --check tells pages that another SQLite program rewrote (their
checksums stale) from damage and says what to do, and a --backup of such an
archive gives it checksums anew; a backup never overwrites the archive or a
file that is no archive."""
import os
import shutil
import sqlite3
import tempfile
import threading
import unittest

import archive_tools as at
import register_files
from archive_tools import damage_a_record_page
from kex_fixture import write_kex

STALE = "pages rewritten by another SQLite program (their checksums are stale)"


class Backup(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-backup-")
        self.files = register_files.write_all(self.tmp)
        self.archive = self.path("archive.sqlite")
        proc = at.run("--archive", self.archive, *self.files)
        self.assertEqual(proc.returncode, 0, proc.stderr)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.tmp, name)

    def assert_whole(self, archive):
        check = at.run("--archive", archive, "--check")
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.assertIn("whole (every page and its checksum read)", check.stdout)

    def test_a_backup_made_while_imports_run_is_whole_and_consistent(self):
        more = [write_kex(self.tmp, "M%02d.KEX" % n, dosimeter=5000 + n, records=2000)
                for n in range(12)]
        failures = []

        def import_one_by_one():
            for f in more:
                proc = at.run("--archive", self.archive, f)
                if proc.returncode != 0:
                    failures.append(proc.stderr)

        importer = threading.Thread(target=import_one_by_one)
        importer.start()
        copies = []
        while importer.is_alive() or not copies:
            copy = self.path("copy%d.sqlite" % len(copies))
            proc = at.run("--archive", self.archive, "--backup", copy)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            copies.append(copy)
        importer.join()
        self.assertEqual(failures, [])
        # Each copy holds the archive as it was between two imports: the
        # first files and some of the later ones, in their order, each whole.
        first = sorted(int(line.split(",")[0])
                       for line in at.run("--archive", self.archive, "--list", "--csv")
                       .stdout.splitlines()[1:] if int(line.split(",")[0]) < 5000)
        states = []
        for copy in copies:
            with self.subTest(copy=os.path.basename(copy)):
                self.assert_whole(copy)
                held = sorted(int(line.split(",")[0])
                              for line in at.run("--archive", copy, "--list", "--csv")
                              .stdout.splitlines()[1:])
                later = [n for n in held if n >= 5000]
                self.assertEqual([n for n in held if n < 5000], first)
                self.assertEqual(later, list(range(5000, 5000 + len(later))))
                self.assertEqual(at.counts(copy)[1], 92 + 2000 * len(later))
                states.append(len(later))
        # Some copies were made while the imports ran, between two of them.
        self.assertTrue([n for n in states if 0 < n < len(more)], states)
        final = self.path("final.sqlite")
        self.assertEqual(at.run("--archive", self.archive, "--backup", final).returncode, 0)
        self.assert_whole(final)
        self.assertEqual(at.answers(final), at.answers(self.archive))

    def test_a_copy_by_another_sqlite_program_is_told_from_damage(self):
        # What `sqlite3 archive.sqlite ".backup copy.sqlite"` does: SQLite's
        # backup without the checksum shim.
        stale = self.path("stale.sqlite")
        with sqlite3.connect(self.archive) as src, sqlite3.connect(stale) as dst:
            src.backup(dst)
        damaged = self.path("damaged.sqlite")
        shutil.copy(self.archive, damaged)
        damage_a_record_page(damaged)
        check = at.run("--archive", stale, "--check")
        self.assertEqual(check.returncode, 1)
        said = check.stdout + check.stderr
        self.assertIn(STALE, said)
        self.assertIn("--backup", said)
        self.assertNotIn("damaged", said)
        check = at.run("--archive", damaged, "--check")
        self.assertEqual(check.returncode, 1)
        self.assertIn("damaged", check.stdout + check.stderr)
        self.assertNotIn(STALE, check.stdout + check.stderr)
        # What --check advises: a backup of it, whose pages get new checksums.
        anew = self.path("anew.sqlite")
        proc = at.run("--archive", stale, "--backup", anew)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assert_whole(anew)
        self.assertEqual(at.answers(anew, shown_as=anew), at.answers(self.archive))
        # A damaged archive is never copied as if it were whole.
        proc = at.run("--archive", damaged, "--backup", self.path("no.sqlite"))
        self.assertEqual(proc.returncode, 1)
        self.assertIn("damaged", proc.stderr)
        self.assertFalse(os.path.exists(self.path("no.sqlite")))

    def test_a_backup_replaces_an_older_backup_and_nothing_else(self):
        older = self.path("older.sqlite")
        self.assertEqual(at.run("--archive", self.archive, "--backup", older).returncode, 0)
        extra = write_kex(self.tmp, "X.KEX", dosimeter=4321, records=10)
        self.assertEqual(at.run("--archive", self.archive, extra).returncode, 0)
        proc = at.run("--archive", self.archive, "--backup", older)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(at.counts(older), at.counts(self.archive))
        with open(self.path("notes.txt"), "w") as f:
            f.write("not an archive\n")
        os.symlink(self.archive, self.path("link.sqlite"))
        before = at.folder_bytes(self.tmp)
        cases = [(["--archive", self.archive, "--backup", self.archive], 2, "the archive itself"),
                 (["--archive", self.archive, "--backup", self.path("link.sqlite")], 2,
                  "the archive itself"),
                 (["--archive", self.archive, "--backup", self.files[1]], 2, ".KEX"),
                 # A copy by the name of the archive's journal or log would be
                 # taken for an interrupted import's, and deleted by the next.
                 (["--archive", self.archive, "--backup", self.archive + "-journal"], 2,
                  "a file of the archive's own"),
                 (["--archive", self.archive, "--backup", self.archive + "-wal"], 2,
                  "a file of the archive's own"),
                 (["--archive", self.archive, "--backup", self.path("notes.txt")], 1,
                  "no archive of dozimetar-export"),
                 (["--archive", self.archive, "--backup", self.path("none/b.sqlite")], 1,
                  "No such file or directory"),
                 (["--archive", self.path("missing.sqlite"), "--backup", self.path("m.sqlite")],
                  1, "No such file or directory"),
                 (["--backup", self.path("b.sqlite")], 2, "--backup needs --archive"),
                 (["--copy-archive", self.archive, self.archive + "-journal"], 2,
                  "is a file of the archive")]
        for args, code, words in cases:
            with self.subTest(args=args[-1]):
                proc = at.run(*args)
                self.assertEqual(proc.returncode, code, proc.stderr)
                self.assertIn(words, proc.stderr)
        self.assertEqual(at.folder_bytes(self.tmp), before)


if __name__ == "__main__":
    unittest.main()
