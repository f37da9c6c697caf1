"""The yearly dose report as a page in a real browser (Debian's chromium,
headless, file:// only): the reviewed page of tests/data/golden, and a
report made from an archive of read-outs whose figures the test works out
itself.  Screenshots at a desk's and a phone's size must show ink where the
tables and charts are, --dump-dom must hold the figures, and the printed PDF
one page for the overview and one for each wearer, with the name on it."""
import collections
import csv
import datetime
import decimal
import io
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import browser
import page_check

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = os.path.join(HERE, "..", "data", "golden", "year_report_2026.html")
GOLDEN_WEARERS = ["Babić Željka", 'Horvat <Ivan> & "Co"', "bez imena"]


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


def pdf_page_text(path, number):
    return subprocess.run(["pdftotext", "-layout", "-f", str(number), "-l", str(number), path, "-"],
                          capture_output=True, text=True, check=True).stdout


def inline_svgs(page):
    return re.findall(r"<svg.*?</svg>", page, re.S)


class PageInBrowser:
    """Checks of one report page, shared by the golden page and the made one."""

    def check_valid(self, path):
        with open(path, encoding="utf-8") as f:
            page = f.read()
        self.assertEqual(page_check.problems(page), [])
        tidy = page_check.tidy_problems(path)
        if tidy is not None:
            self.assertEqual(tidy, "")
        for svg in inline_svgs(page):
            ElementTree.fromstring(svg.replace("<svg", '<svg xmlns="http://www.w3.org/2000/svg"', 1))
        return page

    def check_screens(self, path, page, folder):
        wearer = os.path.join(folder, "wearer.html")
        with open(wearer, "w", encoding="utf-8") as f:
            f.write(page_check.one_wearer_page(page, 0))
        with browser.Browser() as b:
            for width, height in ((1280, 900), (390, 844)):
                shot = browser.decode_png(b.screenshot(path, width, height))
                self.assertEqual((shot.width, shot.height), (width, height))
                # The title and the overview table at the top, no ink at the far right
                # margin of the desk's screen (the page is a centred column).
                self.assertGreater(browser.inked(shot, 0, 0, 1, 0.08), 0.01, (width, "title"))
                self.assertGreater(browser.inked(shot, 0, 0.1, 1, 0.4), 0.02, (width, "table"))
                shot = browser.decode_png(b.screenshot(wearer, width, height))
                # The heading, then the cumulative chart: its grid and axis ink.
                self.assertGreater(browser.inked(shot, 0, 0, 1, 0.1), 0.01, (width, "heading"))
                chart_top, chart_bottom = (0.2, 0.55) if width > 1000 else (0.15, 0.35)
                self.assertGreater(browser.inked(shot, 0.05, chart_top, 0.95, chart_bottom), 0.02,
                                   (width, "chart"))

    def check_print(self, path, folder, wearers):
        pdf = os.path.join(folder, "report.pdf")
        with browser.Browser() as b:
            b.print_to_pdf(path, pdf)
        self.assertEqual(pdf_pages(pdf), 1 + len(wearers))
        overview = pdf_page_text(pdf, 1)
        self.assertIn("Godišnje izvješće o dozama", overview)
        for number, name in enumerate(wearers, start=2):
            text = pdf_page_text(pdf, number)
            self.assertIn("Korisnik: " + name, " ".join(text.split()))
            self.assertIn("Doza od prethodnog", text)


@unittest.skipUnless(browser.available(), "chromium is not installed")
class GoldenPage(unittest.TestCase, PageInBrowser):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-report-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_valid_page(self):
        self.check_valid(GOLDEN)

    def test_checker_finds_faults(self):
        bad = ('<html><body><div id="a"><p id="a">x</div><script>1</script>'
               '<img src="http://example.org/x.png"></body>')
        found = " | ".join(page_check.problems(bad))
        for fault in ("id a twice", "</div> at line 1 closes", "a script", "fetches from elsewhere",
                      "no HTML5 doctype"):
            self.assertIn(fault, found)

    def test_screens(self):
        with open(GOLDEN, encoding="utf-8") as f:
            page = f.read()
        self.check_screens(GOLDEN, page, self.tmp)

    def test_print(self):
        self.check_print(GOLDEN, self.tmp, GOLDEN_WEARERS)

    def test_dump_dom(self):
        with browser.Browser() as b:
            dom = b.dump_dom(GOLDEN)
        rows = re.findall(r"<tr[^>]*><td><a href=\"#(w\d+)\">(.*?)</a></td><td>(.*?)</td>"
                          r"<td class=\"n\">(\d+)</td><td class=\"n\">(.*?)</td>", dom)
        self.assertEqual([(r[0], r[3], r[4]) for r in rows],
                         [("w1", "3", "0.89"), ("w2", "2", "≥ 21.00"), ("w3", "1", "0.02")])


