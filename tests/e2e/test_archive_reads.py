"""Reads of the archive never write it.  Archives of every schema and layout
(schema 1 in its write-ahead log or a rollback journal, schema 2, today's
without and with page checksums) answer every query alike from a read-only mount, from a
folder the reader may only read, and as a file of mode 0444, and are left as
they were, byte for byte; an archive of a newer program or of other software
is refused and never written; after an import killed in the middle of its
commit, every query answers as the archive was before that import and names
the interruption (a copy and a backup of it too), and the next import
completes the recovery."""
import os
import shutil
import sqlite3
import subprocess
import tempfile
import unittest

import archive_tools as at
import office_files
import register_files

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "archive")
INTERRUPTED = ("an import was interrupted: the next import completes the recovery; "
               "the archive answers as before it")


class ReadsNeverWrite(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-reads-")
        os.chmod(self.tmp, 0o755)
        self.files = register_files.write_all(self.tmp)
        self.fresh = os.path.join(self.tmp, "fresh.sqlite")
        proc = at.run("--archive", self.fresh, *self.files)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.expected = at.answers(self.fresh)
        # tests/data/archive/schema2.sqlite holds the office's read-outs.
        office = os.path.join(self.tmp, "office")
        os.mkdir(office)
        self.office = os.path.join(self.tmp, "office.sqlite")
        proc = at.run("--archive", self.office, *office_files.write_all(office))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.office_expected = at.answers(self.office)

    def tearDown(self):
        subprocess.run(["chmod", "-R", "u+w", self.tmp])
        shutil.rmtree(self.tmp, ignore_errors=True)

    def folder(self, name):
        path = os.path.join(self.tmp, name)
        os.mkdir(path)
        return path

    def archives(self, folder):
        """{kind: (path, the answers it must give)} of an archive of each
        schema and layout, in `folder`."""
        out = {}
        for kind, name, source in (("schema 1, write-ahead log", "s1wal", "schema1.sqlite"),
                                   ("schema 1, rollback journal", "s1", "schema1.sqlite"),
                                   ("schema 2, page checksums", "s2", "schema2.sqlite")):
            path = os.path.join(folder, name + ".sqlite")
            shutil.copy(os.path.join(DATA, source), path)
            out[kind] = (path, self.office_expected if name == "s2" else self.expected)
        db = sqlite3.connect(out["schema 1, rollback journal"][0])
        db.execute("PRAGMA journal_mode=DELETE")
        db.close()
        path = os.path.join(folder, "old-layout.sqlite")
        at.without_checksums(self.fresh, path)
        out["today's schema, no page checksums"] = (path, self.expected)
        path = os.path.join(folder, "today.sqlite")
        shutil.copy(self.fresh, path)
        out["today's"] = (path, self.expected)
        return out

    def check_every_read(self, folder, prefix, out):
        """Every query, --check and --copy-archive of each archive in
        `folder`, run through `prefix`, against the fresh archive's answers;
        the folder's bytes stay as they were."""
        before = at.folder_bytes(folder)
        for kind, (archive, expected) in self.archives_in[folder].items():
            with self.subTest(kind=kind):
                self.assertEqual(at.answers(archive, prefix), expected)
                check = at.run("--archive", archive, "--check", prefix=prefix)
                self.assertEqual(check.returncode, 0, check.stderr)
                self.assertIn("whole", check.stdout)
                copy = os.path.join(out, "copy-%d.sqlite" % len(os.listdir(out)))
                proc = at.run("--copy-archive", archive, copy, prefix=prefix)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertEqual(at.answers(copy, shown_as=copy)["list csv"],
                                 expected["list csv"])
        self.assertEqual(at.folder_bytes(folder), before)

    def writable_out(self):
        out = self.folder("out-%d" % len(os.listdir(self.tmp)))
        os.chown(out, at.NOBODY, at.NOBODY)
        return out

    def test_archives_of_every_schema_are_read_from_a_read_only_mount(self):
        folder = self.folder("mounted")
        prefix = at.read_only_mount(folder)
        if prefix is None:
            self.skipTest("no read-only bind mount here (needs root and unshare)")
        self.archives_in = {folder: self.archives(folder)}
        self.check_every_read(folder, prefix, self.writable_out())

    def test_archives_of_every_schema_are_read_by_a_reader_who_may_only_read(self):
        prefix = at.as_nobody()
        if prefix is None:
            self.skipTest("needs root and setpriv to be a user who may only read")
        # A folder the reader may only read, and a file of mode 0444 in a
        # folder the reader may write.
        shared = self.folder("shared")
        own = self.folder("own")
        self.archives_in = {shared: self.archives(shared), own: self.archives(own)}
        os.chmod(shared, 0o555)
        os.chown(own, at.NOBODY, at.NOBODY)
        for archive, _ in self.archives_in[own].values():
            os.chmod(archive, 0o444)
        for folder in (shared, own):
            with self.subTest(folder=os.path.basename(folder)):
                self.check_every_read(folder, prefix, self.writable_out())

    def test_a_newer_or_foreign_archive_is_refused_and_never_written(self):
        folder = self.folder("strange")
        newer = os.path.join(folder, "newer.sqlite")
        at.without_checksums(self.fresh, newer, journal_mode="DELETE")
        with sqlite3.connect(newer) as db:
            db.execute("PRAGMA user_version = 99")
        foreign = os.path.join(folder, "foreign.sqlite")
        db = sqlite3.connect(foreign)
        db.execute("PRAGMA journal_mode=WAL")
        db.execute("CREATE TABLE readouts (id INTEGER PRIMARY KEY, note TEXT)")
        db.execute("INSERT INTO readouts (note) VALUES ('not ours')")
        db.commit()
        db.close()
        cases = [(newer, "an archive of a newer dozimetar-export (schema 99"),
                 (foreign, "no archive of dozimetar-export")]
        before = at.folder_bytes(folder)
        for archive, words in cases:
            for args in [*(q for _, q in at.QUERIES), ["--check"], [self.files[0]],
                         ["--copy-archive", archive, os.path.join(self.tmp, "c.sqlite")]]:
                if args[0] != "--copy-archive":
                    args = ["--archive", archive, *args]
                with self.subTest(archive=os.path.basename(archive), args=args):
                    proc = at.run(*args)
                    self.assertEqual(proc.returncode, 1, proc.stdout)
                    self.assertIn(words, proc.stderr + proc.stdout)
        self.assertEqual(at.folder_bytes(folder), before)

    def killed_import(self, archive, kill):
        """Imports D.KEX into `archive`, killed by strace at `kill`; the
        journal of the commit is left beside the archive."""
        proc = subprocess.run(["strace", "-f", "-o", "/dev/null", "-e", kill, at.EXPORT_BIN,
                               "--archive", archive, self.files[3]],
                              capture_output=True, text=True, timeout=120,
                              env=dict(os.environ, **at.ZAGREB, ASAN_OPTIONS="detect_leaks=0"))
        self.assertEqual(proc.returncode, -9, proc.stderr)
        self.assertTrue(os.path.exists(archive + "-journal"), "no journal was left")

    @unittest.skipUnless(shutil.which("strace"), "needs strace")
    def test_after_a_killed_import_every_query_answers_as_before_it(self):
        # The kill comes once the archive's pages are written (before the
        # journal goes) or between the journal's sync and the archive's.
        kills = {"all pages written": "inject=unlink:signal=KILL",
                 "pages not synced": "inject=fdatasync:signal=KILL:when=4"}
        for what, kill in kills.items():
            with self.subTest(kill=what):
                folder = self.folder("killed-%d" % len(os.listdir(self.tmp)))
                archive = os.path.join(folder, "a.sqlite")
                self.assertEqual(at.run("--archive", archive, *self.files[:3]).returncode, 0)
                before = at.answers(archive)
                self.killed_import(archive, kill)
                ways = {"writable": ()}
                for name, prefix in (("read-only mount", at.read_only_mount(folder)),
                                     ("nobody", at.as_nobody())):
                    if prefix is not None:
                        ways[name] = prefix
                os.chmod(folder, 0o755)
                files = at.folder_bytes(folder)
                for way, prefix in ways.items():
                    for name, args in [*at.QUERIES, ("check", ["--check"])]:
                        with self.subTest(way=way, query=name):
                            proc = at.run("--archive", archive, *args, prefix=prefix)
                            self.assertIn(INTERRUPTED, proc.stderr + proc.stdout)
                            if proc.returncode != 0:
                                self.assertEqual(proc.returncode, 1, proc.stderr)
                                self.assertNotIn("malformed", proc.stderr)
                            elif name != "check":
                                self.assertEqual(proc.stdout.replace(archive, "ARCHIVE"),
                                                 before[name][1])
                    out = self.writable_out()
                    for args in (["--copy-archive", archive, os.path.join(out, "copy.sqlite")],
                                 ["--archive", archive, "--backup",
                                  os.path.join(out, "backup.sqlite")]):
                        with self.subTest(way=way, read=args[0]):
                            proc = at.run(*args, prefix=prefix)
                            self.assertEqual(proc.returncode, 0, proc.stderr)
                            self.assertIn(INTERRUPTED, proc.stderr)
                            copy = args[-1]
                            self.assertEqual(at.answers(copy, shown_as=copy)["list csv"],
                                             before["list csv"])
                    self.assertEqual(at.folder_bytes(folder), files, way)
                # The next import rolls the interrupted one back and makes it anew.
                proc = at.run("--archive", archive, self.files[3])
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertNotIn(INTERRUPTED, proc.stderr)
                self.assertFalse(os.path.exists(archive + "-journal"))
                self.assertEqual(at.answers(archive, shown_as=archive),
                                 at.answers(self.fresh, shown_as=self.fresh))
                self.assertIn("whole", at.run("--archive", archive, "--check").stdout)


if __name__ == "__main__":
    unittest.main()
