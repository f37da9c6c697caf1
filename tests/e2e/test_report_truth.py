"""The yearly report true to its figures, in a real browser (headless
chromium, file:// only): the dose after the last record of a full event
memory spread over the months up to the read-out as the test works it out,
each such month marked "procjena" in the DOM and flagged in the CSV; every
wearer's read-outs adding up to the year's figure over a turn of the year;
an unread dosimeter named on its wearer's page; lower bounds and estimates
drawn with their own marks; and no label of a chart on another, measured by
the labels' boxes as chromium lays them out."""
import csv
import html
import datetime
import decimal
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import browser
from test_year_report import EXPORT_BIN, SATURATED, kex, usv

D = decimal.Decimal
FULL = 4064
# A page of the test's own that measures every label of the report's charts
# and writes their boxes into the DOM, for --dump-dom to hand back.
MEASURE = """<script>
const boxes = [];
document.querySelectorAll("svg").forEach((svg, chart) => {
  svg.querySelectorAll("text").forEach(t => {
    const r = t.getBoundingClientRect();
    boxes.push({chart, text: t.textContent, left: r.left, top: r.top, right: r.right,
                bottom: r.bottom});
  });
});
const out = document.createElement("pre");
out.id = "boxes";
out.textContent = JSON.stringify(boxes);
document.body.appendChild(out);
</script>"""


def with_total(data, total):
    """A data file whose summary's total is `total` (the records as they are)."""
    shown = usv(total).quantize(D("0.1"), rounding=decimal.ROUND_HALF_UP)
    return re.sub(rb"  ukupna doza: .*? impulsa",
                  b"  ukupna doza: %9s uSv %11d impulsa" % (str(shown).encode(), total), data)


def with_factor(data, c, total):
    """A data file of factor C `c`: the readjust sensitivity that gives it, and
    the summary's dose of `total` impulses at it."""
    shown = (D(total * c) / 26214).quantize(D("0.1"), rounding=decimal.ROUND_HALF_UP)
    data = re.sub(rb"  ukupna doza: .*? impulsa",
                  b"  ukupna doza: %9s uSv %11d impulsa" % (str(shown).encode(), total), data)
    return data.replace(b"Osjetljivost: 26214   4   1   26214",
                        b"Osjetljivost: 26214   4   1   %5d" % round(2621440 / c))


def overlaps(boxes):
    # (the check itself: two boxes that share a corner region are found)
    assert overlaps_of([{"chart": 0, "text": "a", "left": 0, "top": 0, "right": 10, "bottom": 10},
                        {"chart": 0, "text": "b", "left": 5, "top": 5, "right": 15,
                         "bottom": 15}]) == [("a", "b")]
    return overlaps_of(boxes)


def overlaps_of(boxes):
    """The pairs of labels of one chart whose boxes intersect."""
    found = []
    for i, a in enumerate(boxes):
        for b in boxes[i + 1:]:
            if a["chart"] != b["chart"] or not a["text"].strip() or not b["text"].strip():
                continue
            if a["left"] < b["right"] - 0.5 and b["left"] < a["right"] - 0.5 and \
                    a["top"] < b["bottom"] - 0.5 and b["top"] < a["bottom"] - 0.5:
                found.append((a["text"], b["text"]))
    return found


