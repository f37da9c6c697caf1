"""What dozimetar-export takes as input, as a clerk meets it: FIFOs, devices
and huge files given as data files, a wearer whose name a spreadsheet would
run as a formula, file names that are no UTF-8 or hold terminal escapes, and
a day's folder with the numbered backups that repeated read-outs leave."""
import csv
import io
import json
import os
import shutil
import sqlite3
import stat
import subprocess
import tempfile
import unittest

from kex_fixture import kex_bytes, write_kex

EXPORT_BIN = os.environ.get("DOZIMETAR_EXPORT_BIN", "dozimetar-export")


def run(*args, timeout=30):
    return subprocess.run([EXPORT_BIN, *args], capture_output=True, timeout=timeout)


class Inputs(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="dz-inputs-")
        self.good = write_kex(self.dir, "GOOD.KEX")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_only_regular_files_of_a_data_files_size_are_read(self):
        fifo = os.path.join(self.dir, "f.KEX")
        os.mkfifo(fifo)
        huge = os.path.join(self.dir, "huge.KEX")
        with open(huge, "wb") as f:
            f.write(kex_bytes(records=4064))
            f.write(b"   1:     1  0  0        1   0\r\n" * 40000)
        noise = os.path.join(self.dir, "noise.KEX")
        with open(noise, "wb") as f:
            f.write(b"x" * (512 * 1024))
        cases = [(fifo, "a FIFO, not a data file"),
                 (huge, "larger than any data file can be"),
                 (noise, "its first lines are no read-out's summary")]
        if os.geteuid() == 0:
            zero = os.path.join(self.dir, "zero.KEX")
            os.mknod(zero, 0o444 | stat.S_IFCHR, os.makedev(1, 5))
            cases.append((zero, "a character device, not a data file"))
        for name, words in cases:
            for args in ([name, self.good],
                         ["--archive", os.path.join(self.dir, "a.sqlite"), name, self.good]):
                with self.subTest(name=os.path.basename(name), archive="--archive" in args):
                    proc = run(*args, timeout=20)
                    self.assertEqual(proc.returncode, 1, proc.stderr)
                    self.assertIn(words, proc.stderr.decode())
                    # The good file after it still goes through.
                    self.assertIn(b"GOOD.KEX", proc.stdout)
        # A full memory is well inside the limit.
        full = write_kex(self.dir, "FULL.KEX", records=4064)
        self.assertEqual(run(full).returncode, 0)

    def test_a_formula_in_a_name_is_defused_in_every_csv(self):
        hostile = "=cmd|'/C calc'!A"
        names = [hostile, "+1", "-2 Ana", "@SUM(A1)"]
        files = [write_kex(self.dir, "%d.KEX" % i, dosimeter=100 + i, user=n)
                 for i, n in enumerate(names)]
        archive = os.path.join(self.dir, "a.sqlite")
        self.assertEqual(run("--archive", archive, *files).returncode, 0)
        outputs = {
            "records": run(*files).stdout,
            "list": run("--archive", archive, "--list", "--csv").stdout,
            "period": run("--archive", archive, "--period", "2026-11-01..2026-12-31",
                          "--csv").stdout,
        }
        for what, out in outputs.items():
            with self.subTest(output=what):
                rows = list(csv.DictReader(io.StringIO(out.decode())))
                users = {r["user"] for r in rows}
                self.assertEqual(users, {"'" + n[:16] for n in names})
                for n in names:
                    self.assertIn(b'"\'' + n[:16].encode() + b'"', out)
        doc = json.loads(run("--json", files[0]).stdout)
        self.assertEqual(doc["files"][0]["user"], hostile[:16])

    def test_names_that_are_no_utf8_or_hold_escapes(self):
        raw = b"\xff\x1b[2J\x07R\xe9sum\xe9.KEX"
        path = os.path.join(self.dir.encode(), raw)
        with open(path, "wb") as f:
            f.write(kex_bytes(records=40))
        fifo = os.path.join(self.dir.encode(), b"\x1b]0;title\x07.KEX")
        os.mkfifo(fifo)
        proc = subprocess.run([EXPORT_BIN, "--json", path, self.good, fifo],
                              capture_output=True, timeout=30)
        self.assertEqual(proc.returncode, 1)
        doc = json.loads(proc.stdout.decode("utf-8"))
        first = doc["files"][0]
        self.assertEqual(bytes.fromhex(first["file_name_bytes"]), path)
        self.assertIn("\ufffd", first["file"])
        self.assertNotIn("file_name_bytes", doc["files"][1])
        self.assertEqual(len(doc["errors"]), 1)
        # Standard error names the files without a control character in them.
        err = proc.stderr
        self.assertIn(b"title", err)
        for c in (b"\x1b", b"\x07", b"\xff"):
            self.assertNotIn(c, err)
        archive = os.path.join(self.dir.encode(), b"a.sqlite")
        proc = subprocess.run([EXPORT_BIN, "--archive", archive, path], capture_output=True,
                              timeout=30)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        self.assertIn(b"records added", proc.stdout)
        for c in (b"\x1b", b"\x07", b"\xff"):
            self.assertNotIn(c, proc.stdout + proc.stderr)

    def test_a_folder_and_its_backups_go_in_whole(self):
        day = os.path.join(self.dir, "2026-12-22")
        os.makedirs(os.path.join(day, "desk2"))
        # Seven read-outs of two dosimeters on one day: the last under its own
        # name, the earlier ones as the backups each save left.
        expected = 0
        for dosimeter, base in ((1234, "2342212Q.KEX"), (42, "0422212Q.KEX")):
            for n in range(7):
                name = base if n == 6 else "%s.~%d~" % (base, n + 1)
                folder = day if dosimeter == 1234 else os.path.join(day, "desk2")
                write_kex(folder, name, dosimeter=dosimeter, records=10 + n,
                          start=(2026, 12, 22, 6, n, 0))
                expected += 1
        with open(os.path.join(day, "notes.txt"), "w") as f:
            f.write("not a data file\n")
        archive = os.path.join(self.dir, "a.sqlite")
        proc = run("--archive", archive, day)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        with sqlite3.connect(archive) as db:
            self.assertEqual(db.execute("SELECT count(*) FROM readouts").fetchone()[0], expected)
        rows = list(csv.DictReader(io.StringIO(run(day).stdout.decode())))
        self.assertEqual(len({r["file"] for r in rows}), expected)
        self.assertFalse(any(r["file"].endswith("notes.txt") for r in rows))
        # The shell's way says the same.
        proc = subprocess.run("%s --archive %s *.KEX *.KEX.~*~ desk2/*.KEX desk2/*.KEX.~*~"
                              % (EXPORT_BIN, os.path.join(self.dir, "b.sqlite")),
                              shell=True, cwd=day, capture_output=True, timeout=60)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        with sqlite3.connect(os.path.join(self.dir, "b.sqlite")) as db:
            self.assertEqual(db.execute("SELECT count(*) FROM readouts").fetchone()[0], expected)
        self.assertNotIn(b"also importing", proc.stderr)  # every backup was given
        # *.KEX alone brings the backups beside each file too, and says so on one line.
        proc = subprocess.run("%s --archive %s *.KEX desk2/*.KEX"
                              % (EXPORT_BIN, os.path.join(self.dir, "c.sqlite")),
                              shell=True, cwd=day, capture_output=True, timeout=60)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        said = [l for l in proc.stderr.decode().splitlines() if "also importing" in l]
        self.assertEqual(len(said), 1, proc.stderr)
        self.assertTrue(said[0].endswith(
            "given: " + ", ".join(["2342212Q.KEX.~%d~" % n for n in range(1, 7)] +
                                  ["desk2/0422212Q.KEX.~%d~" % n for n in range(1, 7)])), said[0])
        with sqlite3.connect(os.path.join(self.dir, "c.sqlite")) as db:
            self.assertEqual(db.execute("SELECT count(*) FROM readouts").fetchone()[0], expected)
        # A folder without data files is an error, not silence.
        empty = os.path.join(self.dir, "empty")
        os.mkdir(empty)
        proc = run(empty)
        self.assertEqual(proc.returncode, 1)
        self.assertIn(b"a folder without data files", proc.stderr)


if __name__ == "__main__":
    unittest.main()
