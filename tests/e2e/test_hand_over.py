"""A dosimeter handed over at the desk, dozimetar against dozimetar-sim: a
new wearer's name typed before the records are saved with H is asked about,
and any answer but D leaves the instrument as it was; after H the name goes
in without a question.  The register then credits the 48 hours before the
hand-over to the wearer who wore the dosimeter, as the simulator's own
counters give it."""
import csv
import datetime
import decimal
import io
import os
import shutil
import unittest

import sim_control
from harness import ENTER, Dozimetar, reads_the_clock
from test_export import SimReadOuts, dose_usv, export

MENU = "Q-Quit=>"
NAME_PROMPT = "  Unesi prezime i ime korisnika: "
QUESTION = "  Zapisi nisu spremljeni (H) - ipak promijeniti korisnika? (D-da) "
NOT_CHANGED = "  ime nije promijenjeno\r\n"
F10 = "\x1b[21~"  # its scan code is the letter D
RUNNING = ("--record-interval", "3600", "--rate", "2", "--special-every", "0")
STILL = ("--record-interval", "0", "--rate", "0", "--special-every", "0")


def terminal(text):
    """A UTF-8 text as the harness reads the screen (one character a byte)."""
    return text.encode("utf-8").decode("latin-1")


def ram_total(state):
    return state.ram[0x38] << 16 | state.ram[0x39] << 8 | state.ram[0x3A]


# TestCase named again so that the test listing, which reads this file alone,
# sees a test class.
class HandOver(SimReadOuts, unittest.TestCase):
    def desk(self):
        dz = Dozimetar(com1=self.sim.device, cwd=self.work)
        self.addCleanup(dz.close)
        dz.main_screen()
        dz.send(" ")
        dz.expect_exact("transfer ok")
        dz.expect_exact(MENU)
        return dz

    def type_name(self, dz, name):
        """Types `name` at the name prompt, which is on the screen."""
        dz.send(name + ENTER)
        dz.expect_exact("  Korisnik: " + terminal(name))
        dz.expect_exact(MENU)

    def save(self, dz):
        dz.send("L")
        dz.expect_exact("transfer ok")
        dz.expect_exact(MENU)
        dz.send("H")
        dz.expect(r"  SAVING: (\w+\.KEX)\r\n")
        name = dz.child.match.group(1)
        dz.expect_exact(MENU)
        # The next read-out of the day saves under the same name: keep a copy.
        self.count += 1
        kept = os.path.join(self.tmp, "readout%d.KEX" % self.count)
        shutil.copy(os.path.join(self.work, name), kept)
        return kept

    @reads_the_clock
    def test_a_name_before_h_is_asked_about_and_the_dose_stays_with_its_wearer(self):
        start = datetime.datetime.now().replace(microsecond=0) - datetime.timedelta(hours=60)
        sim_control.make_state(self.state, "--records", "0", "--firmware", "126",
                               "--user", "Perić Ana", "--start", start.isoformat())
        self.start_sim(*STILL)
        self.later(48, *RUNNING, still=STILL)  # she wears it for 48 hours
        archive = os.path.join(self.tmp, "archive.sqlite")

        dz = self.desk()
        before = self.sim.read_state()
        self.assertEqual(len(before.records), 48)
        # Not downloaded, then downloaded but not saved: any key but D keeps
        # the name, and nothing reaches the instrument.
        sent = self.sim.bytes_received()
        for answer, echo in (("n", "N\r\n"), (F10, "\r\n")):
            dz.send("!")
            dz.expect_exact("!\r\n" + QUESTION)
            dz.send(answer)
            dz.expect_exact(echo + NOT_CHANGED)
            dz.expect_exact(MENU)
        self.assertEqual(self.sim.bytes_received(), sent)
        dz.send("L")
        dz.expect_exact("transfer ok")
        dz.expect_exact(MENU)
        dz.send("!")
        dz.expect_exact("!\r\n" + QUESTION)
        dz.send("x")
        dz.expect_exact("X\r\n" + NOT_CHANGED)
        dz.expect_exact(MENU)
        dz.send("?")
        dz.expect_exact("  Korisnik: " + terminal("Perić Ana"))
        dz.expect_exact(MENU)
        after = self.sim.read_state()
        for part in ("config", "spare", "ram", "events"):
            self.assertEqual(getattr(after, part), getattr(before, part), part)
        # Saved with H: the new name goes in without a question, and the dose
        # reset carries it to the instrument.
        first = self.save(dz)
        dz.send("!")
        dz.expect_exact("!\r\n\r\n" + NAME_PROMPT)
        self.type_name(dz, "Novak Ivo")
        closing = self.sim.read_state()
        dz.send("Z")
        dz.expect_exact("  Reset at ")
        dz.expect_exact("disconnected")
        dz.main_screen()
        self.assertNotIn("Zapisi", dz.before())
        self.assertEqual(dz.quit(), 0)
        self.assertEqual(self.sim.read_state().config[64:80], b"Novak Ivo".ljust(16))

        # He wears it for five hours; the next read-out is his.
        self.later(5, *RUNNING, still=STILL)
        dz = self.desk()
        second = self.save(dz)
        dz.send("q")
        dz.expect_exact("disconnected")
        self.assertEqual(dz.quit(), 0)
        his = self.sim.read_state()

        export("--archive", archive, "--init", first, second)
        out = export("--archive", archive, "--people", "--csv").stdout
        people = {r["wearer"]: decimal.Decimal(r["dose_usv"])
                  for r in csv.DictReader(io.StringIO(out, newline=""))}
        c = his.config[11]
        want = {"Perić Ana": dose_usv(ram_total(closing), c), "Novak Ivo": dose_usv(ram_total(his), c)}
        self.assertEqual(set(people), set(want), out)
        for name, dose in want.items():
            self.assertGreater(dose, 0, name)
            self.assertLessEqual(abs(people[name] - dose), decimal.Decimal("0.0000501"),
                                 "%s: %s against %s" % (name, people[name], dose))

    def test_d_renames_as_before(self):
        sim_control.make_state(self.state, "--records", "12", "--user", "Horvat Ivo")
        self.start_sim(*STILL)
        dz = self.desk()
        dz.send("!")
        dz.expect_exact(QUESTION)
        dz.send("d")
        dz.expect_exact("D\r\n\r\n" + NAME_PROMPT)
        self.type_name(dz, "Kovač Ana")
        kex = self.save(dz)
        with open(kex, "rb") as f:
            self.assertIn(b"  Korisnik: " + "Kovač Ana".encode("cp852").ljust(16) + b"\r\n",
                          f.read())
        dz.send("q")
        dz.expect_exact("disconnected")
        self.assertEqual(dz.quit(), 0)


if __name__ == "__main__":
    unittest.main()
