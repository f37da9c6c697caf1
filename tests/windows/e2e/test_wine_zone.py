"""Local time in Croatia's zone, where summer time begins on 2026-03-29
(02:00 to 03:00) and ends on 2026-10-25 (03:00 to 02:00): dozimetar-export.exe
under Wine started with TZ=Europe/Zagreb (Wine sets the Windows zone from it,
as it does from the host's) gives every output byte for byte as the Linux
program in the same zone: the data files' CSV and JSON, the imports'
messages, and every query and page of an archive either program wrote.  The
read-outs lie on either side of both changes, and some of their times fall
in the hour skipped and in the hour passed twice.

The environment names the programs as for test_wine_archive."""
import os
import shutil
import tempfile
import unittest

import wine_harness
import kex_files  # noqa: E402  (tests/e2e, on the path through wine_harness)

ZONE = "Europe/Zagreb"

# (file, dosimeter, records, keyword arguments of kex_files.data_file): hourly
# records across each change, a start in the skipped hour and one in the hour
# passed twice, and a dosimeter whose one period runs from winter through
# summer into winter again, a record a day.
READ_OUTS = [
    ("march/a.KEX", 1234, 10, {"start": (2026, 3, 28, 22, 0, 0)}),
    ("march/b.KEX", 1234, 20, {"start": (2026, 3, 28, 22, 0, 0)}),
    ("march/gap.KEX", 2234, 4, {"start": (2026, 3, 29, 2, 30, 0), "user": "Kovač Ana"}),
    ("october/a.KEX", 1234, 12, {"start": (2026, 10, 24, 21, 0, 0)}),
    ("october/twice.KEX", 2234, 5, {"start": (2026, 10, 25, 2, 15, 0), "user": "Kovač Ana"}),
    ("year/long.KEX", 77, 250, {"start": (2026, 3, 1, 12, 0, 0), "every_hours": 24,
                                "user": "Žužić Đurđa"}),
]

QUERIES = [["--list"], ["--list", "--csv"], ["--people"], ["--people", "--csv"],
           ["--period", "2026-03-29..2026-03-29"],
           ["--period", "2026-03-29..2026-03-29", "--csv"],
           ["--period", "2026-03-29T01:30..2026-03-29T03:30", "--csv"],
           ["--period", "2026-10-25..2026-10-25", "--by", "wearer"],
           ["--period", "2026-10-25T02:00..2026-10-25T02:59:59", "--csv"],
           ["--period", "2026-01-01..2026-12-31", "--by", "wearer", "--csv"],
           ["--period", "2026-01-01..2026-12-31", "--dosimeter", "77"],
           ["--year-summary", "2026"], ["--year-summary", "2026", "--csv"],
           ["--report", "2026", "--now", "2026-11-20T10:00"]]


class SummerTimeOnBothSystems(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wine_harness.skip_without_export_build()
        wine_harness.prepare_prefix()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-wine-zone-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.files = []
        for name, dosimeter, count, kw in READ_OUTS:
            os.makedirs(os.path.join(self.tmp, os.path.dirname(name)), exist_ok=True)
            kex_files.write(os.path.join(self.tmp, name),
                            kex_files.data_file(dosimeter, count, **kw))
            self.files.append(name)

    def run_export(self, system, *args):
        """(exit code, standard output, standard error) of one exporter in the
        zone, run in the test's folder, as bytes."""
        return wine_harness.run_export(system, self.tmp, *args, zone=ZONE)

    def same_on_both(self, *args):
        linux = self.run_export("linux", *args)
        windows = self.run_export("windows", *args)
        self.assertEqual(windows, linux)
        self.assertEqual(linux[0], 0, linux[2])
        return linux[1]

    def test_the_data_files_give_the_same_times(self):
        csv = self.same_on_both(*self.files).decode("utf-8")
        # The program's own zone is Croatia's on both: winter and summer offsets
        # side by side, and the hour passed twice once with each.
        self.assertIn("2026-03-29T01:00:00+01:00", csv)
        self.assertIn("2026-03-29T03:00:00+02:00", csv)
        self.assertIn("2026-10-25T02:00:00+02:00", csv)
        self.assertIn("2026-10-25T02:00:00+01:00", csv)
        self.same_on_both("--json", *self.files)
        for name in ("march/gap.KEX", "october/twice.KEX"):
            with self.subTest(name):
                _, _, err = self.run_export("linux", name)
                self.assertIn(b"ambiguous", err)

    def test_each_system_reads_either_archive_as_the_other(self):
        for path in self.files:
            with self.subTest(importing=path):
                linux = self.run_export("linux", "--archive", "linux.sqlite", path)
                windows = self.run_export("windows", "--archive", "windows.sqlite", path)
                self.assertEqual(windows, linux)
        for query in QUERIES:
            answers = {(reader, archive): self.run_export(reader, "--archive", archive + ".sqlite",
                                                          *query)
                       for reader in ("linux", "windows") for archive in ("linux", "windows")}
            expected = answers[("linux", "linux")]
            self.assertEqual(expected[0], 0, expected[2])
            for (reader, archive), got in answers.items():
                with self.subTest(query=" ".join(query), reader=reader, archive=archive):
                    # The report's footer names the archive it read.
                    self.assertEqual(got[0], expected[0])
                    self.assertEqual(got[1].replace(archive.encode(), b"ARCHIVE"),
                                     expected[1].replace(b"linux", b"ARCHIVE"))
                    self.assertEqual(got[2], expected[2])

    def test_a_chart_is_the_same_file(self):
        for system in ("linux", "windows"):
            code, _, err = self.run_export(system, "--chart", "october/a.KEX",
                                           "-o", system + ".svg")
            self.assertEqual(code, 0, err)
        with open(os.path.join(self.tmp, "linux.svg"), "rb") as a, \
                open(os.path.join(self.tmp, "windows.svg"), "rb") as b:
            self.assertEqual(b.read(), a.read())


if __name__ == "__main__":
    unittest.main()
