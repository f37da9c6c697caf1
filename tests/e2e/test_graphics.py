"""Graphics screens end to end: the dose diagram and the palette test saved as
PNG files, the key that closes them, the program without a graphics driver,
and a real window on a virtual X display (Xvfb) that takes a key and closes."""
import ctypes
import os
import re
import shutil
import struct
import subprocess
import time
import unittest
import zlib

import pexpect

from harness import CTRL_K, ESC, PROMPT, Dozimetar, Rig

READOUT_PROMPT = "T-Podesi vrijeme  Q-Quit=>"
SERVICE_PROMPT = "C-Connect,Q-Quit,ESC-Escape=>"
SAVING = re.compile(r"  SAVING: (\w+\.PNG)\r\n")
PALETTE = [(0, 0, 0), (0, 0, 0xAA), (0, 0xAA, 0), (0, 0xAA, 0xAA), (0xAA, 0, 0), (0xAA, 0, 0xAA),
           (0xAA, 0x55, 0), (0xAA, 0xAA, 0xAA), (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF),
           (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF), (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF),
           (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]


def read_palette_png(path):
    """(width, height, rows of palette indices) of a palette PNG of 1 to 8 bits."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG signature"
    pos, idat, palette = 8, b"", None
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    assert colour_type == 3 and palette, "not a palette picture"
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 1] if i else 0
            b = previous[i]
            c = previous[i - 1] if i else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        per_byte = 8 // depth
        mask = (1 << depth) - 1
        rows.append([PALETTE.index(palette[(line[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & mask])
                     for x in range(width)])
    return width, height, rows


def window_env(display):
    """The environment of a program that shows its screens in a window."""
    env = {"DOZIMETAR_GRAPHICS": "window", "DISPLAY": display}
    # The X11, input-method and D-Bus libraries that SDL loads keep a few
    # blocks to the end of the process (some in libraries SDL has unloaded
    # again, so no suppression can name them).  A sanitizer build reports them
    # as leaks and ends with code 1; our own code's leaks are checked by the
    # unit tests and by the PNG runs.
    env["ASAN_OPTIONS"] = os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
    return env


class PngScreens(unittest.TestCase):
    def expect_saved(self, dz):
        dz.expect(SAVING)
        name = dz.child.match.group(1)
        dz.expect_exact("Press any key\r\n")
        return name

    def connect_and_download(self, dz):
        dz.main_screen()
        dz.send(" ")
        dz.expect_exact(READOUT_PROMPT)
        dz.send("L")
        dz.expect_exact("  transfer ok")
        dz.expect_exact(READOUT_PROMPT)

    def check_strip(self, rows, drawn_over=False):
        """The 16 colour bands across the top-left corner.  The diagram draws
        its labels, marker lines and tall steps over them afterwards."""
        bands = [x // 16 for x in range(256)]
        if not drawn_over:
            for y in range(16):
                self.assertEqual(rows[y][:256], bands)
            return
        same = sum(rows[y][x] == bands[x] for y in range(9, 16) for x in range(256))
        self.assertGreater(same, 0.9 * 7 * 256)

    def test_diagram_after_download_then_upper_case_q_leaves_the_menu(self):
        with Rig(sim_args=["--records", "300", "--record-interval", "0"]) as rig:
            dz = rig.dz
            self.connect_and_download(dz)
            dz.send("D")
            name = self.expect_saved(dz)
            width, height, rows = read_palette_png(dz.path(name))
            self.assertEqual((width, height), (640, 480))
            self.check_strip(rows, drawn_over=True)
            yellow = sum(row.count(14) for row in rows[16:])
            self.assertGreater(yellow, 100, "the totals of 300 records")
            if os.environ.get("DOZIMETAR_KEEP_PNG"):
                shutil.copy(dz.path(name), os.environ["DOZIMETAR_KEEP_PNG"])
            # A lower-case q closes the diagram but not the menu.
            dz.send("q")
            dz.expect_exact(READOUT_PROMPT)
            os.remove(dz.path(name))
            dz.send("d")
            self.assertEqual(self.expect_saved(dz), name)
            self.assertTrue(os.path.exists(dz.path(name)))
            # An upper-case Q closes it and the menu, as Q at the prompt does.
            dz.send("Q")
            dz.main_screen()
            self.assertEqual(dz.quit(), 0)

    def test_diagram_in_the_resolution_of_the_command_line(self):
        with Rig(sim_args=["--records", "120", "--record-interval", "0"], dz_args=["/1280"]) as rig:
            dz = rig.dz
            dz.main_screen()
            dz.send(" ")
            dz.expect_exact(READOUT_PROMPT)
            dz.send("L")
            dz.expect_exact(READOUT_PROMPT)
            dz.send("D")
            name = self.expect_saved(dz)
            width, height, rows = read_palette_png(dz.path(name))
            self.assertEqual((width, height), (1280, 1024))
            # Record 100's marker: its number on row 740 and the dotted line.
            self.assertTrue(any(15 in row for row in rows[740:748]))
            dz.send(" ")
            dz.expect_exact(READOUT_PROMPT)
            dz.send("Q")
            dz.main_screen()

    def test_palette_test_and_esc_leave_the_service_menu(self):
        dz = Dozimetar()
        try:
            dz.main_screen()
            dz.send(CTRL_K + "W")
            dz.expect_exact(SERVICE_PROMPT)
            dz.send("J")
            name = self.expect_saved(dz)
            _, _, rows = read_palette_png(dz.path(name))
            self.check_strip(rows)
            dz.send(ESC)
            dz.main_screen()
            self.assertEqual(dz.quit(), 0)
        finally:
            dz.close()

    def test_window_without_a_reachable_display_saves_pictures_instead(self):
        dz = Dozimetar(env=window_env(":987"))
        try:
            dz.expect_exact("DOZIMETAR_GRAPHICS=window: no display (")
            dz.expect_exact("); graphics screens are saved as PNG files\r\n")
            dz.main_screen()
            dz.send(CTRL_K + "W")
            dz.expect_exact(SERVICE_PROMPT)
            dz.send("J")
            name = self.expect_saved(dz)
            self.assertTrue(os.path.exists(dz.path(name)))
            dz.send(ESC)
            dz.main_screen()
            self.assertEqual(dz.quit(), 0)
        finally:
            dz.close()

    # Arrow and function keys as the terminal sends them, with the command
    # their scan code would spell if it were taken as a key of its own.
    UP, DOWN, RIGHT, DELETE = "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[3~"

    def test_an_extended_key_closes_the_diagram_whole(self):
        with Rig(sim_args=["--records", "50", "--record-interval", "0"]) as rig:
            dz = rig.dz
            self.connect_and_download(dz)
            for key in (self.UP, self.DOWN, self.RIGHT, self.DELETE):
                dz.send("D")
                self.expect_saved(dz)
                dz.send(key)  # Up's scan code is H: it saved the data file
                dz.expect_exact(READOUT_PROMPT)
            dz.send("Q")
            dz.main_screen()
            text = dz.before()
            self.assertNotIn("Odaberi", text)
            self.assertEqual([n for n in os.listdir(dz.cwd) if n.endswith(".KEX")], [])
            self.assertEqual(dz.quit(), 0)

    def test_an_extended_key_closes_the_palette_test_whole(self):
        dz = Dozimetar()
        try:
            dz.main_screen()
            dz.send(CTRL_K + "W")
            dz.expect_exact(SERVICE_PROMPT)
            # Down's scan code is P (alarm level), Right's M (RAM dump), Delete's S (RAM write).
            for key in (self.DOWN, self.RIGHT, self.DELETE):
                dz.send("J")
                self.expect_saved(dz)
                dz.send(key)
                dz.expect_exact(SERVICE_PROMPT)
                dz.send("K")  # the next key is the operator's own (no command)
                dz.expect_exact("K\r\n")
                self.assertNotIn("Odaberi alarm prag", dz.before())
                self.assertNotIn("ramadr:", dz.before())
                dz.expect_exact(SERVICE_PROMPT)
            dz.send(ESC)
            dz.main_screen()
            self.assertEqual(dz.quit(), 0)
        finally:
            dz.close()

    def test_without_a_driver_the_first_graphics_screen_ends_with_code_1(self):
        dz = Dozimetar(env={"DOZIMETAR_GRAPHICS": "none"})
        try:
            dz.expect_exact("no driver\r\n")
            dz.main_screen()
            dz.send(CTRL_K + "W")
            dz.expect_exact(SERVICE_PROMPT)
            dz.send("J")
            dz.expect_exact("Graph Driver:-3 Graph Mode:3 not supported\r\n")
            self.assertEqual(dz.wait_exit(), 1)
            self.assertEqual([n for n in os.listdir(dz.cwd) if n.endswith(".PNG")], [])
        finally:
            dz.close()


class XDisplay:
    """A client of an X display through libX11 and the XTEST extension, to
    find the program's window, type into it and close it as a user would."""

    _ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)

    class _ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                    ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                    ("l", ctypes.c_long * 5)]

    class _Event(ctypes.Union):
        pass

    _Event._fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]

    def __init__(self, name):
        x = self.x = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        p, ul, i, ui = ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint
        x.XOpenDisplay.restype = p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ul
        x.XDefaultRootWindow.argtypes = [p]
        x.XQueryTree.argtypes = [p, ul, ctypes.POINTER(ul), ctypes.POINTER(ul),
                                 ctypes.POINTER(ctypes.POINTER(ul)), ctypes.POINTER(ui)]
        x.XFetchName.argtypes = [p, ul, ctypes.POINTER(ctypes.c_char_p)]
        x.XFree.argtypes = [p]
        x.XStringToKeysym.restype = ul
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [p, ul]
        x.XSetInputFocus.argtypes = [p, ul, i, ul]
        x.XSync.argtypes = [p, i]
        x.XInternAtom.restype = ul
        x.XInternAtom.argtypes = [p, ctypes.c_char_p, i]
        x.XSendEvent.argtypes = [p, ul, i, ctypes.c_long, ctypes.POINTER(XDisplay._Event)]
        x.XGetGeometry.argtypes = [p, ul, ctypes.POINTER(ul)] + [ctypes.POINTER(i)] * 2 + \
            [ctypes.POINTER(ui)] * 4
        x.XCloseDisplay.argtypes = [p]
        x.XGetImage.restype = p
        x.XGetImage.argtypes = [p, ul, i, i, ui, ui, ul, i]
        x.XGetPixel.restype = ul
        x.XGetPixel.argtypes = [p, i, i]
        x.XDestroyImage.argtypes = [p]
        self.xtst.XTestFakeKeyEvent.argtypes = [p, ui, i, ul]
        # A window can go between XQueryTree and the look at its name (the
        # program closes one and opens the next): Xlib's own handler would end
        # the test process on that BadWindow, so errors only count as "no name".
        self._on_error = XDisplay._ErrorHandler(lambda display, event: 0)
        x.XSetErrorHandler(self._on_error)
        self.d = x.XOpenDisplay(name.encode())
        if not self.d:
            raise RuntimeError("cannot open display " + name)

    def close(self):
        self.x.XCloseDisplay(self.d)

    def titled(self, title):
        """Top-level windows with that title."""
        root = self.x.XDefaultRootWindow(self.d)
        r, parent = ctypes.c_ulong(), ctypes.c_ulong()
        kids, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        self.x.XQueryTree(self.d, root, ctypes.byref(r), ctypes.byref(parent), ctypes.byref(kids),
                          ctypes.byref(n))
        found = []
        for k in range(n.value):
            name = ctypes.c_char_p()
            if self.x.XFetchName(self.d, kids[k], ctypes.byref(name)) and name.value == title.encode():
                found.append(kids[k])
        if kids:
            self.x.XFree(kids)
        return found

    def wait_window(self, title, present=True, timeout=10.0):
        end = time.time() + timeout
        while time.time() < end:
            found = self.titled(title)
            if bool(found) == present:
                return found[0] if found else None
            time.sleep(0.05)
        raise AssertionError("window %r %s" % (title, "never appeared" if present else "stayed"))

    def size(self, w):
        root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
        dims = [ctypes.c_uint() for _ in range(4)]
        self.x.XGetGeometry(self.d, w, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y),
                            *[ctypes.byref(v) for v in dims])
        return dims[0].value, dims[1].value

    def pixels(self, w, points):
        """(r, g, b) of the window's pixels at `points`, as the display shows them."""
        width, height = self.size(w)
        image = self.x.XGetImage(self.d, w, 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            raise AssertionError("the window's picture cannot be read")
        try:
            values = [self.x.XGetPixel(image, px, py) for px, py in points]
        finally:
            self.x.XDestroyImage(image)
        return [((v >> 16) & 255, (v >> 8) & 255, v & 255) for v in values]

    def type_key(self, w, keysym, shift=False):
        self.x.XSetInputFocus(self.d, w, 2, 0)  # RevertToParent, CurrentTime
        self.x.XSync(self.d, 0)
        time.sleep(0.2)  # the window takes the focus before the key
        names = (["Shift_L"] if shift else []) + [keysym]
        codes = [self.x.XKeysymToKeycode(self.d, self.x.XStringToKeysym(k.encode())) for k in names]
        for c in codes:
            self.xtst.XTestFakeKeyEvent(self.d, c, 1, 0)
        for c in reversed(codes):
            self.xtst.XTestFakeKeyEvent(self.d, c, 0, 0)
        self.x.XSync(self.d, 0)

    def press_close_button(self, w):
        """What a window manager sends when the window's close button is clicked."""
        ev = XDisplay._Event()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = w
        ev.xclient.message_type = self.x.XInternAtom(self.d, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.l[0] = self.x.XInternAtom(self.d, b"WM_DELETE_WINDOW", 0)
        self.x.XSendEvent(self.d, w, 0, 0, ctypes.byref(ev))
        self.x.XSync(self.d, 0)


class WindowScreens(unittest.TestCase):
    """The window presenter on Xvfb at 1024 x 768."""

    def setUp(self):
        missing = None
        if not shutil.which("Xvfb"):
            missing = "Xvfb is not installed (Debian package xvfb)"
        else:
            try:
                ctypes.CDLL("libXtst.so.6")
            except OSError:
                missing = "libXtst is not installed (Debian package libxtst6)"
        if missing:
            if os.environ.get("CI"):
                self.fail(missing)
            self.skipTest(missing)
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            c = os.read(read_end, 1)
            if not c:
                break
            number += c
        os.close(read_end)
        self.assertTrue(number.strip(), "Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.x = XDisplay(self.display)
        self.dz = None

    def tearDown(self):
        if self.dz:
            self.dz.close()
        self.x.close()
        self.xvfb.terminate()
        self.xvfb.wait(timeout=10)

    def start(self, *args):
        self.dz = Dozimetar(args, env=window_env(self.display))
        self.dz.main_screen()
        self.dz.send(CTRL_K + "W")
        self.dz.expect_exact(SERVICE_PROMPT)
        return self.dz

    def test_window_takes_a_key_and_closes(self):
        dz = self.start()
        dz.send("J")
        w = self.x.wait_window("dozimetar")
        self.assertEqual(self.x.size(w), (640, 480))
        # The colour strip across the top-left corner, one band in the middle
        # of each 16 pixels, and the black beneath it.
        points = [(c * 16 + 8, 8) for c in range(16)] + [(8, 40)]
        end = time.time() + 5
        while self.x.pixels(w, points) != PALETTE + [PALETTE[0]] and time.time() < end:
            time.sleep(0.05)
        self.assertEqual(self.x.pixels(w, points), PALETTE + [PALETTE[0]])
        self.x.type_key(w, "Escape")  # ESC typed in the window leaves the service menu too
        dz.main_screen()
        self.x.wait_window("dozimetar", present=False)
        self.assertEqual([n for n in os.listdir(dz.cwd) if n.endswith(".PNG")], [])
        self.assertEqual(dz.quit(), 0)

    def test_close_button_counts_as_enter_and_large_modes_are_scaled_to_fit(self):
        dz = self.start("/1280")
        dz.send("J")
        w = self.x.wait_window("dozimetar")
        width, height = self.x.size(w)
        self.assertLessEqual(height, 768)
        self.assertAlmostEqual(width / height, 1280 / 1024, places=2)
        self.x.press_close_button(w)
        # Enter is no key of the service menu: its prompt comes again.
        dz.expect_exact(SERVICE_PROMPT)
        self.x.wait_window("dozimetar", present=False)
        dz.send(ESC)
        dz.main_screen()

    def test_upper_case_letter_typed_in_the_window_reaches_the_menu_as_typed(self):
        dz = self.start()
        dz.send("J")
        w = self.x.wait_window("dozimetar")
        self.x.type_key(w, "q", shift=True)  # Q closes the connection, and the menu goes on
        dz.expect_exact(SERVICE_PROMPT)
        dz.send("J")
        w = self.x.wait_window("dozimetar")
        dz.send(ESC)  # a key on the terminal ends the wait too
        dz.main_screen()


if __name__ == "__main__":
    unittest.main()
