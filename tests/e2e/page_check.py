"""Checks of the exporter's HTML page without a browser: a checker of its own
over Python's html.parser (every element closed in order, no id twice, no
script, nothing fetched from elsewhere), Debian's tidy where it is
installed, and the page's sections taken apart for the browser tests."""
import html.parser
import re
import shutil
import subprocess

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source",
        "track", "wbr"}
# Elements whose end tag HTML lets a page leave out; the report writes them all.
SVG = {"svg", "line", "polyline", "rect", "circle", "text", "title"}


class _Checker(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open, self.ids, self.problems = [], set(), []

    def handle_starttag(self, tag, attrs):
        self._attrs(tag, attrs)
        if tag not in VOID:
            self.open.append((tag, self.getpos()))

    def handle_startendtag(self, tag, attrs):
        self._attrs(tag, attrs)
        if tag not in SVG and tag not in VOID:
            self.problems.append("%s closed with /> at line %d" % (tag, self.getpos()[0]))

    def handle_endtag(self, tag):
        if tag in VOID:
            self.problems.append("end tag of void %s at line %d" % (tag, self.getpos()[0]))
            return
        if not self.open or self.open[-1][0] != tag:
            self.problems.append("</%s> at line %d closes %s" % (
                tag, self.getpos()[0], self.open[-1] if self.open else "nothing"))
            return
        self.open.pop()

    def _attrs(self, tag, attrs):
        if tag == "script":
            self.problems.append("a script at line %d" % self.getpos()[0])
        for name, value in attrs:
            if name == "id":
                if value in self.ids:
                    self.problems.append("id %s twice" % value)
                self.ids.add(value)
            if name.startswith("on"):
                self.problems.append("event handler %s at line %d" % (name, self.getpos()[0]))
            if name in ("src", "href", "xlink:href") and value and not value.startswith("#"):
                self.problems.append("%s=%s fetches from elsewhere" % (name, value))


def problems(page):
    """What is wrong with the page; empty when nothing is."""
    c = _Checker()
    c.feed(page)
    c.close()
    found = list(c.problems)
    found += ["<%s> from line %d never closed" % (tag, pos[0]) for tag, pos in c.open]
    if not page.startswith("<!DOCTYPE html>"):
        found.append("no HTML5 doctype")
    if re.search(r"url\(|@import", page):
        found.append("the style sheet fetches from elsewhere")
    return found


def tidy_problems(path):
    """tidy's warnings and errors, or None without tidy."""
    if not shutil.which("tidy"):
        return None
    proc = subprocess.run(["tidy", "-q", "-e", path], capture_output=True, text=True, timeout=60)
    return proc.stderr.strip() if proc.returncode != 0 else ""


def one_wearer_page(page, index):
    """The page cut down to its head, wearer `index`'s section (0-based) and
    the footer, as that wearer's printed page shows it."""
    head = page[:page.index("<body>") + len("<body>")]
    sections = re.findall(r'<section class="wearer".*?</section>\n', page, re.S)
    footer = page[page.index("<footer>"):]
    return head + "\n" + sections[index] + footer
