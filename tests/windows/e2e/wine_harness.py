"""End-to-end harness for dozimetar.exe under Wine: the Windows program in a
pseudo-terminal, its screen read through the pyte terminal emulator (Wine's
console redraws with cursor moves), against the Linux dozimetar-sim, whose
pseudo-terminal is mapped as a COM port of the private Wine prefix.

    with WineRig(sim_args=[...]) as rig:
        rig.dz.expect("SPACE: connect")
        rig.dz.send(" ")

Before the program first starts, scripts/wine-prefix has made the prefix
(every COM and LPT port leads nowhere) and checked it; then the ports the
program may open are checked once more here: COM1 leads to the simulator's
pseudo-terminal and COM2 to nothing.  A port that would reach a device of
this machine fails the test before Wine runs the program.

The environment names what is tested: DOZIMETAR_WINDOWS_EXE (dozimetar.exe),
DOZIMETAR_WINE_PREFIX (the prefix folder), DOZIMETAR_SCRIPTS (scripts/) and,
as for the Linux tests, DOZIMETAR_BIN and DOZIMETAR_SIM_BIN.
"""
import os
import platform
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import pexpect
import pyte

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
import sim_control  # noqa: E402  (tests/e2e)

EXE = os.environ.get("DOZIMETAR_WINDOWS_EXE", "")
PREFIX = os.environ.get("DOZIMETAR_WINE_PREFIX", "")
SCRIPTS = os.environ.get("DOZIMETAR_SCRIPTS", "")
ESC = "\x1b"
# Wine started as scripts/wine-run starts it: without address space
# randomisation, which now and then puts a library of the new process where
# Wine maps its fixed regions (Wine then ends with status 1 at once, "failed
# to map the shared user data").
WINE = ["setarch", platform.machine(), "-R", "wine"]
ROWS, COLUMNS = 40, 120


def skip_without_windows_build():
    """Skips the calling test class when dozimetar.exe was not built."""
    if not EXE or not os.path.isfile(EXE):
        raise unittest.SkipTest("the Windows build was not made (%s missing): run "
                                "scripts/build-windows first" % (EXE or "dozimetar.exe"))


LINUX_EXPORT = os.environ.get("DOZIMETAR_EXPORT_BIN", "")
EXPORT_EXE = os.environ.get("DOZIMETAR_WINDOWS_EXPORT_EXE") or os.path.join(
    os.path.dirname(EXE), "export", "dozimetar-export.exe")


def skip_without_export_build():
    """Skips the calling test class when dozimetar-export.exe was not built."""
    skip_without_windows_build()
    if not os.path.isfile(EXPORT_EXE):
        raise unittest.SkipTest("the Windows build was not made (%s missing)" % EXPORT_EXE)


def run_export(system, cwd, *args, zone=None):
    """(exit code, standard output, standard error) of the Linux ("linux") or
    the Windows exporter run in `cwd`, as bytes, the messages with LF."""
    if system == "linux":
        command, env = [LINUX_EXPORT, *args], dict(os.environ)
    else:
        command, env = [*WINE, EXPORT_EXE, *args], wine_environment()
    if zone:
        env["TZ"] = zone
    proc = subprocess.run(command, cwd=cwd, env=env, capture_output=True, timeout=180)
    return proc.returncode, proc.stdout, proc.stderr.replace(b"\r\n", b"\n")


def wine_environment():
    """What scripts/wine-run sets, for a program started here directly."""
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env.update(WINEPREFIX=PREFIX, WINEDEBUG="-all", LANG="C.UTF-8",
               WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv=;"
               "winemenubuilder.exe=d")
    return env


def stop_server(prefix):
    """Ends the Wine server of `prefix` (and the programs it still holds), so
    that a test's own prefix leaves nothing running however the test ends."""
    subprocess.run(["wineserver", "-k"], env=dict(wine_environment(), WINEPREFIX=prefix),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)


def port_link(name):
    return os.path.join(PREFIX, "dosdevices", name.lower())


class PortMappingError(AssertionError):
    pass


def check_ports(expected):
    """Fails loudly unless every port in `expected` (name -> pseudo-terminal
    path, or None for nothing) is mapped so, and scripts/wine-prefix finds no
    port of the prefix that leads to a device of this machine."""
    for name, device in expected.items():
        link = port_link(name)
        if device is None:
            if os.path.lexists(link):
                raise PortMappingError("%s should lead nowhere but is %s -> %s"
                                       % (name, link, os.path.realpath(link)))
            continue
        target = os.path.realpath(link)
        if target != os.path.realpath(device) or not re.fullmatch(r"/dev/pts/\d+", target):
            raise PortMappingError("%s leads to %s, not to the simulator's %s"
                                   % (name, target, device))
    check = subprocess.run([os.path.join(SCRIPTS, "wine-prefix"), "--check", PREFIX],
                           capture_output=True, text=True)
    if check.returncode != 0:
        raise PortMappingError("the Wine prefix reaches a device of this machine: " +
                               check.stderr.strip())


