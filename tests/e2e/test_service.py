"""Setup and service tools end to end, dozimetar against dozimetar-sim: clock
set, dose reset, user names in code page 852, the backup menu and the spare
area, the sensitivity readjust written to the instrument, alarm level choice."""
import datetime
import os
import re
import shutil
import tempfile
import unittest

from harness import (CTRL_K, DATE_TIME, ENTER, ESC, Rig, assert_near_the_clock, reads_the_clock,
                     shown_time)
from sim_control import make_state

READOUT_PROMPT = "T-Podesi vrijeme  Q-Quit=>"
READOUT_MENU_FIRST_LINE = ("\r\nL-Prenesi zapise  I-Izvjestaj  H-Spremi  D-Dijagram  Z-Reset\r\n"
                           "?-Info  !-Novo ime  V-Mjerni podaci  ")
SERVICE_PROMPT = "C-Connect,Q-Quit,ESC-Escape=>"
BACKUP_PROMPT = "2-Read 3-Write $-Sejvaj 4-Zamjeni 5-Kopiraj D-Dabldamp |-FillFF Q-Quit=>"
NAME_PROMPT = "  Unesi prezime i ime korisnika: "
# A running instrument whose dose and record count cannot move during a test.
STILL = ["--rate", "0", "--record-interval", "0", "--special-every", "0"]
RESET_QUESTION = "  Zapisi nisu preneseni - ipak resetirati? (D-da) "
NOT_MADE = "  reset nije napravljen\r\n"
NOT_SAVED_QUESTION = "  Zapisi nisu spremljeni (H) - ipak resetirati? (D-da) "
F10 = "\x1b[21~"  # its scan code is the letter D
DUMP_ROW = re.compile(r"  ([0-7]0): ((?:[0-9A-F]{2}  ){8} (?:[0-9A-F]{2}  ){8})\r\n")


def terminal(text):
    """A UTF-8 text as the latin-1 pseudo-terminal of the harness carries it."""
    return text.encode("utf-8").decode("latin-1")


def hour12(hour):
    h = hour - 12 if hour > 12 else hour
    return 12 if h == 0 else h


def dial_seconds(h12, minute, second):
    return (h12 % 12) * 3600 + minute * 60 + second


