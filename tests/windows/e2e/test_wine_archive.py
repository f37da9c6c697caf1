"""The dose archive of dozimetar-export.exe under Wine against the Linux
dozimetar-export: the same data files, imported one by one into one archive
by each program, give the same messages and exit codes; then every query,
asked of either archive by either program, gives the same text, so an archive
written on one system opens on the other.  Damaged, foreign and newer archives
are refused by both alike and left as they were.

The environment names the programs: DOZIMETAR_EXPORT_BIN (Linux) and
DOZIMETAR_WINDOWS_EXPORT_EXE (default: export/dozimetar-export.exe beside
DOZIMETAR_WINDOWS_EXE), with DOZIMETAR_WINE_PREFIX and DOZIMETAR_SCRIPTS as
for the other Wine tests."""
import contextlib
import os
import shutil
import sqlite3
import subprocess
import tempfile
import unittest

import pexpect

import wine_harness

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "..", "data"))
LINUX_EXPORT = os.environ.get("DOZIMETAR_EXPORT_BIN", "")
WINDOWS_EXPORT = os.environ.get("DOZIMETAR_WINDOWS_EXPORT_EXE") or os.path.join(
    os.path.dirname(wine_harness.EXE), "export", "dozimetar-export.exe")

# The read-outs, in the order they are imported: one dosimeter read out again
# over the same period, an older unit, a read-out whose record differs from
# the archived one (refused), and a second dosimeter whose wearer's name
# needs code page 852.
READOUTS = ["golden/2342004F.KEX", "golden/older-unit/2342004F.KEX",
            "sessions/readout_fw119_old_unit/files/2342004F.KEX",
            "sessions/faulty_line_lost_record_byte/files/2342004F.KEX",
            "sessions/readout_fw120_usv/files/2342004F.KEX",
            "sessions/readout_safe_mode/files/2342004F.KEX"]

# Every question the archive answers; each is asked with and without --csv
# where it has a CSV form.
QUERIES = [["--list"], ["--list", "--csv"],
           ["--period", "2000-01-01..2099-12-31"],
           ["--period", "2000-01-01..2099-12-31", "--csv"],
           ["--period", "2011-09-01..2012-01-15T12:30", "--dosimeter", "77", "--csv"],
           ["--period", "2011-09-01T08:00..2011-12-31", "--dosimeter", "1234"],
           ["--people"], ["--people", "--csv"],
           ["--period", "2011-01-01..2012-12-31", "--by", "wearer"],
           ["--period", "2011-09-01..2012-01-15", "--by", "wearer", "--csv"],
           ["--period", "2011-01-01..2012-12-31", "--by", "dosimeter"],
           ["--period", "2011-01-01..2012-12-31", "--wearer", "Žužić Đurđa", "--csv"],
           ["--year-summary", "2011"], ["--year-summary", "2012", "--csv", "--limit", "0.1"],
           ["--report", "2011", "--now", "2012-06-01T10:00"],
           ["--check"]]


def second_dosimeter(text):
    """The golden read-out as one of dosimeter 77, worn by Žužić Đurđa."""
    lines = text.split(b"\r\n")
    lines[1] = b"  Dozimetar broj: 77"
    lines[2] = "  Korisnik: Žužić Đurđa".encode("cp852")
    return b"\r\n".join(lines)