def prepare_prefix():
    """Makes the prefix if needed and starts its server (output to its log)."""
    subprocess.run([os.path.join(SCRIPTS, "wine-prefix"), PREFIX], check=True)


class Screen:
    """The program's terminal as a person sees it, with its scrolled-off lines."""

    def __init__(self):
        self.screen = pyte.HistoryScreen(COLUMNS, ROWS, history=100000)
        self.stream = pyte.ByteStream(self.screen)

    def feed(self, data):
        self.stream.feed(data)

    def lines(self):
        def text(line):
            return "".join(line[x].data for x in range(COLUMNS)).rstrip()
        return [text(line) for line in self.screen.history.top] + \
               [line.rstrip() for line in self.screen.display]

    def text(self):
        return "\n".join(self.lines())


class WineDozimetar:
    """dozimetar.exe under Wine in a pseudo-terminal, read through pyte."""

    def __init__(self, cwd, env=None, timeout=20, args=()):
        self.cwd = cwd
        full_env = wine_environment()
        full_env.update(DOZIMETAR_GRAPHICS="png", DOZIMETAR_SOUND="off",
                        DOZIMETAR_RX_TIMEOUT_MS="50", NO_COLOR="1")
        full_env.update(env or {})
        self.timeout = timeout
        self.screen = Screen()
        self.raw = b""
        self.consumed = {}
        self.child = pexpect.spawn(WINE[0], [*WINE[1:], EXE, *args], cwd=cwd, env=full_env,
                                   timeout=timeout,
                                   dimensions=(ROWS, COLUMNS))
        self.child.delaybeforesend = 0.05

    def _pump(self, wait):
        try:
            data = self.child.read_nonblocking(65536, timeout=wait)
        except pexpect.TIMEOUT:
            return True
        except pexpect.EOF:
            return False
        self.raw += data
        self.screen.feed(data)
        return True

    def expect(self, text, timeout=None):
        """Waits until `text` is on the screen once more than it was at the
        last expect of the same text; returns the screen's text."""
        deadline = time.monotonic() + (timeout or self.timeout)
        seen = self.consumed.get(text, 0)
        while True:
            screen = self.screen.text()
            count = screen.count(text)
            if count > seen:
                self.consumed[text] = count
                return screen
            if time.monotonic() > deadline:
                raise AssertionError("%r did not appear; the screen:\n%s" % (text, screen))
            if not self._pump(0.1) and self.screen.text().count(text) <= seen:
                raise AssertionError("%r did not appear before the program ended; the "
                                     "screen:\n%s" % (text, self.screen.text()))

    def send(self, keys):
        self.child.send(keys)

    def wait_exit(self, timeout=15):
        deadline = time.monotonic() + timeout
        while self._pump(0.2):
            if time.monotonic() > deadline:
                raise AssertionError("the program did not end; the screen:\n" + self.screen.text())
        self.child.close()
        return self.child.exitstatus if self.child.signalstatus is None else -self.child.signalstatus

    def path(self, name):
        return os.path.join(self.cwd, name)

    def close(self):
        if self.child.isalive():
            self.child.terminate(force=True)


class WineRig:
    """dozimetar-sim on a pseudo-terminal mapped as COM1 of the Wine prefix,
    COM2 leading nowhere, and dozimetar.exe started in a folder of its own."""

    def __init__(self, sim_args=(), state=None, env=None, com="COM1", dz_args=()):
        self.tmp = tempfile.mkdtemp(prefix="dz-wine-")
        self.work = os.path.join(self.tmp, "work")
        os.mkdir(self.work)
        prepare_prefix()
        args = list(sim_args) + (["--state", state] if state else [])
        self.sim = sim_control.start_sim(*args, tmpdir=self.tmp, state=state is None)
        self.com = com
        self.other = "COM2" if com == "COM1" else None
        for name in filter(None, (com, self.other)):
            if os.path.lexists(port_link(name)):
                os.unlink(port_link(name))
        os.symlink(self.sim.device, port_link(com))
        ports = {com: self.sim.device}
        if self.other:
            ports[self.other] = None
        check_ports(ports)
        full_env = dict(env or {})
        if com != "COM1":
            full_env.update(DOZIMETAR_COM1=com)
        self.dz = WineDozimetar(self.work, env=full_env, args=dz_args)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.dz.close()
        if os.path.islink(port_link(self.com)):
            os.unlink(port_link(self.com))
        self.sim.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)
