"""Spreadsheets: every table the exporter writes (the records of .KEX files,
the register's lists, the year summary) as -o FILE.xlsx, read back with
openpyxl and held against its CSV; and --csv-excel, the CSV a Croatian
spreadsheet opens as it is."""
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import kex_fixture
import register_files
import sheet_check

EXPORT_BIN = os.environ.get("DOZIMETAR_EXPORT_BIN", "dozimetar-export")
# The register's files cross the end of summer time: offsets +02:00 and +01:00.
ENV = dict(os.environ, TZ="Europe/Zagreb")
BOM = b"\xef\xbb\xbf"

# (what, arguments after --archive A, or None for the files; the sheet's name)
TABLES = [
    ("the records of the files", None, "records"),
    ("--list", ["--list"], "dosimeters"),
    ("--people", ["--people"], "wearers"),
    ("--period", ["--period", "2026-10-01..2026-10-31"], "period"),
    ("--period by person", ["--period", "2026-10-01..2026-10-31", "--by", "person"], "period"),
    ("--year-summary", ["--year-summary", "2026"], "year 2026"),
    ("--persons", ["--persons"], "persons"),
    ("--corrections", ["--corrections"], "corrections"),
    ("--assignments", ["--assignments"], "assignments"),
]


def run(*args):
    proc = subprocess.run([EXPORT_BIN, *args], capture_output=True, timeout=60, env=ENV)
    return proc.returncode, proc.stdout, proc.stderr.decode()


class Spreadsheets(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="dz-sheets-")
        cls.files = register_files.write_all(cls.tmp)
        # A counter that stopped (its doses are lower bounds), and wearers
        # whose names a spreadsheet would take for a formula or split.
        cls.files.append(kex_fixture.write_kex(cls.tmp, "S.KEX", dosimeter=501, user="Perić Ana",
                                               records=3, step=5592405,
                                               start=(2026, 10, 5, 7, 0, 0),
                                               read_out=(2026, 10, 9, 15, 0, 0)))
        cls.files.append(kex_fixture.write_kex(cls.tmp, "F.KEX", dosimeter=9, user="=SUM(A1)",
                                               records=2, start=(2026, 10, 6, 7, 0, 0),
                                               read_out=(2026, 10, 9, 15, 0, 0)))
        cls.files.append(kex_fixture.write_kex(cls.tmp, "K.KEX", dosimeter=10, user="Kovač; Ana",
                                               records=2, start=(2026, 10, 6, 7, 0, 0),
                                               read_out=(2026, 10, 9, 15, 0, 0)))
        cls.archive = os.path.join(cls.tmp, "register.sqlite")
        for args in ([*cls.files],
                     ["--person-add", "P1", "Đurić Željka", "--oib", "69435151530"],
                     ["--person-name", "P1", "Đurić Željka"],
                     ["--reassign", "1234", "--read-out", "2026-10-22T20:30", "--to-wearer",
                      "Babić Željka", "--reason", "Babić wore it that week"]):
            code, _, err = run("--archive", cls.archive, *args)
            assert code == 0, "%s: %s" % (args, err)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, True)

    def command(self, args):
        return [*self.files] if args is None else ["--archive", self.archive, *args]

    def csv_of(self, args):
        code, out, err = run(*self.command(args), *([] if args is None else ["--csv"]))
        self.assertEqual(code, 0, err)
        return out

    def test_every_table_as_a_spreadsheet_holds_the_figures_of_its_csv(self):
        offsets, bounds = set(), 0
        for what, args, name in TABLES:
            with self.subTest(what):
                path = os.path.join(self.tmp, name.replace(" ", "_") + ".xlsx")
                code, out, err = run(*self.command(args), "-o", path)
                self.assertEqual((code, out), (0, b""), err)
                text = self.csv_of(args).decode()
                lists = ["read_outs"] if name == "assignments" else []
                cells = sheet_check.assert_same_table(self, text, path, name, lists)
                self.assertGreater(len(cells), 1, "rows under the header")
                offsets |= {c for row in cells[1:] for c in row
                            if isinstance(c, str) and c in ("+01:00", "+02:00")}
                bound = [i for i, h in enumerate(cells[0]) if h in ("lower_bound", "year_lower_bound")]
                bounds += sum(1 for row in cells[1:] for i in bound if row[i] in (True, 1))
        self.assertEqual(offsets, {"+01:00", "+02:00"}, "local time on both sides of the change")
        self.assertGreater(bounds, 0, "the stopped counter's doses are lower bounds")

    def test_a_formula_like_name_is_text_in_the_sheet(self):
        path = os.path.join(self.tmp, "formula.xlsx")
        code, _, err = run(*self.command(["--list"]), "-o", path)
        self.assertEqual(code, 0, err)
        ws = sheet_check.sheet(path)
        cells = [c for row in ws.iter_rows() for c in row if c.value == "=SUM(A1)"]
        self.assertEqual([c.data_type for c in cells], ["s"])

    def test_csv_excel_has_a_bom_semicolons_and_decimal_commas(self):
        for what, args, _ in TABLES:
            with self.subTest(what):
                code, out, err = run(*self.command(args), "--csv-excel")
                self.assertEqual(code, 0, err)
                self.assertTrue(out.startswith(BOM), out[:20])
                plain = sheet_check.csv_rows(self.csv_of(args).decode())
                excel = sheet_check.csv_rows(out[len(BOM):].decode(), delimiter=";")
                self.assertEqual(len(excel), len(plain))
                for p, e in zip(plain, excel):
                    self.assertEqual(len(e), len(p), e)
                    for pf, ef in zip(p, e):
                        if sheet_check.DECIMAL.match(pf):
                            self.assertEqual(ef, pf.replace(".", ","))
                        else:
                            self.assertEqual(ef, pf)
                text = out.decode("utf-8-sig")
                if args in (None, ["--list"]):
                    self.assertIn('"Kovač; Ana"', text)
                    self.assertIn("\"'=SUM(A1)\"", text, "no formula")

    def test_outputs_that_are_no_table_refuse_a_spreadsheet(self):
        x = os.path.join(self.tmp, "refused.xlsx")
        cases = [
            (["--json", "-o", x, *self.files], "--json does not go with -o FILE.xlsx"),
            (["--archive", self.archive, "--list", "--csv", "-o", x], "--csv and --csv-excel do not"),
            (["--archive", self.archive, "--report", "2026", "-o", x], "-o FILE.xlsx goes with"),
            (["--archive", self.archive, "--alerts", "2026", "-o", x], "-o FILE.xlsx goes with"),
            (["--archive", self.archive, "--year-summary", "2026", "--wide", "-o", x], "--wide"),
            (["--archive", self.archive, "--csv-excel", *self.files], "--csv-excel goes with"),
            (["--json", "--csv-excel", *self.files], "--csv-excel does not go with --json"),
        ]
        for args, message in cases:
            with self.subTest(" ".join(args[:4])):
                code, out, err = run(*args)
                self.assertEqual(code, 2, err)
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(x))

    def test_a_sheet_that_cannot_be_saved_is_told(self):
        for what, path in (("no such folder", os.path.join(self.tmp, "none", "list.xlsx")),
                           ("a folder by that name", self.tmp + "/folder.xlsx")):
            with self.subTest(what):
                if what.startswith("a folder"):
                    os.makedirs(path, exist_ok=True)
                code, _, err = run("--archive", self.archive, "--list", "-o", path)
                self.assertEqual(code, 1, err)
                self.assertIn("dozimetar-export: " + path + ":", err)


