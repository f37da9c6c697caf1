"""Where dozimetar-export's -o may write, as a clerk meets it: a forgotten CSV
name before *.KEX, the archive given as -o, a device node, a FIFO, a symbolic
link, an empty name, and a SIGTERM in the middle of the save.  Device nodes
are made with mknod in the test's own folder (as root) or are a pty of the
test's own; the machine's /dev nodes are never touched."""
import hashlib
import os
import shutil
import signal
import stat
import subprocess
import tempfile
import threading
import time
import unittest

from kex_fixture import write_kex

EXPORT_BIN = os.environ.get("DOZIMETAR_EXPORT_BIN", "dozimetar-export")


def run(*args, cwd=None, timeout=60):
    return subprocess.run([EXPORT_BIN, *args], capture_output=True, timeout=timeout, cwd=cwd)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class OutputGuard(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="dz-export-o-")
        self.a = write_kex(self.dir, "A.KEX", dosimeter=1234)
        self.b = write_kex(self.dir, "B.KEX", dosimeter=42, user="Kovac Ana")
        self.archive = os.path.join(self.dir, "a.sqlite")
        proc = run("--archive", self.archive, self.a, self.b)
        self.assertEqual(proc.returncode, 0, proc.stderr)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def snapshot(self):
        """Every file of the folder with its type and content."""
        out = {}
        for name in os.listdir(self.dir):
            p = self.path(name)
            st = os.lstat(p)
            kind = stat.S_IFMT(st.st_mode)
            out[name] = (kind, digest(p) if stat.S_ISREG(st.st_mode) else os.path.islink(p)
                         and os.readlink(p))
        return out

    def test_an_input_or_the_archive_is_never_the_output(self):
        os.link(self.a, self.path("hard.csv"))
        os.symlink("B.KEX", self.path("soft.csv"))
        os.symlink("a.sqlite", self.path("arch.csv"))
        query = ["--archive", self.archive, "--list", "--csv"]
        cases = [
            (["-o", self.a, self.b], "has the name of a data file"),
            (["-o", self.path("new.KEX"), self.a], "has the name of a data file"),
            (["-o", self.path("A.KEX.~3~"), self.a], "has the name of a data file"),
            (["-o", self.path("hard.csv"), self.a, self.b], "is one of the input files"),
            (["-o", self.path("soft.csv"), self.a, self.b], "has the name of a data file"),
            ([*query, "-o", self.archive], "has the name of an archive"),
            ([*query, "-o", self.archive + "-wal"], "has the name of an archive"),
            ([*query, "-o", self.path("arch.csv")], "has the name of an archive"),
            (["--archive", self.path("other.db"), "--list", "-o", self.path("other.db")],
             "is the archive"),
            (["-o", self.path("x.csv"), self.a, self.path("x.csv")], "is one of the input files"),
        ]
        before = self.snapshot()
        for args, words in cases:
            with self.subTest(args=args):
                proc = run(*args)
                self.assertEqual(proc.returncode, 2, proc.stderr)
                self.assertIn(words, proc.stderr.decode())
                self.assertIn("refused", proc.stderr.decode())
                self.assertEqual(self.snapshot(), before)

    def test_an_empty_output_name_is_wrong_usage(self):
        proc = run("-o", "", self.a)
        self.assertEqual(proc.returncode, 2)
        self.assertEqual(proc.stdout, b"")
        self.assertIn("-o needs a file name", proc.stderr.decode())

    def test_an_output_given_twice_is_wrong_usage_and_writes_neither(self):
        first, second = self.path("first.csv"), self.path("second.csv")
        proc = run("-o", first, "-o", second, self.a)
        self.assertEqual(proc.returncode, 2)
        self.assertIn("option -o given twice", proc.stderr.decode())
        self.assertFalse(os.path.exists(first) or os.path.exists(second))

    def test_a_fifo_is_written_in_place_and_one_nobody_reads_fails_at_once(self):
        fifo = self.path("out.csv")
        os.mkfifo(fifo)
        got = []

        def reader():
            with open(fifo, "rb") as f:
                got.append(f.read())

        t = threading.Thread(target=reader)
        t.start()
        # The reader must be waiting before the export opens without waiting.
        time.sleep(0.3)
        proc = run("-o", fifo, self.a)
        t.join(10)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(got[0], run(self.a).stdout)
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))

        proc = run("-o", fifo, self.a, timeout=10)
        self.assertEqual(proc.returncode, 1)
        self.assertIn("cannot be written", proc.stderr.decode())
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        self.assertEqual([n for n in os.listdir(self.dir) if n.endswith(".tmp")], [])

    def test_a_character_device_is_written_in_place(self):
        if os.geteuid() == 0:
            # A node of the null device, in the test's own folder.
            node = self.path("null.csv")
            os.mknod(node, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
            proc = run("-o", node, self.a)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            self.assertTrue(stat.S_ISCHR(os.lstat(node).st_mode))
            self.assertEqual(os.lstat(node).st_rdev, os.makedev(1, 3))
        master, slave = os.openpty()
        try:
            name = os.ttyname(slave)
            out = bytearray()

            def drain():
                while True:
                    try:
                        chunk = os.read(master, 65536)
                    except OSError:
                        return
                    if not chunk:
                        return
                    out.extend(chunk)

            t = threading.Thread(target=drain, daemon=True)
            t.start()
            proc = run("-o", name, self.a)
            self.assertEqual(proc.returncode, 0, proc.stderr)
            deadline = time.time() + 5
            while b"uSv\r\n" not in out[-200:] and time.time() < deadline:
                time.sleep(0.05)
            self.assertIn(b"record,time,impulses", bytes(out))
            self.assertTrue(stat.S_ISCHR(os.lstat(name).st_mode))
        finally:
            os.close(slave)
            os.close(master)

    @unittest.skipUnless(os.geteuid() == 0, "mknod of a block device needs root")
    def test_a_block_device_or_a_directory_is_refused(self):
        node = self.path("disk.csv")
        os.mknod(node, 0o600 | stat.S_IFBLK, os.makedev(7, 200))
        os.mkdir(self.path("folder.csv"))
        for target in (node, self.path("folder.csv")):
            with self.subTest(target=target):
                proc = run("-o", target, self.a)
                self.assertEqual(proc.returncode, 1)
                self.assertIn("cannot be written", proc.stderr.decode())
        self.assertTrue(stat.S_ISBLK(os.lstat(node).st_mode))
        self.assertTrue(os.path.isdir(self.path("folder.csv")))

    def test_a_link_is_followed_and_the_file_it_names_replaced(self):
        target = self.path("target.csv")
        with open(target, "w") as f:
            f.write("old\n")
        os.symlink("target.csv", self.path("link.csv"))
        os.symlink("link.csv", self.path("chain.csv"))
        os.mkdir(self.path("sub"))
        os.symlink("../fresh.csv", self.path("sub/dangling.csv"))
        expected = run(self.a).stdout
        for name, file in (("link.csv", target), ("chain.csv", target),
                           ("sub/dangling.csv", self.path("fresh.csv"))):
            with self.subTest(name=name):
                proc = run("-o", self.path(name), self.a)
                self.assertEqual(proc.returncode, 0, proc.stderr)
                self.assertTrue(os.path.islink(self.path(name)))
                with open(file, "rb") as f:
                    self.assertEqual(f.read(), expected)
        # A link the system resolves itself: standard output, a pipe here.
        proc = run("-o", "/proc/self/fd/1", self.a)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertEqual(proc.stdout, expected)
        os.symlink("loop.csv", self.path("loop.csv"))
        proc = run("-o", self.path("loop.csv"), self.a)
        self.assertEqual(proc.returncode, 1)
        self.assertTrue(os.path.islink(self.path("loop.csv")))

    def test_a_signal_during_the_save_leaves_no_temporary_file(self):
        # Enough records that the save takes a while to write.
        inputs = [write_kex(self.dir, "%03d.KEX" % i, dosimeter=i, records=4064)
                  for i in range(60)]
        out = self.path("big.csv")
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            with self.subTest(signal=sig):
                caught = False
                for _ in range(20):
                    proc = subprocess.Popen([EXPORT_BIN, "-o", out, *inputs],
                                            stderr=subprocess.DEVNULL)
                    while proc.poll() is None:
                        if any(n.startswith(".big.csv.") for n in os.listdir(self.dir)):
                            proc.send_signal(sig)
                            caught = True
                            break
                    proc.wait(30)
                    if caught:
                        break
                self.assertTrue(caught, "never saw the temporary file")
                self.assertEqual(proc.returncode, -sig)
                self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".big")], [])


if __name__ == "__main__":
    unittest.main()