EXPORT_BIN = os.environ.get("DOZIMETAR_EXPORT_BIN", "dozimetar-export")
SATURATED = 16777215
VERSION = subprocess.run([EXPORT_BIN, "--version"], capture_output=True, text=True,
                         check=False).stdout.split()[-1] if shutil.which(EXPORT_BIN) or \
    os.path.exists(EXPORT_BIN) else ""
C = 100  # factor C of the files (sensitivity 26214)


def usv(impulses):
    return decimal.Decimal(impulses * C) / 26214


def kex(dosimeter, user, start, totals, read_out):
    """A data file whose record i (from 1) is `i` hours after `start` with
    running total totals[i - 1]; the summary's total is the last one."""
    name = user.encode("cp852")[:16].ljust(16)
    total = totals[-1] if totals else 0
    shown = usv(total).quantize(decimal.Decimal("0.1"), rounding=decimal.ROUND_HALF_UP)
    lines = [b"", b"  Dozimetar broj: %d" % dosimeter, b"  Korisnik: " + name,
             b"  Startno vrijeme   : %d.%d.%d. %02d:%02d:%02d" % (
                 start.day, start.month, start.year, start.hour, start.minute, start.second),
             b"  Vrijeme ocitavanja: %d.%d.%d. %02d:%02d:%02d" % (
                 read_out.day, read_out.month, read_out.year, read_out.hour, read_out.minute,
                 read_out.second),
             b"  Instrument je podesen na Cs137",
             b"  ukupna doza: %9s uSv %11d impulsa" % (str(shown).encode(), total),
             b"  %d zapisa u memoriji  Brojac: %d" % (len(totals), len(totals)),
             b"  Osjetljivost: 26214   4   1   26214   1"]
    for i, t in enumerate(totals, start=1):
        lines.append(b"%3d:%6d%3d%3d%9d%4d" % (i, i, 0, 0, t, 0))
    return b"\r\n".join(lines) + b"\r\n"


class Register:
    """What the test expects: each wearer's dose by local month (UTC here),
    worked out from the files' records as stretches closed by read-outs."""

    def __init__(self, year):
        self.year = year
        self.months = collections.defaultdict(lambda: [decimal.Decimal(0)] * 12)
        self.lower = collections.defaultdict(bool)
        self.read_outs = collections.Counter()

    def period(self, start, totals, read_outs):
        """One measuring period: records one an hour from `start`, and its
        read-outs as (records in the file, wearer) in time order."""
        previous, done = 0, 0
        for records, wearer in read_outs:
            self.read_outs[wearer] += 1
            for i in range(done, records):
                when = start + datetime.timedelta(hours=i + 1)
                if when.year == self.year and totals[i] != previous:
                    if previous >= SATURATED:
                        self.lower[wearer] = True
                    self.months[wearer][when.month - 1] += usv(totals[i]) - usv(previous)
                previous = totals[i]
                if previous >= SATURATED:
                    self.lower[wearer] = True
            done = records

    def year_total(self, wearer):
        return sum(self.months[wearer])


def read(path, mode="r"):
    with open(path, mode, **({} if "b" in mode else {"encoding": "utf-8"})) as f:
        return f.read()


def msv2(value):
    return str((value / 1000).quantize(decimal.Decimal("0.01"), rounding=decimal.ROUND_HALF_UP))


