"""The read-out as an operator runs it, dozimetar against dozimetar-sim: SPACE
connects, reads the configuration and shows the summary; L downloads the
history with its progress; ? shows the summary again; Q disconnects.  Safe
mode, the RAM write after connecting, and a key that ends a download the
instrument stopped in the middle of."""
import shutil
import tempfile
import time
import unittest

from harness import DATE_TIME, Rig, reads_the_clock

PROMPT = "?-Info  !-Novo ime  V-Mjerni podaci  T-Podesi vrijeme  Q-Quit=>"
MENU = ("L-Prenesi zapise  I-Izvjestaj  H-Spremi  D-Dijagram  Z-Reset\r\n" + PROMPT)
# A running instrument whose dose and record count cannot move during a test.
STILL = ["--rate", "0", "--record-interval", "0", "--special-every", "0"]


class ReadOut(unittest.TestCase):
    def connect(self, rig, reply="97"):
        rig.dz.main_screen()
        rig.dz.send(" ")
        rig.dz.expect_exact("%s connected %s" % (reply, reply))
        rig.dz.expect(r"\r\ncsum1=(-?\d+) csum2=(-?\d+)\r\n")
        local, remote = rig.dz.child.match.groups()
        self.assertEqual(local, remote)
        rig.dz.expect_exact("transfer ok\r\n")

    @reads_the_clock
    def test_space_download_info_and_quit(self):
        with Rig(sim_args=["--records", "500", "--dosimeter", "4321", "--user", "Kovac Ana",
                           *STILL]) as rig:
            self.connect(rig)
            rig.dz.expect_exact("  Dozimetar broj: 4321                     FW code: 126\r\n")
            rig.dz.expect_exact("  Korisnik: Kovac Ana       \r\n")
            rig.dz.expect(r"  Startno vrijeme   : " + DATE_TIME + r"\r\n")
            rig.dz.expect(r"  Vrijeme ocitavanja: " + DATE_TIME + r"\r\n")
            rig.dz.expect_exact("  Instrument je podesen na Cs137\r\n")
            rig.dz.expect(r"  ukupna doza: [ \d.]{9} uSv    [ \d]{8} impulsa\r\n")
            rig.dz.expect_exact("  500 zapisa u memoriji  Brojac: 500\r\n")
            rig.dz.expect_exact(MENU)

            rig.dz.send("l")
            rig.dz.expect_exact("L\r\nUKUPNO: 500\r\n")
            rig.dz.expect_exact("\r  1\r  2\r  3\r")
            rig.dz.expect_exact("\r  500\r  transfer ok\r\n")
            rig.dz.expect_exact(MENU)

            rig.dz.send("?")
            rig.dz.expect_exact("?\r\n \r\n  Dozimetar broj: 4321")
            rig.dz.expect_exact(MENU)

            rig.dz.send("q")
            rig.dz.expect_exact("Q\r\n\r\ndisconnected\r\n")
            rig.dz.main_screen()
            self.assertEqual(rig.dz.quit(), 0)
            # The records the program holds are the instrument's: its log shows
            # every byte of the download, and the count was read as it was sent.
            self.assertEqual(len(rig.sim.read_state().records), 500)

    def test_safe_mode_connect_and_download_are_acknowledged(self):
        with Rig(sim_args=["--records", "40", "--connect-reply", "250", *STILL]) as rig:
            self.connect(rig, "250")
            rig.dz.child.expect_exact(MENU)
            rig.dz.send("L")
            rig.dz.expect_exact("UKUPNO: 40\r\n")
            rig.dz.expect_exact("\r  40\r  transfer ok\r\n")
            rig.dz.expect_exact(MENU)
            rig.dz.send("Q")
            rig.dz.expect_exact("disconnected")
            rig.dz.main_screen()
            # After the download command every byte the instrument sent drew one 0xFC.
            log = rig.sim.read_log()
            at = max(i for i, e in enumerate(log) if e.direction == "in" and e.byte == 0x6C)
            download = log[at + 1:]
            out = [e for e in download if e.direction == "out"]
            self.assertEqual(len(out), 2 + 40 * 8 + 2 + 2 + 2)  # and the trailer of 'q'
            for i, e in enumerate(download[:-1]):
                if e.direction == "out":
                    self.assertEqual((download[i + 1].direction, download[i + 1].byte),
                                     ("in", 0xFC), "byte %d of the download" % i)

    def test_firmware_with_write_trailer_gets_the_ram_write(self):
        for firmware, written in (("120", True), ("116", False)):
            with self.subTest(firmware=firmware), Rig(
                    sim_args=["--firmware", firmware, *STILL]) as rig:
                self.connect(rig)
                rig.dz.expect_exact(MENU)
                self.assertEqual(rig.sim.read_state().ram[0x9F] == 7, written)
                writes = bytes(rig.sim.bytes_received()).count(b"s\x07\x9f")
                self.assertEqual(writes, 1 if written else 0)
                rig.dz.send("q")
                rig.dz.expect_exact("disconnected")

    def test_key_ends_a_download_the_instrument_stopped_in(self):
        # The instrument stops sending after the connect, the configuration read
        # and the summary, partway through a full log.
        with Rig(sim_args=["--records", "4064", "--stall-after", "9000", *STILL]) as rig:
            self.connect(rig)
            rig.dz.expect_exact(MENU)
            rig.dz.send("L")
            rig.dz.expect_exact("UKUPNO: 4064\r\n")
            time.sleep(1.5)  # the records before the stall have come; then the line is silent
            pressed = time.monotonic()
            rig.dz.send("?")
            rig.dz.expect(r"\r  (\d+)\r\ntransfer aborted\r\n")
            self.assertLess(time.monotonic() - pressed, 1.0)
            kept = int(rig.dz.child.match.group(1))
            self.assertTrue(0 < kept < 4064, kept)
            # The key was the menu's: it shows the summary (its RAM reads are
            # skipped after the abort) and the menu again.
            rig.dz.expect_exact(MENU + "?\r\n")
            rig.dz.expect_exact(MENU)


if __name__ == "__main__":
    unittest.main()