class ArchiveAcrossSystems(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wine_harness.skip_without_windows_build()
        if not os.path.isfile(WINDOWS_EXPORT):
            raise unittest.SkipTest("the Windows build was not made (%s missing)"
                                    % WINDOWS_EXPORT)
        wine_harness.prepare_prefix()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-wine-archive-")
        self.files = []
        for n, name in enumerate(READOUTS):
            folder = os.path.join(self.tmp, "readout%d" % n)
            os.mkdir(folder)
            path = os.path.join(folder, os.path.basename(name))
            shutil.copy(os.path.join(DATA, name), path)
            self.files.append(os.path.relpath(path, self.tmp))
        with open(os.path.join(DATA, READOUTS[0]), "rb") as f:
            other = second_dosimeter(f.read())
        os.mkdir(os.path.join(self.tmp, "other"))
        with open(os.path.join(self.tmp, "other", "00770001.KEX"), "wb") as f:
            f.write(other)
        self.files.insert(2, os.path.join("other", "00770001.KEX"))

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_persons_corrections_and_the_croatian_order_alike(self):
        """The office's archive of schema 2 with persons and corrections added
        on Linux: every list of names, person and correction reads the same
        on both systems, in the Croatian order the program writes once."""
        shutil.copy(os.path.join(DATA, "archive", "schema2.sqlite"),
                    os.path.join(self.tmp, "office.sqlite"))
        for args in (["--person-add", "P7", "Čačić Đuro", "--oib", "69435151530"],
                     ["--person-name", "P7", "Čačić Đuro"],
                     ["--person-name", "P7", "Cacic Duro", "--from", "2026-03-01", "--to",
                      "2026-04-30"],
                     ["--reassign", "102", "--period", "2026-02-10..2026-02-20",
                      "--to-wearer", "Ćosić Petra", "--reason", "she wore it on her course"]):
            code, _, err = self.run_export("linux", "--archive", "office.sqlite", *args,
                                           "--now", "2026-06-01T12:00")
            self.assertEqual(code, 0, err)
        for query in (["--people"], ["--people", "--csv"], ["--persons"], ["--corrections"],
                      ["--assignments", "--csv"],
                      ["--period", "2026-01-01..2026-06-30", "--by", "person", "--csv"],
                      ["--year-summary", "2026", "--now", "2026-06-01"],
                      ["--report", "2026", "--now", "2026-06-01"]):
            with self.subTest(query=query):
                linux = self.run_export("linux", "--archive", "office.sqlite", *query)
                windows = self.run_export("windows", "--archive", "office.sqlite", *query)
                self.assertEqual(linux[0], 0, linux[2])
                self.assertEqual(windows, linux)

    def run_export(self, system, *args):
        """(exit code, standard output, standard error) of one exporter, run in
        the test's folder with paths relative to it, as bytes."""
        if system == "linux":
            command = [LINUX_EXPORT, *args]
            env = None
        else:
            command = [*wine_harness.WINE, WINDOWS_EXPORT, *args]
            env = wine_harness.wine_environment()
        proc = subprocess.run(command, cwd=self.tmp, env=env, capture_output=True, timeout=120)
        # Messages are text, with the system's line ends; the output is the
        # files' own bytes.
        return proc.returncode, proc.stdout, proc.stderr.replace(b"\r\n", b"\n")

    def test_both_systems_build_and_read_the_same_archive(self):
        codes = []
        for path in self.files:
            linux = self.run_export("linux", "--archive", "linux.sqlite", path)
            windows = self.run_export("windows", "--archive", "windows.sqlite", path)
            with self.subTest(importing=path):
                self.assertEqual(windows, linux)
            codes.append(linux[0])
        # The read-out whose record differs is refused; the others are taken.
        self.assertEqual(codes.count(1), 1, codes)
        def answer(reader, archive, query):
            # --check and the report name the archive they read.
            code, out, err = self.run_export(reader, "--archive", archive + ".sqlite", *query)
            return code, out.replace(archive.encode() + b".sqlite", b"ARCHIVE"), err

        for query in QUERIES:
            answers = {(reader, archive): answer(reader, archive, query)
                       for reader in ("linux", "windows") for archive in ("linux", "windows")}
            expected = answers[("linux", "linux")]
            self.assertEqual(expected[0], 0, expected[2])
            for key, got in answers.items():
                with self.subTest(query=" ".join(query), reader=key[0], archive=key[1]):
                    self.assertEqual(got, expected)
        listing = self.run_export("windows", "--archive", "linux.sqlite", "--list")[1]
        self.assertIn("Žužić Đurđa", listing.decode("utf-8"))
        self.assertIn("1234", listing.decode("utf-8"))

    def test_a_written_list_is_the_same_file(self):
        self.assertEqual(self.run_export("windows", "--archive", "a.sqlite", *self.files[:3])[0], 0)
        for system in ("linux", "windows"):
            code, _, err = self.run_export(system, "--archive", "a.sqlite", "--list", "--csv",
                                           "-o", system + ".csv")
            self.assertEqual(code, 0, err)
        with open(os.path.join(self.tmp, "linux.csv"), "rb") as a, \
                open(os.path.join(self.tmp, "windows.csv"), "rb") as b:
            self.assertEqual(b.read(), a.read())

    def test_a_console_shows_the_wearers_name_in_its_own_letters(self):
        # Written to the console as UTF-8 bytes, the name would arrive through
        # the console's code page as "┼╜u┼╛i─ç ─Éur─æa".
        other = os.path.join("other", "00770001.KEX")
        self.assertEqual(self.run_export("linux", "--archive", "a.sqlite", other)[0], 0)
        for args in (["--archive", "a.sqlite", "--list"], [other]):
            with self.subTest(args=args):
                wine = wine_harness.WINE
                child = pexpect.spawn(wine[0], [*wine[1:], WINDOWS_EXPORT, *args], cwd=self.tmp,
                                      env=wine_harness.wine_environment(), timeout=60)
                child.expect(pexpect.EOF)
                child.close()
                self.assertEqual(child.exitstatus, 0)
                self.assertIn("Žužić Đurđa", child.before.decode("utf-8", "replace"))

    def test_an_archive_of_an_earlier_exporter_is_upgraded_and_backed_up_alike(self):
        # The Windows program closes the old file before its rename (Windows
        # renames nothing over an open file): the same archive results.
        import sys
        sys.path.insert(0, os.path.join(HERE, "..", "..", "e2e"))
        import old_archives
        old_archives.grow_schema1(os.path.join(self.tmp, "linux.sqlite"), 2)
        shutil.copy(os.path.join(self.tmp, "linux.sqlite"), os.path.join(self.tmp, "windows.sqlite"))
        for system in ("linux", "windows"):
            code, out, err = self.run_export(system, "--archive", system + ".sqlite", self.files[0])
            self.assertEqual(code, 0, err)
            code, out, err = self.run_export(system, "--archive", system + ".sqlite", "--backup",
                                             system + "-copy.sqlite")
            self.assertEqual(code, 0, err)
        self.assertEqual(sorted(n for n in os.listdir(self.tmp) if "sqlite" in n),
                         ["linux-copy.sqlite", "linux.sqlite", "windows-copy.sqlite",
                          "windows.sqlite"])
        for name in ("linux", "windows", "linux-copy", "windows-copy"):
            with self.subTest(archive=name):
                code, out, _ = self.run_export("linux", "--archive", name + ".sqlite", "--check")
                self.assertEqual((code, out.replace(name.encode(), b"A")),
                                 (0, b"A.sqlite: whole (every page and its checksum read)\n"))
        self.assertEqual(self.run_export("windows", "--archive", "windows.sqlite", "--list")[1],
                         self.run_export("linux", "--archive", "linux.sqlite", "--list")[1])

    def test_damaged_foreign_and_newer_archives_are_refused_alike(self):
        def damaged(path):
            with open(path, "wb") as f:
                f.write(b"x" * 4096)

        def foreign(path):
            with contextlib.closing(sqlite3.connect(path)) as db:
                db.execute("CREATE TABLE patients (name TEXT)")

        def newer(path):
            self.run_export("linux", "--archive", os.path.basename(path), self.files[0])
            # Closed, so that the archive's log is back in the file.
            with contextlib.closing(sqlite3.connect(path)) as db:
                db.execute("PRAGMA user_version = 99")

        for make in (damaged, foreign, newer):
            path = os.path.join(self.tmp, make.__name__ + ".sqlite")
            make(path)
            with open(path, "rb") as f:
                before = f.read()
            for args in (["--list"], [self.files[1]]):
                with self.subTest(archive=make.__name__, args=args):
                    linux = self.run_export("linux", "--archive", os.path.basename(path), *args)
                    windows = self.run_export("windows", "--archive", os.path.basename(path),
                                              *args)
                    self.assertEqual(linux[0], 1)
                    self.assertIn(b"refused", linux[2])
                    self.assertEqual(windows, linux)
                    with open(path, "rb") as f:
                        self.assertEqual(f.read(), before)


if __name__ == "__main__":
    unittest.main()