@unittest.skipUnless(browser.available(), "chromium is not installed")
class ReportTruth(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-truth-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.env = dict(os.environ, TZ="UTC")
        self.archive = os.path.join(self.tmp, "doze.sqlite")

    def export(self, *args):
        proc = subprocess.run([EXPORT_BIN, *args], capture_output=True, text=True, timeout=120,
                              env=self.env)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return proc

    def add(self, name, data):
        path = os.path.join(self.tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def summary(self, year):
        return list(csv.DictReader(io.StringIO(self.export(
            "--archive", self.archive, "--year-summary", str(year), "--csv").stdout,
            newline="")))

    def report(self, year, now):
        page = os.path.join(self.tmp, "doze-%d.html" % year)
        self.export("--archive", self.archive, "--report", str(year), "--now", now, "-o", page)
        with browser.Browser() as b:
            return page, b.dump_dom(page)

    def label_boxes(self, page, width=1280):
        with open(page, encoding="utf-8") as f:
            text = f.read()
        measured = os.path.join(self.tmp, "measured.html")
        with open(measured, "w", encoding="utf-8") as f:
            f.write(text.replace("</body>", MEASURE + "</body>"))
        with browser.Browser() as b:
            dom = b._run(measured, "--window-size=%d,900" % width, "--dump-dom").decode("utf-8")
        found = re.search(r'<pre id="boxes">(.*?)</pre>', dom, re.S)
        self.assertIsNotNone(found)
        # The labels shown (a phone's page hides the bars' figures, which the
        # month table repeats), each with a box of its own.
        boxes = [b for b in json.loads(html.unescape(found.group(1)))
                 if b["right"] > b["left"] and b["bottom"] > b["top"]]
        self.assertGreater(len(boxes), 30)
        return boxes

    def test_a_full_memory_is_spread_over_the_months_up_to_the_read_out(self):
        start = datetime.datetime(2026, 1, 1, 0, 0, 0)
        totals = [100 * i for i in range(1, FULL + 1)]
        read_out = datetime.datetime(2026, 9, 15, 12, 0, 0)
        tail = 2_000_000  # impulses after the last record, with no time of their own
        data = with_total(kex(1234, "Šimić Ana", start, totals, read_out), totals[-1] + tail)
        imported = subprocess.run([EXPORT_BIN, "--archive", self.archive,
                                   self.add("full.KEX", data)],
                                  capture_output=True, text=True, env=self.env)
        self.assertEqual(imported.returncode, 0, imported.stderr)
        self.assertIn("event memory full with 4064 records", imported.stderr)

        # What the test expects: the records' dose where they lie, and the
        # tail over the months from the last record to the read-out in
        # proportion to time.
        last = start + datetime.timedelta(hours=FULL)
        months = [D(0)] * 12
        previous = 0
        for i, t in enumerate(totals):
            when = start + datetime.timedelta(hours=i + 1)
            months[when.month - 1] += usv(t) - usv(previous)
            previous = t
        span = (read_out - last).total_seconds()
        estimated = set()
        for m in range(last.month, read_out.month + 1):
            lo = max(last, datetime.datetime(2026, m, 1))
            hi = min(read_out, datetime.datetime(2026, m + 1, 1) if m < 12 else read_out)
            months[m - 1] += usv(tail) * D((hi - lo).total_seconds()) / D(span)
            estimated.add(m)
        row = self.summary(2026)[0]
        for m in range(12):
            with self.subTest(month=m + 1):
                self.assertAlmostEqual(float(row["m%02d_usv" % (m + 1)]), float(months[m]),
                                       delta=0.01)
                self.assertEqual(row["m%02d_estimated" % (m + 1)] == "1", m + 1 in estimated)
        self.assertAlmostEqual(float(row["year_usv"]), float(sum(months)), delta=0.0001)
        self.assertEqual(row["year_estimated"], "1")
        july = list(csv.DictReader(io.StringIO(self.export(
            "--archive", self.archive, "--period", "2026-07-01..2026-07-31", "--csv").stdout,
            newline="")))[0]
        self.assertEqual(july["estimated"], "true")
        self.assertAlmostEqual(float(july["dose_usv"]), float(months[6]), delta=0.01)
        january = self.export("--archive", self.archive, "--period", "2026-01-01..2026-01-31")
        self.assertNotIn("estimated", january.stdout)

        page, dom = self.report(2026, "2026-09-20T10:00")
        cells = re.findall(r'<table class="months">.*?<tbody><tr>(.*?)</tr>', dom, re.S)[0]
        marked = [i + 1 for i, c in enumerate(re.findall(r"<td[^>]*>.*?</td>", cells))
                  if 'class="n procjena"' in c and "procjena</span>" in c]
        self.assertEqual(marked, sorted(estimated))
        self.assertEqual(dom.count('<p class="note estimate">procjena: '), 2)  # chart, table
        self.assertIn('fill="#a070d0"', dom)  # the estimated months' own colour
        self.assertIn("procjena (puna memorija)", dom)  # explained in the legend
        for width in (1280, 390):  # a desk's screen and a phone's
            self.assertEqual(overlaps(self.label_boxes(page, width)), [], width)

    def test_the_read_outs_add_up_to_the_year_over_its_turn(self):
        d = datetime.datetime
        # Ana: read out in November, then in January of the next year; Ivan's
        # counter saturates, his December read-out closes in the next year too.
        a = [5000 * i for i in range(1, 3001)]
        a_start = d(2025, 10, 1, 0, 0, 0)
        b = [min(9000 * i, SATURATED) for i in range(1, 2201)]
        b_start = d(2025, 11, 1, 0, 0, 0)
        files = [self.add("a1.KEX", kex(101, "Čačić Ana", a_start, a[:1000], d(2025, 11, 12))),
                 self.add("a2.KEX", kex(101, "Čačić Ana", a_start, a, d(2026, 2, 5))),
                 self.add("b1.KEX", kex(202, "Kovač Ivan", b_start, b[:500], d(2025, 11, 25))),
                 self.add("b2.KEX", kex(202, "Kovač Ivan", b_start, b, d(2026, 2, 1)))]
        self.export("--archive", self.archive, *files)
        for year in (2025, 2026):
            rows = {r["wearer"]: r for r in self.summary(year)}
            page, dom = self.report(year, "%d-12-31T12:00" % year)
            pages = re.findall(r'<section class="wearer".*?</section>', dom, re.S)
            self.assertEqual(len(pages), 2)
            for section in pages:
                name = re.search(r"<h2>Korisnik: (?:<bdi>)?(.*?)(?:</bdi>)?</h2>", section).group(1)
                with self.subTest(year=year, wearer=name):
                    headline = re.search(r"ukupna doza u \d+\.: <b>(.*?) mSv</b>", section).group(1)
                    table = re.search(r'<table class="readouts">.*?</table>', section, re.S).group(0)
                    since = re.findall(r"<tr[^>]*><td>.*?</td><td>\d+</td><td[^>]*>(.*?)</td>"
                                       r"<td[^>]*>(.*?)</td></tr>", table)
                    self.assertTrue(since)
                    # The year so far of the last row is the headline, and the
                    # rows add up to it (each figure rounded to 0.01 mSv).
                    self.assertEqual(since[-1][1], headline)
                    number = lambda t: D(t.replace("≥ ", ""))
                    self.assertLessEqual(abs(sum(number(s) for s, _ in since) - number(headline)),
                                         D("0.005") * len(since))
                    self.assertAlmostEqual(float(rows[name]["year_usv"]) / 1000,
                                           float(number(headline)), delta=0.005)
            if year == 2025:
                # Both read-outs of the next year are in 2025's tables with their share.
                self.assertEqual(dom.count('<tr class="after-year">'), 2)
                self.assertIn(" (dio do kraja 2025.)", dom)
        # Ivan's saturated counter: a lower bound, drawn with its own mark and legend.
        self.assertIn('fill="#7a2a00"', dom)
        self.assertIn("≥ donja granica (zasićen brojač)", dom)
        for width in (1280, 390):
            self.assertEqual(overlaps(self.label_boxes(page, width)), [], width)

    def test_a_readjust_within_a_period_is_said_at_the_import_the_period_and_the_report(self):
        start = datetime.datetime(2026, 1, 1, 0, 0, 0)
        totals = [1000 * i for i in range(1, 2001)]
        first = with_factor(kex(404, "Ćosić Ana", start, totals[:1000],
                                datetime.datetime(2026, 2, 12)), 100, totals[999])
        second = with_factor(kex(404, "Ćosić Ana", start, totals,
                                 datetime.datetime(2026, 3, 25)), 125, totals[-1])
        self.export("--archive", self.archive, self.add("a1.KEX", first))
        imported = self.export("--archive", self.archive, self.add("a2.KEX", second))
        self.assertIn("factor C changed within the measuring period: C = 125 at this read-out, "
                      "C = 100 at the read-out of 2026-02-12", imported.stderr)
        register = (D(1000 * 1000 * 100) + D(1000 * 1000 * 125)) / 26214
        instrument = D(2000 * 1000 * 125) / 26214
        period = self.export("--archive", self.archive, "--period", "2026-01-01..2026-12-31")
        line = [l for l in period.stdout.splitlines() if l.strip().startswith("404")][0]
        self.assertIn(str(register.quantize(D("0.0001"))), line)
        self.assertTrue(line.endswith("  instrument " + str(instrument.quantize(D("0.0001")))),
                        line)
        rows = list(csv.DictReader(io.StringIO(self.export(
            "--archive", self.archive, "--period", "2026-01-01..2026-12-31", "--csv").stdout,
            newline="")))
        self.assertEqual(D(rows[0]["instrument_usv"]), instrument.quantize(D("0.0001")))
        _, dom = self.report(2026, "2026-03-30T10:00")
        table = re.search(r'<table class="readouts">.*?</table>', dom, re.S).group(0)
        self.assertEqual(re.findall(r'<span class="mark recalibrated">(.*?)</span>', table),
                         ["faktor C 100 → 125"])
        self.assertIn('<p class="note recalibrated">', dom)

    def test_an_unread_dosimeter_is_named_on_its_wearers_page(self):
        d = datetime.datetime
        a = [1000 * i for i in range(1, 101)]
        self.export("--archive", self.archive, self.add(
            "a.KEX", kex(303, "Žužić Ivo", d(2026, 3, 1), a, d(2026, 3, 10, 12, 0, 0))))
        _, dom = self.report(2026, "2026-06-30T10:00")
        section = re.search(r'<section class="wearer".*?</section>', dom, re.S).group(0)
        self.assertIn('<p class="flags unread">Dozimetar broj 303 nije očitan od 10.03.2026 '
                      '(112 dana)</p>', section)
        _, fresh = self.report(2026, "2026-03-20T10:00")
        self.assertNotIn('class="flags unread"', fresh)


if __name__ == "__main__":
    unittest.main()
