"""Finding the instrument's port: `dozimetar --ports` on this machine, and the
line that names the ports when COM1 cannot be opened or gives no answer.
No test opens a serial device of this machine: the listing reads sysfs and
/proc only, and COM1 is a missing path or the simulator."""
import os
import subprocess
import tempfile
import time
import unittest

from harness import BIN, ENTER, Dozimetar, Rig


class PortListing(unittest.TestCase):
    def run_ports(self, **env):
        full = {k: v for k, v in os.environ.items() if not k.startswith("DOZIMETAR_COM")}
        full.update(env)
        return subprocess.run([BIN, "--ports"], env=full, capture_output=True, text=True,
                              timeout=30, stdin=subprocess.DEVNULL)

    def test_ports_lists_this_machine_and_ends_with_code_0(self):
        done = self.run_ports()
        self.assertEqual(done.returncode, 0, done.stderr)
        out = done.stdout
        self.assertTrue(out.startswith("Serial ports of this machine:\n") or
                        out.startswith("No serial ports found on this machine.\n"), out)
        self.assertRegex(out, r"\nCOM1: \S+ \((the default|the only USB serial port; .*)\)\n")
        self.assertRegex(out, r"\nCOM2: /dev/ttyS1 \(the default\)(: does not exist)?\n")
        self.assertIn("Choose a port with DOZIMETAR_COM1=PATH", out)
        # Every port line names a device and says who may open it.
        for line in out.splitlines():
            if line.startswith("/dev/"):
                self.assertRegex(line, r"^/dev/tty\w+  \S")
        self.assertEqual(out.count("this user may"), out.count("\n/dev/") + out.startswith("/dev/"))
        print("\n" + out)

    def test_ports_names_the_settings_it_was_given(self):
        done = self.run_ports(DOZIMETAR_COM1="/tmp/dz-no-such-port", DOZIMETAR_COM2="/dev/null")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("COM1: /tmp/dz-no-such-port (DOZIMETAR_COM1): does not exist\n",
                      done.stdout)
        self.assertIn("COM2: /dev/null (DOZIMETAR_COM2)\n", done.stdout)

    def test_ports_says_what_a_path_that_is_no_port_is(self):
        with tempfile.TemporaryDirectory(prefix="dz-ports-") as tmp:
            regular = os.path.join(tmp, "file")
            open(regular, "w").close()
            # A name that would retitle the terminal and clear it if printed raw.
            steering = os.path.join(tmp, "x\x1b]0;owned\x07\x1b[2J")
            os.mkdir(steering)
            cases = [
                (os.path.join(tmp, "missing"), ": does not exist"),
                (tmp, ": is a directory, not a serial device"),
                (regular, ": is a regular file, not a serial device"),
                (steering, ": is a directory, not a serial device"),
            ]
            for path, problem in cases:
                done = self.run_ports(DOZIMETAR_COM1=path)
                self.assertEqual(done.returncode, 0, done.stderr)
                shown = path.replace("\x1b", "?").replace("\x07", "?")
                self.assertIn("COM1: %s (DOZIMETAR_COM1)%s\n" % (shown, problem), done.stdout)
                self.assertNotIn("\x1b", done.stdout)
                self.assertNotIn("\x07", done.stdout)

    def test_an_empty_setting_is_the_default(self):
        done = self.run_ports(DOZIMETAR_COM1="")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertNotIn("(DOZIMETAR_COM1)", done.stdout)
        self.assertRegex(done.stdout, r"\nCOM1: \S+ \((the default|the only USB serial port; .*)\)")


class PortChoiceOnTheMainScreen(unittest.TestCase):
    CHOICE = r"  ports: .* - choose one with DOZIMETAR_COM1=PATH, or TAB for COM2"

    def test_a_port_that_cannot_be_opened_is_followed_by_the_ports_there_are(self):
        dz = Dozimetar()
        try:
            dz.expect(r"COM1 \(.*no-such-COM1\): No such file or directory\r\n")
            dz.expect(self.CHOICE)
            dz.main_screen()
            self.assertEqual(dz.quit(), 0)
        finally:
            dz.close()

    def test_a_port_name_that_could_steer_the_terminal_is_shown_tamed(self):
        with tempfile.TemporaryDirectory(prefix="dz-ports-") as tmp:
            dz = Dozimetar(com1=os.path.join(tmp, "x\x1b]0;owned\x07\x1b[2J"))
            try:
                dz.expect_exact("COM1 (%s/x?]0;owned??[2J): " % tmp)
                dz.main_screen()
                self.assertNotIn("\x1b]0;", dz.before())
                self.assertEqual(dz.quit(), 0)
            finally:
                dz.close()

    def test_a_connect_without_answer_is_followed_by_the_ports_there_are(self):
        with Rig(sim_args=["--silent"]) as rig:
            rig.dz.main_screen()
            rig.dz.send(" ")
            time.sleep(0.5)
            rig.dz.send(ENTER)  # a silent instrument: the operator's key ends the attempt
            rig.dz.expect_exact("no connection")
            rig.dz.expect(self.CHOICE)
            rig.dz.main_screen()
            self.assertEqual(rig.dz.quit(), 0)


if __name__ == "__main__":
    unittest.main()
