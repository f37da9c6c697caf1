"""Croatian user names end to end: the simulator stores its --user in code
page 852 as the instrument does, and a name typed at the read-out menu's name
prompt (the terminal sends UTF-8) reaches the data file in code page 852."""
import glob
import os
import shutil
import tempfile
import unittest

import sim_control
from harness import ENTER, Dozimetar

MENU = "Q-Quit=>"
NAME_PROMPT = "  Unesi prezime i ime korisnika: "
RENAME_QUESTION = "  Zapisi nisu spremljeni (H) - ipak promijeniti korisnika? (D-da) "


def terminal(text):
    """A UTF-8 text as the harness reads the screen (one character a byte)."""
    return text.encode("utf-8").decode("latin-1")


class CroatianNames(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-names-")
        self.work = os.path.join(self.tmp, "work")
        os.mkdir(self.work)
        self.sim = None
        self.dz = None

    def tearDown(self):
        if self.dz:
            self.dz.close()
        if self.sim:
            self.sim.stop()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def read_out(self, user):
        self.sim = sim_control.start_sim("--records", "10", "--record-interval", "0",
                                         "--rate", "0", "--user", user, tmpdir=self.tmp)
        self.dz = Dozimetar(com1=self.sim.device, cwd=self.work)
        self.dz.main_screen()
        self.dz.send(" ")
        self.dz.expect_exact(MENU)
        return self.dz.before()

    def saved_kex(self):
        self.dz.send("L")
        self.dz.expect_exact("transfer ok")
        self.dz.expect_exact(MENU)
        self.dz.send("H")
        self.dz.expect_exact(MENU)
        [path] = glob.glob(os.path.join(self.work, "*.KEX"))
        with open(path, "rb") as f:
            return f.read()

    def test_the_simulator_counts_letters_and_stores_code_page_852(self):
        name = "Đurđević Šimić"  # 14 letters, 19 bytes of UTF-8
        screen = self.read_out(name)
        self.assertIn("  Korisnik: " + terminal(name), screen)
        self.assertEqual(self.sim.read_state().config[64:80], name.encode("cp852").ljust(16))
        self.assertIn(b"  Korisnik: " + name.encode("cp852"), self.saved_kex())

    def test_the_simulator_refuses_a_name_it_cannot_store(self):
        for name in ("Đurđević Šimić Ana", "Ελένη"):
            with self.assertRaises(RuntimeError, msg=name):
                sim_control.start_sim("--user", name, tmpdir=self.tmp)

    def test_a_name_typed_in_croatian_reaches_the_data_file(self):
        self.read_out("Horvat Ivan")
        name = "Kovač Đurđa Žić"
        self.dz.send("!")
        # The records are not saved yet: the new name would take them; D goes on.
        self.dz.expect_exact(RENAME_QUESTION)
        self.dz.send("d")
        self.dz.expect_exact(NAME_PROMPT)
        self.dz.send(name + ENTER)
        self.dz.expect_exact("  Korisnik: " + terminal(name))
        self.dz.expect_exact(MENU)
        self.assertIn(b"  Korisnik: " + name.encode("cp852").ljust(16) + b"\r\n",
                      self.saved_kex())


if __name__ == "__main__":
    unittest.main()