@unittest.skipUnless(browser.available(), "chromium is not installed")
class ReportOfAnArchive(unittest.TestCase, PageInBrowser):
    """Two named wearers share dosimeter 1234 (handed over with a new name),
    a dose reset starts a new period, and dosimeter 2345, read out without a
    name, saturates its counter."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-report-")
        self.env = dict(os.environ, TZ="UTC")
        self.archive = os.path.join(self.tmp, "doze.sqlite")
        d = datetime.datetime
        self.expected = Register(2026)
        files = []

        def add(name, *args):
            path = os.path.join(self.tmp, name)
            with open(path, "wb") as f:
                f.write(kex(*args))
            files.append(path)

        a_start = d(2026, 1, 5, 7, 0, 0)
        a = [3000 * i for i in range(1, 2001)]
        # Read out between record 1000 (15.2. 23:00) and record 1001: handed over.
        add("a1.KEX", 1234, "Babić Željka", a_start, a[:1000], d(2026, 2, 15, 23, 30, 0))
        add("a2.KEX", 1234, "Kovač Ana", a_start, a, d(2026, 3, 30, 9, 0, 0))
        self.expected.period(a_start, a, [(1000, "Babić Željka"), (2000, "Kovač Ana")])
        b_start = d(2026, 4, 1, 8, 0, 0)
        b = [1000 * i for i in range(1, 801)]
        add("b1.KEX", 1234, "Kovač Ana", b_start, b, d(2026, 5, 6, 10, 0, 0))
        self.expected.period(b_start, b, [(800, "Kovač Ana")])
        c_start = d(2026, 6, 1, 6, 0, 0)
        c = [min(60000 * i, SATURATED) for i in range(1, 401)]
        add("c1.KEX", 2345, "", c_start, c, d(2026, 6, 20, 12, 0, 0))
        self.expected.period(c_start, c, [(400, "")])
        self.export("--archive", self.archive, *files)
        self.wearers = ["Babić Željka", "Kovač Ana", ""]

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def export(self, *args, check=True):
        proc = subprocess.run([EXPORT_BIN, *args], capture_output=True, text=True, timeout=120,
                              env=self.env)
        if check and proc.returncode != 0:
            raise AssertionError("dozimetar-export %s: exit %d\n%s" % (
                " ".join(args), proc.returncode, proc.stderr))
        return proc

    def report(self, *extra):
        page = os.path.join(self.tmp, "doze-2026.html")
        self.export("--archive", self.archive, "--report", "2026", "--now", "2026-12-20T10:00",
                    "-o", page, *extra)
        return page

    def test_summary_agrees_with_the_period_by_wearer(self):
        rows = list(csv.DictReader(io.StringIO(self.export(
            "--archive", self.archive, "--year-summary", "2026", "--csv").stdout, newline="")))
        period = list(csv.DictReader(io.StringIO(self.export(
            "--archive", self.archive, "--period", "2026-01-01..2026-12-31", "--by", "wearer",
            "--csv").stdout, newline="")))
        by_period = {r["wearer"]: r for r in period}
        self.assertEqual([r["wearer"] for r in rows], self.wearers)
        for row in rows:
            w = row["wearer"]
            with self.subTest(wearer=w):
                self.assertEqual(row["year_usv"], by_period[w]["dose_usv"])
                self.assertEqual(row["year_lower_bound"] == "1",
                                 by_period[w]["lower_bound"] in ("1", "true", "yes"))
                expected = self.expected.months[w]
                for m in range(12):
                    self.assertEqual(decimal.Decimal(row["m%02d_usv" % (m + 1)]),
                                     expected[m].quantize(decimal.Decimal("0.0001"),
                                                          rounding=decimal.ROUND_HALF_UP), m + 1)
                self.assertEqual(row["year_lower_bound"] == "1", self.expected.lower[w])
                self.assertEqual(int(row["read_outs"]), self.expected.read_outs[w])

    def test_page_holds_the_figures_the_test_works_out(self):
        page = self.report()
        text = self.check_valid(page)
        with browser.Browser() as b:
            dom = b.dump_dom(page)
        rows = re.findall(r"<tr[^>]*><td><a href=\"#(w\d+)\">(.*?)</a></td><td>(.*?)</td>"
                          r"<td class=\"n\">(\d+)</td><td class=\"n\">(.*?)</td>"
                          r"<td class=\"n\">.*?</td><td>.*?</td><td class=\"flags\">(.*?)</td>",
                          dom)
        self.assertEqual(len(rows), 3)
        for (anchor, name, dosimeters, count, dose, flags), wearer in zip(rows, self.wearers):
            with self.subTest(wearer=wearer):
                # A name stands isolated in <bdi>: its letters cannot reorder the row.
                shown = "<bdi>%s</bdi>" % wearer if wearer else \
                    '<span class="unnamed">bez imena</span>'
                self.assertEqual(name, shown)
                self.assertEqual(dose, ("≥ " if self.expected.lower[wearer] else "") +
                                 msv2(self.expected.year_total(wearer)))
                self.assertEqual(int(count), self.expected.read_outs[wearer])
                total = self.expected.year_total(wearer)
                self.assertEqual("granica dosegnuta" in flags, total >= 20000)
                self.assertEqual("zasićen brojač" in flags, self.expected.lower[wearer])
                months = self.expected.months[wearer]
                self.assertEqual("istražna razina" in flags,
                                 total >= 6000 or max(months) >= 500)
        # The unread list: both dosimeters' last read-outs are months before the report.
        unread = dom[dom.index('<table id="neocitani">'):dom.index("</table>", dom.index(
            '<table id="neocitani">'))]
        self.assertEqual(re.findall(r"<tr><td>(\d+)</td><td>.*?</td><td>(.*?)</td>", unread),
                         [("1234", "06.05.2026"), ("2345", "20.06.2026")])
        self.assertIn("Arhiva: " + self.archive, text)
        self.check_print(page, self.tmp, ["Babić Željka", "Kovač Ana", "bez imena"])
        self.check_screens(page, text, self.tmp)

    def test_page_matches_the_reviewed_one(self):
        """The whole page of this archive, byte for byte (DOZIMETAR_UPDATE_GOLDEN=1
        rewrites tests/data/golden/year_report_archive.html after a reviewed change)."""
        golden = os.path.join(HERE, "..", "data", "golden", "year_report_archive.html")
        proc = subprocess.run([EXPORT_BIN, "--archive", "doze.sqlite", "--report", "2026", "--now",
                               "2026-12-20T10:00"], capture_output=True, timeout=120,
                              env=self.env, cwd=self.tmp, check=True)
        page = proc.stdout.replace(b"dozimetar-export " + VERSION.encode(),
                                   b"dozimetar-export VERSION")
        if os.environ.get("DOZIMETAR_UPDATE_GOLDEN") == "1":
            with open(golden, "wb") as f:
                f.write(page)
        self.assertEqual(page, read(golden, "rb"))

    def test_the_same_archive_gives_the_same_page(self):
        first = read(self.report(), "rb")
        self.assertEqual(read(self.report(), "rb"), first)
        self.assertIn(b"dozimetar-export", first)

    def test_levels_move_the_flags(self):
        text = read(self.report("--limit", "1", "--investigate", "100,100"))
        overview = text[:text.index('<section class="wearer"')]
        self.assertEqual(overview.count("granica dosegnuta"), 3)
        self.assertNotIn("istražna razina</td>", overview)

    def test_wrong_usage(self):
        for args in (["--report", "26"], ["--report", "2026", "--csv"],
                     ["--year-summary", "2026", "--limit", "0"],
                     ["--year-summary", "2026", "--now", "2026-02-30"],
                     ["--list", "--limit", "5"]):
            with self.subTest(args=args):
                proc = self.export("--archive", self.archive, *args, check=False)
                self.assertEqual(proc.returncode, 2, proc.stderr)
        missing = self.export("--archive", os.path.join(self.tmp, "typo.sqlite"), "--report",
                              "2026", check=False)
        self.assertEqual(missing.returncode, 1)
        self.assertFalse(os.path.exists(os.path.join(self.tmp, "typo.sqlite")))


class ChartOfAReadOut(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-chart-")
        self.kex = os.path.join(self.tmp, "1234.KEX")
        with open(self.kex, "wb") as f:
            f.write(kex(1234, "Babić Željka", datetime.datetime(2026, 3, 1, 8, 0, 0),
                        [500 * i + (i // 50) * 4000 for i in range(1, 201)],
                        datetime.datetime(2026, 3, 10, 9, 0, 0)))

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def test_svg_is_well_formed_with_dates_and_units(self):
        out = os.path.join(self.tmp, "c.svg")
        subprocess.run([EXPORT_BIN, "--chart", self.kex, "-o", out], check=True, timeout=60)
        root = ElementTree.parse(out).getroot()
        self.assertEqual(root.tag, "{http://www.w3.org/2000/svg}svg")
        texts = [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")]
        self.assertIn("doza (uSv)", texts)
        self.assertIn("brzina doze (uSv/h)", texts)
        self.assertTrue(any(re.fullmatch(r"0[2-9]\.03\. \d\d:00|\d\d\.03\.2026", t or "")
                            for t in texts), texts)
        lines = list(root.iter("{http://www.w3.org/2000/svg}polyline"))
        self.assertEqual(len(lines), 2)
        self.assertEqual(len(lines[0].get("points").split()), 200)

    def test_png_through_the_program_encoder(self):
        out = os.path.join(self.tmp, "c.png")
        subprocess.run([EXPORT_BIN, "--chart", self.kex, "-o", out], check=True, timeout=60)
        with open(out, "rb") as f:
            data = f.read()
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(int.from_bytes(data[16:20], "big"), 800)

    def test_wrong_usage_and_a_file_that_is_no_read_out(self):
        for args in (["--chart", self.kex], ["--chart", self.kex, "-o", "c.pdf"],
                     ["--chart", self.kex, "-o", "c.svg", "--csv"]):
            proc = subprocess.run([EXPORT_BIN, *args], capture_output=True, timeout=60,
                                  cwd=self.tmp)
            self.assertEqual(proc.returncode, 2, args)
        bad = os.path.join(self.tmp, "bad.KEX")
        with open(bad, "w") as f:
            f.write("no data file\n")
        out = os.path.join(self.tmp, "keep.svg")
        with open(out, "w") as f:
            f.write("old")
        proc = subprocess.run([EXPORT_BIN, "--chart", bad, "-o", out], capture_output=True,
                              text=True, timeout=60)
        self.assertEqual(proc.returncode, 1)
        self.assertIn("bad.KEX", proc.stderr)
        self.assertEqual(read(out), "old")