class EndedWhileWriting(unittest.TestCase):
    def test_a_signal_while_the_sheet_is_made_leaves_nothing_behind(self):
        tmp = tempfile.mkdtemp(prefix="dz-sheets-signal-")
        self.addCleanup(shutil.rmtree, tmp, True)
        private = os.path.join(tmp, "tmp")
        os.mkdir(private)
        files = [kex_fixture.write_kex(tmp, "R%02d.KEX" % n, dosimeter=100 + n, records=4064,
                                       step=10, start=(2026, 1, 1, 0, 0, 0),
                                       read_out=(2026, 12, 30, 0, 0, 0)) for n in range(30)]
        out = os.path.join(tmp, "all.xlsx")
        proc = subprocess.Popen([EXPORT_BIN, "-o", out, *files], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, env=dict(ENV, TMPDIR=private))
        self.addCleanup(proc.kill)
        deadline = time.monotonic() + 60
        while not os.listdir(private) and proc.poll() is None and time.monotonic() < deadline:
            time.sleep(0.005)
        self.assertIsNone(proc.poll(), "the sheet was made before the test saw its folder")
        proc.send_signal(signal.SIGTERM)
        self.assertEqual(proc.wait(timeout=60), -signal.SIGTERM)
        self.assertEqual(os.listdir(private), [], "the library's folder is gone")
        self.assertFalse(os.path.exists(out))
        self.assertEqual(sorted(os.listdir(tmp)), sorted(["tmp", *map(os.path.basename, files)]))


if __name__ == "__main__":
    unittest.main()
