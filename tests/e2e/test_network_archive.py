"""An SQLite archive on a network file system, refused by dozimetar-export and
by the station before anything is read or written there, with the advice to
share a PostgreSQL register, and opened with --allow-network-archive.  The
file system is a FUSE mount the test makes (a folder shown read-only, of
subtype sshfs, as statfs and the mount table see an sshfs mount); the test
is skipped where the machine allows no FUSE mount."""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from harness import BIN

EXPORT_BIN = os.environ.get("DOZIMETAR_EXPORT_BIN", "dozimetar-export")
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "data"))
PYTHON = "/usr/bin/python3"


def mounted(point):
    with open("/proc/self/mountinfo") as f:
        return any(line.split()[4] == point for line in f)


class SshfsMount(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists("/dev/fuse") or subprocess.run(
                [PYTHON, "-c", "import fuse"], capture_output=True).returncode != 0:
            raise unittest.SkipTest("no FUSE here (/dev/fuse, python3-fuse)")
        cls.tmp = tempfile.mkdtemp(prefix="dz-network-")
        cls.root = os.path.join(cls.tmp, "share")
        cls.point = os.path.join(cls.tmp, "mnt")
        os.mkdir(cls.root)
        os.mkdir(cls.point)
        done = subprocess.run([EXPORT_BIN, "--archive", os.path.join(cls.root, "dose.sqlite"),
                               os.path.join(DATA, "golden", "2342004F.KEX")],
                              capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        cls.daemon = subprocess.Popen(
            [PYTHON, os.path.join(HERE, "fuse_passthrough.py"), cls.root, cls.point, "-f",
             "-o", "subtype=sshfs,fsname=dz-test"],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 10
        while not mounted(cls.point) and time.monotonic() < deadline:
            if cls.daemon.poll() is not None:
                break
            time.sleep(0.1)
        if not mounted(cls.point):
            cls.tearDownClass()
            raise unittest.SkipTest("this machine allows no FUSE mount")

    @classmethod
    def tearDownClass(cls):
        if mounted(cls.point):
            subprocess.run(["umount", "-l", cls.point], capture_output=True)
        cls.daemon.terminate()
        cls.daemon.wait(timeout=10)
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_an_archive_on_the_mount_is_refused_unless_allowed(self):
        archive = os.path.join(self.point, "dose.sqlite")
        new = os.path.join(self.point, "new.sqlite")
        kex = os.path.join(DATA, "golden", "2342004F.KEX")
        for args in (["--archive", archive, "--list"], ["--archive", new, kex],
                     ["--copy-archive", archive, os.path.join(self.tmp, "copy.sqlite")]):
            with self.subTest(args):
                done = subprocess.run([EXPORT_BIN, *args], capture_output=True, text=True,
                                      timeout=60)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(": refused: on fuse.sshfs, where SQLite's locking does not hold",
                              done.stderr)
                self.assertIn("PostgreSQL register", done.stderr)
        done = subprocess.run([BIN, "--station", "--archive", archive], cwd=self.tmp,
                              env=dict(os.environ, DOZIMETAR_COM1="/nonexistent",
                                       DOZIMETAR_SOUND="off", NO_COLOR="1"),
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 8)
        self.assertIn(b"Stanica ne pocinje: arhiva %s: on fuse.sshfs" % archive.encode(),
                      done.stdout)
        self.assertEqual(sorted(os.listdir(self.root)), ["dose.sqlite"])
        # Allowed for the run, the archive there answers.
        done = subprocess.run([EXPORT_BIN, "--archive", archive, "--list",
                               "--allow-network-archive"], capture_output=True, text=True,
                              timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("1234", done.stdout)


if __name__ == "__main__":
    unittest.main()