class ServiceTools(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-service-")

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def state_file(self, *sim_args, **fields):
        path = os.path.join(self.tmp, "instrument.json")
        make_state(path, *sim_args, **fields)
        return path

    def service_menu(self, dz, read=True):
        """Opens the service menu from the main screen and reads the configuration."""
        dz.main_screen()
        dz.send(CTRL_K + "w")
        dz.expect_exact(SERVICE_PROMPT)
        if read:
            dz.send("r")
            dz.expect_exact("transfer ok")
            dz.expect_exact(SERVICE_PROMPT)

    def readout_menu(self, dz):
        dz.main_screen()
        dz.send(" ")
        dz.expect_exact("transfer ok")
        dz.expect_exact(READOUT_PROMPT)

    @reads_the_clock
    def test_clock_set_gives_the_instrument_the_pc_time(self):
        # An instrument clock far from the PC's: 3:33:33.
        state = self.state_file(*STILL, ram={0x42: 3, 0x43: 33, 0x44: 33})
        with Rig(sim_args=["--state", state]) as rig:
            dz = rig.dz
            self.readout_menu(dz)
            dz.send("r")
            dz.expect(r"  Time is: (\d\d):(\d\d):(\d\d)\r\n")
            hh, mm, ss = (int(g) for g in dz.child.match.groups())
            now = datetime.datetime.now()
            shown = dial_seconds(hour12(hh), mm, ss)
            # On the 12-hour dial: 12:00:01 is two seconds after 11:59:59.
            off = (dial_seconds(hour12(now.hour), now.minute, now.second) - shown) % 43200
            self.assertLessEqual(min(off, 43200 - off), 5, "shown %s, the clock says %s" % ((hh, mm, ss), now))
            dz.expect_exact(READOUT_PROMPT)
            ram = rig.sim.read_state().ram
            self.assertTrue(1 <= ram[0x42] <= 12, ram[0x42])
            diff = (dial_seconds(ram[0x42], ram[0x43], ram[0x44]) - shown) % 43200
            self.assertLessEqual(min(diff, 43200 - diff), 3, "instrument clock %d:%d:%d, PC %s"
                                 % (ram[0x42], ram[0x43], ram[0x44], (hh, mm, ss)))
            dz.send("q")
            dz.expect_exact("disconnected")
            self.assertEqual(dz.quit(), 0)

    @reads_the_clock
    def test_dose_reset_starts_a_new_period_and_ends_the_readout(self):
        with Rig(sim_args=["--records", "40", "--start", "2011-08-01T08:00", *STILL]) as rig:
            dz = rig.dz
            self.readout_menu(dz)
            self.assertEqual(len(rig.sim.read_state().records), 40)
            # The records were not downloaded: asked first, and only D goes on.
            sent = rig.sim.bytes_received()
            for answer, echo in (("n", "N\r\n"), ("q", "Q\r\n"), (F10, "\r\n")):
                dz.send("z")
                dz.expect_exact("Z\r\n" + RESET_QUESTION)
                dz.send(answer)
                dz.expect_exact(echo + NOT_MADE)
                dz.expect_exact(READOUT_PROMPT)
            self.assertEqual(rig.sim.bytes_received(), sent, "nothing was sent")
            self.assertEqual(len(rig.sim.read_state().records), 40)
            dz.send("z")
            dz.expect_exact(RESET_QUESTION)
            dz.send("d")
            dz.expect(r"  Reset at " + DATE_TIME + r"\r\n")
            day, month, year, hh, mm, ss = (int(g) for g in dz.child.match.groups())
            assert_near_the_clock(self, shown_time(dz.child.match.groups()))
            reset_line = dz.child.match.group(0)[len("  Reset at "):-2]
            # No further key: the read-out menu ends and closes the connection.
            dz.expect_exact("disconnected")
            dz.main_screen()
            state = rig.sim.read_state()
            self.assertEqual(list(state.config[96:102]), [year - 1900, month, day, hh, mm, ss])
            self.assertEqual(state.records, [])
            self.assertEqual(state.ram[0x38:0x3B], bytes(3))
            # A new connection shows the new period.
            dz.send(" ")
            dz.expect_exact("  Startno vrijeme   : " + reset_line + "\r\n")
            dz.expect_exact("  ukupna doza:       0.0 uSv           0 impulsa\r\n")
            dz.expect_exact("  0 zapisa u memoriji  Brojac: 0\r\n")
            dz.expect_exact(READOUT_PROMPT)
            dz.send("q")
            dz.expect_exact("disconnected")
            self.assertEqual(dz.quit(), 0)

    def test_dose_reset_after_a_whole_download_saved_or_of_an_empty_instrument_asks_nothing(self):
        for records, download in (("40", True), ("0", False)):
            with self.subTest(records=records), \
                    Rig(sim_args=["--records", records, *STILL]) as rig:
                dz = rig.dz
                self.readout_menu(dz)
                if download:
                    dz.send("l")
                    dz.expect_exact("  transfer ok\r\n")
                    dz.expect_exact(READOUT_PROMPT)
                    dz.send("h")
                    dz.expect_exact("  SAVING: ")
                    dz.expect_exact(READOUT_PROMPT)
                dz.send("z")
                dz.expect_exact("  Reset at ")
                dz.expect_exact("disconnected")
                dz.main_screen()
                self.assertNotIn("Zapisi", dz.before())
                self.assertEqual(rig.sim.read_state().records, [])

    def test_downloaded_records_not_saved_with_h_are_asked_for_before_a_reset(self):
        with Rig(sim_args=["--records", "40", *STILL]) as rig:
            dz = rig.dz
            self.readout_menu(dz)
            dz.send("l")
            dz.expect_exact("  transfer ok\r\n")
            dz.expect_exact(READOUT_PROMPT)
            dz.send("z")
            dz.expect_exact("Z\r\n" + NOT_SAVED_QUESTION)
            dz.send(ESC)
            dz.expect_exact("\r\n" + NOT_MADE)
            dz.expect_exact(READOUT_PROMPT)
            self.assertEqual(len(rig.sim.read_state().records), 40)
            # Saved with H, the same reset goes on without a question.
            dz.send("h")
            dz.expect_exact("  SAVING: ")
            dz.expect_exact(READOUT_PROMPT)
            dz.send("z")
            dz.expect_exact("  Reset at ")
            dz.expect_exact("disconnected")
            dz.main_screen()
            self.assertEqual(rig.sim.read_state().records, [])
            kex = [n for n in os.listdir(rig.tmp) if n.endswith(".KEX")]
            self.assertEqual(len(kex), 1, kex)

    def test_arrow_and_function_keys_run_no_command_in_the_menus(self):
        # Each spells a command by its scan code: Up H, Insert R, F10 D,
        # Shift+F7 Z, PgDn Q; in the service menu Shift+F4 W, Shift+F5 X,
        # F8 B, Home G, Delete S; and Shift+F4 after Ctrl-K spells W.
        readout_keys = {"Up": "\x1b[A", "Insert": "\x1b[2~", "F10": "\x1b[21~",
                        "Shift+F7": "\x1b[18;2~", "PgDn": "\x1b[6~"}
        service_keys = {"Shift+F4": "\x1b[1;2S", "Shift+F5": "\x1b[15;2~", "F8": "\x1b[19~",
                        "Home": "\x1b[H", "Delete": "\x1b[3~"}
        with Rig(sim_args=["--records", "40", *STILL]) as rig:
            dz = rig.dz
            self.readout_menu(dz)
            dz.send("l")
            dz.expect_exact("  transfer ok\r\n")
            dz.expect_exact(READOUT_PROMPT)
            sent = rig.sim.bytes_received()
            state = rig.sim.read_state()
            for name, keys in readout_keys.items():
                with self.subTest(menu="read-out", key=name):
                    dz.send(keys)
                    dz.expect_exact(READOUT_PROMPT)
                    self.assertEqual(dz.before(), "\r\n" + READOUT_MENU_FIRST_LINE)
            self.assertEqual(rig.sim.bytes_received(), sent, "no byte sent")
            self.assertEqual(rig.sim.read_state().ram, state.ram)
            self.assertEqual(len(rig.sim.read_state().records), 40)
            self.assertEqual([n for n in os.listdir(rig.tmp) if n.endswith(".KEX")], [])
            dz.send("q")
            dz.expect_exact("disconnected")

            dz.main_screen()
            dz.send(CTRL_K + service_keys["Shift+F4"])
            dz.main_screen()
            self.assertNotIn(SERVICE_PROMPT, dz.before())
            dz.send(CTRL_K + "w")
            dz.expect_exact(SERVICE_PROMPT)
            dz.send("r")
            dz.expect_exact("transfer ok")
            dz.expect_exact(SERVICE_PROMPT)
            sent = rig.sim.bytes_received()
            state = rig.sim.read_state()
            for name, keys in service_keys.items():
                with self.subTest(menu="service", key=name):
                    dz.send(keys)
                    dz.expect_exact(SERVICE_PROMPT)
                    self.assertTrue(dz.before().startswith("\r\n"), dz.before())
                    self.assertNotIn("ramadr", dz.before())
            self.assertEqual(rig.sim.bytes_received(), sent, "no byte sent")
            self.assertEqual(rig.sim.read_state().config, state.config)
            self.assertEqual(len(rig.sim.read_state().records), 40)
            dz.send(ESC)
            self.assertEqual(dz.quit(), 0)

    def test_service_menu_resets_ask_and_esc_returns_to_the_menu(self):
        with Rig(sim_args=["--records", "40", *STILL]) as rig:
            dz = rig.dz
            self.service_menu(dz)
            for key in "xz":
                dz.send(key)
                dz.expect_exact(key.upper() + "\r\n" + RESET_QUESTION)
                dz.send(ESC)  # no answer; and it does not leave the service menu either
                dz.expect_exact("\r\n" + NOT_MADE)
                dz.expect_exact(SERVICE_PROMPT)
            self.assertEqual(len(rig.sim.read_state().records), 40)
            dz.send("l")
            dz.expect_exact("  transfer ok\r\n")
            dz.expect_exact(SERVICE_PROMPT)
            dz.send("h")
            dz.expect_exact("  SAVING: ")
            dz.expect_exact(SERVICE_PROMPT)
            dz.send("x")
            dz.expect_exact("  Reset at ")
            dz.expect_exact(SERVICE_PROMPT)
            self.assertEqual(rig.sim.read_state().records, [])
            dz.send(ESC)
            self.assertEqual(dz.quit(), 0)

    def test_croatian_name_is_stored_in_code_page_852_and_shown_back(self):
        name = "Đurđević Čedomir"  # 16 characters
        with Rig(sim_args=STILL) as rig:
            dz = rig.dz
            self.service_menu(dz)
            dz.send("!")
            dz.expect_exact(NAME_PROMPT)
            dz.send("Ελένη" + ENTER)  # no letter of it has a byte
            dz.expect_exact("ne postoji u kodnoj stranici 852: ime nije promijenjeno\r\n")
            dz.expect_exact(SERVICE_PROMPT)
            dz.send("!")
            dz.expect_exact(NAME_PROMPT)
            dz.send(name + "ć" + ENTER)  # the 17th character is dropped
            dz.expect_exact("  Korisnik: " + terminal(name) + "\r\n")
            dz.expect_exact(SERVICE_PROMPT)
            dz.send("u")  # the high half carries the name to the instrument
            dz.expect_exact("  EEprom checksum: ")
            dz.expect_exact(SERVICE_PROMPT)
            self.assertEqual(rig.sim.read_state().config[64:80], name.encode("cp852"))
            dz.send(ESC)
            self.readout_menu(dz)
            self.assertIn("  Korisnik: " + terminal(name) + "\r\n", dz.before())
            dz.send("q")
            dz.expect_exact("disconnected")
            self.assertEqual(dz.quit(), 0)

    def test_backup_menu_stores_the_calibration_half_in_the_spare_area(self):
        state = self.state_file(*STILL, spare=bytes(range(128, 256)))
        with Rig(sim_args=["--state", state]) as rig:
            dz = rig.dz
            self.service_menu(dz)
            config = rig.sim.read_state().config
            dz.send("!")
            dz.expect_exact(NAME_PROMPT)
            dz.send("#" + ENTER)
            dz.expect_exact(BACKUP_PROMPT)
            dz.send("5")
            dz.expect_exact(BACKUP_PROMPT)
            dz.send("3")
            dz.expect_exact("  EEprom checksum: ")
            dz.expect_exact(BACKUP_PROMPT)
            dz.send("2")
            dz.expect_exact("transfer ok")
            dz.expect_exact(BACKUP_PROMPT)
            dz.send("d")
            dz.expect_exact(BACKUP_PROMPT)
            rows = DUMP_ROW.findall(dz.before())
            self.assertEqual(len(rows), 16, dz.before())
            self.assertEqual(rows[:4], rows[8:12], "the calibration halves are alike")
            self.assertNotEqual(rows[4:8], rows[12:16], "the upper halves are not")
            dz.send("$")  # the event hex dump file
            dz.expect(r"  SAVING: (\w+\.HEX)\r\n")
            name = dz.child.match.group(1)
            dz.expect_exact(BACKUP_PROMPT)
            with open(dz.path(name), "rb") as f:
                lines = f.read().split(b"\r\n")
            self.assertIn(b"  Dozimetar broj: 1234", lines)
            self.assertEqual(sum(1 for line in lines if re.match(rb"^[ \d]{3}:( [0-9A-F]{2}){8}$", line)), 992)
            dz.send("q")  # leaves the backup menu, back in the service menu
            dz.expect_exact(SERVICE_PROMPT)
            spare = rig.sim.read_state().spare
            self.assertEqual(spare[:64], config[:64])
            self.assertEqual(spare[64:], bytes(range(192, 256)), "the upper half is never written")
            self.assertEqual(rig.sim.read_state().config[64:80], config[64:80], "the name stays")
            dz.send(ESC)
            self.assertEqual(dz.quit(), 0)

    def test_readjust_then_write_calibrates_the_instrument(self):
        old = {4: 0xF8, 5: 0x50, 6: 0x00, 8: 0xF8, 9: 200, 10: 160, 11: 128, 12: 224, 60: 140}
        old.update({i: 0 for i in range(16, 40)})
        state = self.state_file(*STILL, config=old)
        with Rig(sim_args=["--state", state]) as rig:
            dz = rig.dz
            self.service_menu(dz)
            dz.send("b")  # the firmware version is not known yet: asked for first
            dz.expect_exact("  Firmware verzija 126\r\n")
            dz.expect_exact("  100 uSv (10 mR) = (min 18036, max 36071) : ")
            dz.send("26214" + ENTER)
            dz.expect_exact("  prescaler:(min 0, max 256) : ")
            dz.send("4" + ENTER)
            dz.expect_exact(SERVICE_PROMPT)
            self.assertEqual(rig.sim.read_state().config[11], 128, "nothing is sent before W")
            dz.send("w")
            dz.expect_exact("  EEprom checksum: ")
            dz.expect_exact(SERVICE_PROMPT)
            self.assertNotIn("Greska", dz.before())
            config = rig.sim.read_state().config
            self.assertEqual(list(config[4:13]), [0xF1, 0x66, 0x66, config[7], 0xF1, 156, 125, 100, 175])
            self.assertEqual(config[60], 109)
            thresholds = [int.from_bytes(config[13 + 3 * level:16 + 3 * level], "big")
                          for level in range(1, 9)]
            self.assertEqual(thresholds, [262140, 131070, 65535, 26214, 13107, 6554, 2621, 1311])
            dz.send("a")
            dz.expect_exact("  100uSv (10 mR) = 26214.40 impulsa   Prescaler: /4")
            dz.expect_exact("  PRAG1: 1000 uSv    262140   03FFFC\r\n")
            dz.expect_exact(SERVICE_PROMPT)
            dz.send(ESC)
            self.assertEqual(dz.quit(), 0)

    def test_a_divider_beyond_256_leaves_the_prescaler_of_the_instrument(self):
        state = self.state_file(*STILL, config={4: 0xF2, 8: 0xF2})
        with Rig(sim_args=["--state", state]) as rig:
            dz = rig.dz
            self.service_menu(dz)
            dz.send("b")
            dz.expect_exact("  100 uSv (10 mR) = (min 18036, max 36071) : ")
            dz.send("26214" + ENTER)
            dz.expect_exact("  prescaler:(min 0, max 256) : ")
            dz.send("131072" + ENTER)  # by the logarithm rule: 0x00, option bits cleared
            dz.expect_exact("  prescaler nije promijenjen\r\n")
            dz.expect_exact(SERVICE_PROMPT)
            dz.send("w")
            dz.expect_exact("  EEprom checksum: ")
            dz.expect_exact(SERVICE_PROMPT)
            config = rig.sim.read_state().config
            self.assertEqual((config[4], config[8]), (0xF2, 0xF2))
            self.assertEqual(config[11], 100, "the sensitivity was taken")
            dz.send(ESC)
            self.assertEqual(dz.quit(), 0)

    def test_alarm_level_eight_becomes_the_active_threshold(self):
        with Rig(sim_args=STILL) as rig:
            dz = rig.dz
            self.service_menu(dz)
            dz.send("n")  # the firmware version picks the unit of the list
            dz.expect_exact("  Firmware verzija 126\r\n")
            dz.expect_exact(SERVICE_PROMPT)
            dz.send("p")
            dz.expect_exact("=>  PRAG 4: 006666     26214 impulsa        100 uSv\r\n")
            dz.expect_exact("  Odaberi alarm prag (1-8): ")
            dz.send("8")
            dz.expect_exact(SERVICE_PROMPT)
            state = rig.sim.read_state()
            self.assertEqual(state.ram[0x15:0x18], state.config[37:40])
            self.assertEqual(int.from_bytes(state.ram[0x15:0x18], "big"), 1311)
            dz.send("v")
            dz.expect_exact("  alarm prag :         5 uSv      1311 impulsa\r\n")
            dz.expect_exact(SERVICE_PROMPT)
            dz.send("p")
            dz.expect_exact("=>  PRAG 8: 00051F      1311 impulsa          5 uSv\r\n")
            dz.send(ESC)  # selects nothing and leaves the service menu
            dz.main_screen()
            self.assertEqual(dz.quit(), 0)


if __name__ == "__main__":
    unittest.main()
