"""Spreadsheets from dozimetar-export.exe under Wine: -o FILE.xlsx of the
records and of the register's tables, read back with openpyxl, holds the
figures of the Linux exporter's CSV of the same files and archive, times in
the local zone on both sides of the end of summer time; --csv-excel is the
same file on both systems.

The environment names the programs as for test_wine_archive.py."""
import os
import shutil
import sys
import tempfile
import unittest

import wine_harness

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "e2e"))
import register_files  # noqa: E402
import sheet_check  # noqa: E402

ZONE = "Europe/Zagreb"

# (the register's question, the sheet's name)
QUERIES = [(["--list"], "dosimeters"),
           (["--period", "2026-10-01..2026-10-31", "--by", "wearer"], "period"),
           (["--year-summary", "2026"], "year 2026")]


class WindowsSpreadsheets(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wine_harness.skip_without_export_build()
        wine_harness.prepare_prefix()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-wine-sheets-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.files = [os.path.basename(p) for p in register_files.write_all(self.tmp)]

    def answer(self, system, *args):
        code, out, err = wine_harness.run_export(system, self.tmp, *args, zone=ZONE)
        self.assertEqual(code, 0, err.decode(errors="replace"))
        return out

    def test_the_windows_sheets_hold_the_figures_of_the_linux_csv(self):
        # A folder and a name with Croatian letters, as an office names them.
        os.mkdir(os.path.join(self.tmp, "Doze"))
        records = "Doze\\očitanja čćž.xlsx"
        self.answer("windows", "-o", records, "*.KEX")
        cells = sheet_check.assert_same_table(
            self, self.answer("linux", *self.files).decode(),
            os.path.join(self.tmp, "Doze", "očitanja čćž.xlsx"), "records")
        offsets = {row[cells[0].index("time_utc_offset")] for row in cells[1:]}
        self.assertEqual(offsets, {"+01:00", "+02:00"})
        self.answer("windows", "--archive", "register.sqlite", *self.files)
        for query, name in QUERIES:
            with self.subTest(" ".join(query)):
                path = name.replace(" ", "_") + ".xlsx"
                self.answer("windows", "--archive", "register.sqlite", *query, "-o", path)
                csv = self.answer("linux", "--archive", "register.sqlite", *query, "--csv")
                sheet_check.assert_same_table(self, csv.decode(), os.path.join(self.tmp, path),
                                              name)

    def test_csv_excel_is_the_same_file_on_both_systems(self):
        for system in ("linux", "windows"):
            self.answer(system, "--csv-excel", "-o", system + ".csv", *self.files)
        with open(os.path.join(self.tmp, "linux.csv"), "rb") as a, \
                open(os.path.join(self.tmp, "windows.csv"), "rb") as b:
            linux = a.read()
            self.assertEqual(b.read(), linux)
        self.assertTrue(linux.startswith(b"\xef\xbb\xbffile;dosimeter;"), linux[:40])


if __name__ == "__main__":
    unittest.main()
