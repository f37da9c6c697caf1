"""Archives of earlier exporters brought up to today's at their next import:
page checksums and the newer schema are made on a new file beside the
archive, checked whole and only then renamed into place.  At 0.1, 2, 5 and
50 MB nothing is lost (the upgrade's size and time go to standard error); an
upgrade killed on its way, or without room for the new file, leaves the
archive as it was; imports that wait while another upgrades the archive land
in the new file."""
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import archive_tools as at
import old_archives
from kex_fixture import write_kex


def listing(archive):
    proc = at.run("--archive", archive, "--list", "--csv")
    return proc.returncode, proc.stdout.splitlines()


class Upgrade(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-upgrade-")
        self.new = write_kex(self.tmp, "NEW.KEX", dosimeter=9001, user="Nova Ana", records=120)
        today = os.path.join(self.tmp, "today.sqlite")
        self.assertEqual(at.run("--archive", today, self.new).returncode, 0)
        self.schema = at.schema_of(today)

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def grown(self, megabytes, name="old.sqlite"):
        folder = tempfile.mkdtemp(dir=self.tmp)
        archive = os.path.join(folder, name)
        read_outs = old_archives.grow_schema1(archive, megabytes)
        return archive, read_outs

    def check_upgraded(self, archive, before, read_outs, records):
        self.assertEqual(at.reserve_bytes(archive), 8)
        self.assertEqual(at.schema_of(archive), self.schema)
        self.assertEqual(at.counts(archive), (read_outs + 1, records + 120))
        check = at.run("--archive", archive, "--check")
        self.assertEqual(check.returncode, 0, check.stderr)
        self.assertIn("whole (every page and its checksum read)", check.stdout)
        rc, after = listing(archive)
        self.assertEqual(rc, 0)
        self.assertEqual([line for line in after if not line.startswith("9001,")], before)
        self.assertEqual(os.listdir(os.path.dirname(archive)), [os.path.basename(archive)])

    def test_archives_of_every_size_get_their_checksums_with_nothing_lost(self):
        for megabytes in (0.1, 2, 5, 50):
            with self.subTest(megabytes=megabytes):
                archive, read_outs = self.grown(megabytes)
                size = os.path.getsize(archive)
                records = at.counts(archive)[1]
                rc, before = listing(archive)
                self.assertEqual(rc, 0)
                self.assertEqual(len(before), read_outs - 2 + 1)  # 4 files of 2 dosimeters
                inode = os.stat(archive).st_ino
                start = time.monotonic()
                proc = at.run("--archive", archive, self.new)
                took = time.monotonic() - start
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertIn("120 records added", proc.stdout)
                self.assertNotEqual(os.stat(archive).st_ino, inode, "not a new file")
                self.check_upgraded(archive, before, read_outs, records)
                sys.stderr.write("upgrade of %.2f MB (%d read-outs, %d records): %.2f s\n"
                                 % (size / 1e6, read_outs, records, took))

    @unittest.skipUnless(shutil.which("strace"), "needs strace")
    def test_an_upgrade_killed_on_its_way_leaves_the_archive_as_it_was(self):
        archive, read_outs = self.grown(5)
        records = at.counts(archive)[1]
        rc, before = listing(archive)
        files = at.folder_bytes(os.path.dirname(archive))
        kills = {"copying": "inject=pwrite64:signal=KILL:when=300",
                 "syncing the new file": "inject=fsync:signal=KILL:when=1",
                 "renaming": "inject=rename,renameat,renameat2:signal=KILL"}
        for what, kill in kills.items():
            with self.subTest(kill=what):
                proc = subprocess.run(
                    ["strace", "-f", "-o", "/dev/null", "-e", kill, at.EXPORT_BIN,
                     "--archive", archive, self.new],
                    capture_output=True, text=True, timeout=300,
                    env=dict(os.environ, **at.ZAGREB, ASAN_OPTIONS="detect_leaks=0"))
                self.assertEqual(proc.returncode, -9, proc.stderr)
                now = at.folder_bytes(os.path.dirname(archive))
                # What a killed upgrade may leave is its own new file, beside.
                left = ".old.sqlite.upgrade-"
                self.assertEqual({k: v for k, v in now.items() if not k.startswith(left)}, files)
                self.assertEqual(listing(archive), (0, before))
        # The next import upgrades it, and takes away what the killed ones left.
        proc = at.run("--archive", archive, self.new)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.check_upgraded(archive, before, read_outs, records)

    def test_an_upgrade_without_room_for_the_new_file_leaves_the_archive_as_it_was(self):
        archive, _ = self.grown(5)
        rc, before = listing(archive)
        files = at.folder_bytes(os.path.dirname(archive))

        def little_room():
            # A file size limit stands in for a full disk: the new file cannot
            # grow to the archive's size.
            resource.setrlimit(resource.RLIMIT_FSIZE, (2 * 1024 * 1024, 2 * 1024 * 1024))

        proc = subprocess.run([at.EXPORT_BIN, "--archive", archive, self.new], capture_output=True,
                              text=True, timeout=300, preexec_fn=little_room,
                              env=dict(os.environ, **at.ZAGREB))
        self.assertEqual(proc.returncode, 1, proc.stdout)
        self.assertIn("it is left as it is", proc.stderr)
        self.assertEqual(at.folder_bytes(os.path.dirname(archive)), files)
        self.assertEqual(listing(archive), (0, before))

    def test_imports_that_wait_during_an_upgrade_land_in_the_new_file(self):
        template, read_outs = self.grown(5)
        records = at.counts(template)[1]
        others = [write_kex(self.tmp, "W%d.KEX" % n, dosimeter=9100 + n, records=30)
                  for n in range(5)]
        for round_ in range(3):
            with self.subTest(round=round_):
                archive = os.path.join(os.path.dirname(template), "r%d.sqlite" % round_)
                shutil.copy(template, archive)
                procs = [subprocess.Popen([at.EXPORT_BIN, "--archive", archive, f],
                                          stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                          text=True, env=dict(os.environ, **at.ZAGREB))
                         for f in [self.new, *others]]
                for p in procs:
                    out, err = p.communicate(timeout=300)
                    self.assertEqual(p.returncode, 0, err)
                self.assertEqual(at.counts(archive), (read_outs + 6, records + 120 + 5 * 30))
                self.assertEqual(at.reserve_bytes(archive), 8)
                self.assertIn("whole (every page and its checksum read)",
                              at.run("--archive", archive, "--check").stdout)
                os.remove(archive)


if __name__ == "__main__":
    unittest.main()
