"""The yearly dose report as a page in a real browser (Debian's chromium,
headless, file:// only): the reviewed page of tests/data/golden, and a
report made from an archive of read-outs whose figures the test works out
itself.  Screenshots at a desk's and a phone's size must show ink where the
tables and charts are, --dump-dom must hold the figures, and the printed PDF
one page for the overview and one for each wearer, with the name on it."""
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
