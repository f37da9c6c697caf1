"""The service menu's instrument commands end to end, dozimetar against
dozimetar-sim: the safe-mode switch, the firmware version, the configuration
read, the two block writes (stored, as a restart of the simulator from its
state file shows), the restart command, and Q that only disconnects."""
import shutil
import tempfile
import types
import unittest

import sim_control
from harness import CTRL_K, ESC, Dozimetar, Rig

SERVICE_PROMPT = "B-Readjust,+-Safemode,X-InstrReset,Z-DozReset,C-Connect,Q-Quit,ESC-Escape=>"
STILL = ["--rate", "0", "--record-interval", "0", "--special-every", "0"]


class ServiceLink(unittest.TestCase):
    def open_menu(self, rig):
        rig.dz.main_screen()
        rig.dz.send(CTRL_K + "w")
        rig.dz.expect_exact(SERVICE_PROMPT)

    def key(self, rig, keys, *texts):
        """Types `keys` and expects `texts` in order, then the menu again."""
        rig.dz.send(keys)
        for text in texts:
            rig.dz.expect_exact(text)
        rig.dz.expect_exact(SERVICE_PROMPT)

    def test_safe_mode_switch_version_read_restart(self):
        with Rig(sim_args=["--firmware", "116", "--connect-reply", "251", *STILL]) as rig:
            self.open_menu(rig)
            self.key(rig, "+", "+\r\n  Safe mode enabled:FALSE\r\n")
            self.key(rig, "c", "C\r\n251 connected 251\r\n")
            self.key(rig, "+", "  Safe mode enabled:TRUE\r\n")
            self.key(rig, "q", "Q\r\n\r\ndisconnected\r\n")
            self.key(rig, "c", "251 connected 251/S\r\n")
            self.key(rig, "n", "N\r\n\r\n  Firmware verzija 116\r\n")
            rig.dz.send("r")
            rig.dz.expect(r"R\r\ncsum1=(\d+) csum2=(\d+)\r\ntransfer ok\r\n")
            self.assertEqual(int(rig.dz.child.match.group(1)),
                             sum(rig.sim.read_state().config) % 65536)
            rig.dz.expect_exact(SERVICE_PROMPT)
            self.key(rig, "y", "Y\r\n\r\nreset\r\n")
            self.assertEqual(rig.sim.bytes_received()[-1], ord("z"))
            # Q twice: 'q' goes out each time, and the menu stays.
            self.key(rig, "q", "disconnected")
            self.key(rig, "q", "disconnected")
            self.assertTrue(rig.sim.bytes_received().endswith(b"zqq"))
            rig.dz.send(ESC)
            rig.dz.main_screen()  # ESC leaves the menu, not the program
            self.assertEqual(rig.dz.quit(), 0)

    def test_writes_are_stored_in_the_instrument(self):
        # The simulator behind a fixed link, so that the program finds the
        # restarted instrument under the same COM1.
        tmp = tempfile.mkdtemp(prefix="dz-service-link-")
        self.addCleanup(shutil.rmtree, tmp, True)
        sim = sim_control.start_sim("--firmware", "116", *STILL, tmpdir=tmp, link=True)
        self.addCleanup(lambda: sim.stop())
        dz = Dozimetar(com1=sim.link_path, cwd=tmp)
        self.addCleanup(dz.close)
        rig = types.SimpleNamespace(dz=dz, sim=sim)

        self.open_menu(rig)
        self.key(rig, "c", "97 connected 97")
        self.key(rig, "r", "transfer ok")
        # Source code (byte 7) := 04, first letter of the name (byte 0x40) := 'Z'.
        self.key(rig, "e0704", "adr:07:=04")
        self.key(rig, "e405A", "adr:40:=5A")
        dz.send("w")
        dz.expect(r"W\r\n  checksum sent  : (\d+)\r\n  EEprom checksum: (\d+)\r\n")
        sent, stored = dz.child.match.groups()
        self.assertEqual(sent, stored)
        dz.expect_exact(SERVICE_PROMPT)
        self.assertNotIn("Greska", dz.before())
        self.key(rig, "u", "U\r\n  checksum sent  : ")
        self.key(rig, "q", "disconnected")
        written = sim.read_state().config
        self.assertEqual(written[7], 0x04)
        self.assertEqual(written[0x40], ord("Z"))

        # A restart of the simulator from its state file keeps the bytes.
        sim.stop()
        sim = sim_control.start_sim("--state", sim.state_path, *STILL, tmpdir=tmp, link=True)
        self.assertEqual(sim.read_state().config, written)
        # The main screen opens the port again; the program reads the bytes back.
        dz.send(ESC)
        self.open_menu(rig)
        self.key(rig, "c", "97 connected 97")
        self.key(rig, "r", "transfer ok")
        dz.send("?")
        dz.expect_exact("  Korisnik: Zorvat Ivan     \r\n")
        dz.expect_exact("  Instrument je podesen na Co60\r\n")
        dz.expect_exact(SERVICE_PROMPT)


if __name__ == "__main__":
    unittest.main()
