"""A real browser for the tests: Debian's chromium, headless, on file:// pages
only, with a profile of its own in a temporary folder, and nothing left
running however a test ends.

    with Browser() as b:
        png = b.screenshot(path, 1280, 900)       # PNG bytes of the viewport
        dom = b.dump_dom(path)                    # the page's DOM as HTML text
        pdf = b.print_to_pdf(path, out_pdf)       # A4 pages as the page prints

    pixels = decode_png(png)    # Picture(width, height, rows of (r, g, b))

The browser is given no network: every fetch but file:// is refused with a
proxy that does not exist, and background services are off.
"""

import collections
import os
import shutil
import signal
import subprocess
import tempfile
import zlib

CHROMIUM = shutil.which("chromium") or "/usr/bin/chromium"

Picture = collections.namedtuple("Picture", "width height rows")


def available():
    return os.access(CHROMIUM, os.X_OK)


class Browser:
    def __init__(self, timeout=90):
        self.timeout = timeout
        self.profile = None

    def __enter__(self):
        self.profile = tempfile.mkdtemp(prefix="dz-chromium-")
        return self

    def __exit__(self, *exc):
        shutil.rmtree(self.profile, ignore_errors=True)
        return False

    def _run(self, page, *args):
        if not os.path.isabs(page):
            page = os.path.abspath(page)
        command = [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu",
                   "--user-data-dir=" + self.profile, "--no-first-run",
                   "--no-default-browser-check", "--disable-extensions",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--disable-default-apps", "--metrics-recording-only",
                   "--disable-crash-reporter", "--disable-breakpad",
                   "--proxy-server=127.0.0.1:9", "--proxy-bypass-list=<-loopback>",
                   "--hide-scrollbars", "--run-all-compositor-stages-before-draw",
                   "--virtual-time-budget=3000", *args, "file://" + page]
        # A session of its own, so the whole group (renderers, GPU and zygote
        # processes) is ended with it, also when the test fails or times out.
        # HOME and the XDG folders point into the profile too: the crash
        # handler and the font cache would otherwise write to the user's own.
        env = dict(os.environ, HOME=self.profile, XDG_CONFIG_HOME=self.profile + "/config",
                   XDG_CACHE_HOME=self.profile + "/cache")
        proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True, cwd=self.profile, env=env)
        try:
            out, err = proc.communicate(timeout=self.timeout)
        finally:
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            proc.wait()
        if proc.returncode != 0:
            raise AssertionError("chromium %s: exit %d\n%s" % (" ".join(args), proc.returncode,
                                                               err.decode(errors="replace")))
        return out

    def screenshot(self, page, width, height):
        target = os.path.join(self.profile, "shot.png")
        self._run(page, "--window-size=%d,%d" % (width, height), "--screenshot=" + target)
        with open(target, "rb") as f:
            return f.read()

    def dump_dom(self, page):
        return self._run(page, "--dump-dom").decode("utf-8")

    def print_to_pdf(self, page, target):
        self._run(page, "--no-pdf-header-footer", "--print-to-pdf=" + os.path.abspath(target))
        return target


def decode_png(data):
    """An 8-bit RGB or RGBA PNG (as chromium writes them), not interlaced."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG"
    at, idat, width = 8, b"", 0
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            depth, colour, interlace = body[8], body[9], body[12]
            assert depth == 8 and colour in (2, 6) and interlace == 0, "PNG kind %d/%d" % (depth,
                                                                                        colour)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                line[i] = (line[i] + pred) & 0xFF
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, channels)])
        previous = line
    return Picture(width, height, rows)


def inked(picture, left, top, right, bottom):
    """The share of pixels in the box (fractions of the picture) that are not
    the page's white."""
    x0, x1 = int(left * picture.width), int(right * picture.width)
    y0, y1 = int(top * picture.height), int(bottom * picture.height)
    total = marked = 0
    for y in range(y0, y1):
        row = picture.rows[y]
        for x in range(x0, x1, 2):
            total += 1
            r, g, b = row[x]
            marked += 1 if r + g + b < 720 else 0
    return marked / max(total, 1)
