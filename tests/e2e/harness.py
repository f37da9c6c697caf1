"""End-to-end harness: the real dozimetar in a pseudo-terminal, typed at as an
operator would, against the real dozimetar-sim on another pseudo-terminal.

    with Rig(sim_args=["--records", "500"]) as rig:
        rig.dz.expect_exact("SPACE: connect")
        rig.dz.send(" ")
        ...
        state = rig.sim.read_state()

`Dozimetar` alone starts the program without an instrument (COM1 then names a
device that does not exist, unless `com1` is given).
"""
import datetime
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import pexpect

BIN = os.environ.get("DOZIMETAR_BIN", "dozimetar")
SIM_BIN = os.environ.get("DOZIMETAR_SIM_BIN", "dozimetar-sim")

ESC = "\x1b"
TAB = "\t"
CTRL_K = "\x0b"
ENTER = "\r"
PROMPT = "SPACE: connect   ESC: quit   TAB: change COM port"
# The title line of the main screen.
TITLE = "Dozimetrijski program TORVA V3        07.08.2011."


# A date and time as the program shows and writes them: day and month without
# a leading zero, the year in four digits, the time in two digits each
# ("5.3.2027. 08:07:09").  Groups: day, month, year, hours, minutes, seconds.
DATE_TIME = r"([1-9]\d?)\.([1-9]\d?)\.(\d{4})\. (\d\d):(\d\d):(\d\d)"


def shown_time(groups):
    """The datetime (local, naive) of DATE_TIME's six groups."""
    day, month, year, hours, minutes, seconds = (int(g) for g in groups)
    return datetime.datetime(year, month, day, hours, minutes, seconds)


def assert_near_the_clock(test, shown, slack=60):
    """`shown` (local time) is the PC clock's time within `slack` seconds:
    the test reads the clock beside the program, on any date."""
    now = datetime.datetime.now()
    test.assertLessEqual(abs((now - shown).total_seconds()), slack,
                         "shown %s, the clock says %s" % (shown, now))


def skip_under_a_faked_clock(why):
    """Skips a test when the test command runs it under a faked clock
    (FAKETIME set, as scripts/test does for its date runs), saying why."""
    return unittest.skipIf(bool(os.environ.get("FAKETIME")), "skipped under a faked clock: " + why)


def reads_the_clock(test):
    """Marks a test method, or a whole TestCase class, whose outcome can depend
    on the date and time of the PC's clock: what the program shows or writes
    of today, a history that ends now, files named by the day.  The test
    command runs the marked tests again under a faked clock (libfaketime) at
    dates that matter; list_tests.py finds the mark in the source."""
    return test


class Dozimetar:
    """The program in a pseudo-terminal.  `child` is the pexpect spawn."""

    def __init__(self, args=(), env=None, com1=None, com2=None, cwd=None, timeout=15,
                 colour=False, rx_timeout_ms=50, run_by=()):
        self.cwd = cwd or tempfile.mkdtemp(prefix="dz-e2e-")
        self._own_cwd = cwd is None
        full_env = dict(os.environ)
        full_env.setdefault("DOZIMETAR_GRAPHICS", "png")
        full_env.setdefault("DOZIMETAR_SOUND", "off")
        full_env["DOZIMETAR_COM1"] = com1 or os.path.join(self.cwd, "no-such-COM1")
        full_env["DOZIMETAR_COM2"] = com2 or os.path.join(self.cwd, "no-such-COM2")
        full_env["DOZIMETAR_RX_TIMEOUT_MS"] = str(rx_timeout_ms)
        full_env["TERM"] = "xterm"
        if colour:
            full_env.pop("NO_COLOR", None)
        else:
            full_env["NO_COLOR"] = "1"
        full_env.update(env or {})
        # run_by: a command that runs the program, such as setpriv with its options.
        command = [*run_by, BIN, *args]
        self.child = pexpect.spawn(command[0], command[1:], cwd=self.cwd, env=full_env,
                                   timeout=timeout,
                                   encoding="latin-1", codec_errors="replace",
                                   dimensions=(50, 200))
        self.child.delaybeforesend = 0.02

    # Thin conveniences over pexpect.
    def expect_exact(self, text, timeout=-1):
        return self.child.expect_exact(text, timeout=timeout)

    def expect(self, pattern, timeout=-1):
        return self.child.expect(pattern, timeout=timeout)

    def send(self, keys):
        """Types `keys` as a terminal does: text goes as UTF-8 (the screen is
        read as latin-1, one character a byte); bytes go as they are."""
        data = keys if isinstance(keys, bytes) else keys.encode("utf-8")
        time.sleep(self.child.delaybeforesend)
        os.write(self.child.child_fd, data)

    def before(self):
        return self.child.before

    def main_screen(self):
        """Waits for the main screen prompt."""
        self.expect_exact(PROMPT)

    def quit(self, timeout=10):
        """ESC on the main screen; returns the exit code."""
        self.send(ESC)
        return self.wait_exit(timeout)

    def wait_exit(self, timeout=10):
        self.child.expect(pexpect.EOF, timeout=timeout)
        self.child.close()
        return self.child.exitstatus if self.child.signalstatus is None else -self.child.signalstatus

    def path(self, name):
        return os.path.join(self.cwd, name)

    def close(self):
        if self.child.isalive():
            self.child.terminate(force=True)
        if self._own_cwd:
            shutil.rmtree(self.cwd, ignore_errors=True)


class Rig:
    """dozimetar-sim on a pseudo-terminal and dozimetar with it as COM1."""

    def __init__(self, sim_args=(), dz_args=(), env=None, **dz_kwargs):
        import sim_control  # the simulator's own control module
        self.tmp = tempfile.mkdtemp(prefix="dz-rig-")
        self.sim = sim_control.start_sim(*sim_args, tmpdir=self.tmp)
        self.dz = Dozimetar(dz_args, env=env, com1=self.sim.device, cwd=self.tmp, **dz_kwargs)

    def restart_sim(self, *sim_args):
        """Stops the simulator and starts it again on the same state file."""
        import sim_control
        state = self.sim.state_path
        self.sim.stop()
        self.sim = sim_control.start_sim(*sim_args, "--state", state, tmpdir=self.tmp)
        return self.sim

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.dz.close()
        self.sim.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)


def stty_settings(fd):
    """The terminal settings of fd as `stty -g` prints them."""
    return subprocess.run(["stty", "-g"], stdin=fd, capture_output=True, text=True).stdout.strip()
