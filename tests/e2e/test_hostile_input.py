"""Hostile text from both sides.  A user name in the instrument made of
control bytes and escape sequences never reaches the terminal as control codes,
on any screen that shows it, while the data file keeps its bytes as they are;
keys typed at the prompts (a very long line, control keys, escape sequences,
broken UTF-8) break nothing and are not echoed as control codes either.  The
checks read the raw bytes the program writes to its pseudo-terminal."""
import io
import os
import re
import shutil
import tempfile
import unittest

import sim_control
from harness import CTRL_K, ENTER, Rig

STILL = ["--rate", "0", "--record-interval", "0", "--special-every", "0"]
READOUT_PROMPT = "?-Info  !-Novo ime  V-Mjerni podaci  T-Podesi vrijeme  Q-Quit=>"
SERVICE_PROMPT = "B-Readjust,+-Safemode,X-InstrReset,Z-DozReset,C-Connect,Q-Quit,ESC-Escape=>"
NAME_PROMPT = "  Unesi prezime i ime korisnika: "
RENAME_QUESTION = "  Zapisi nisu spremljeni (H) - ipak promijeniti korisnika? (D-da) "

# Erase the screen, bell, carriage return, DEL, the 8-bit CSI, a title-setting
# OSC, NUL and Backspace: 16 bytes, the whole name field.
HOSTILE_NAME = b"\x1b[2J\x07\x0d\x7f\x9b\x1b]0;x\x07\x00\x08"
# The program's own colour codes, the only escape sequences it may write.
SGR = re.compile(r"\x1b\[0(?:;\d+)*m")


def terminal_text(raw, colour):
    """The program's output decoded as the terminal decodes it (UTF-8); fails
    the test on a broken sequence, a control code other than CR, LF and the
    Backspace of line editing, or (in colour) an escape that is no colour code."""
    data = raw.encode("latin-1")
    text = data.decode("utf-8")  # strict: a broken sequence raises
    if colour:
        text = SGR.sub("", text)
    bad = [c for c in text if (ord(c) < 0x20 and c not in "\r\n\b") or 0x7F <= ord(c) <= 0x9F]
    if bad:
        raise AssertionError("control codes on the terminal: %r in %r" % (bad, text))
    return text


class HostileInput(unittest.TestCase):
    def rig(self, colour=False, **state_fields):
        tmp = tempfile.mkdtemp(prefix="dz-hostile-")
        self.addCleanup(shutil.rmtree, tmp, True)
        state = os.path.join(tmp, "instrument.json")
        sim_control.make_state(state, "--records", "3", *STILL, **state_fields)
        rig = Rig(sim_args=["--state", state, *STILL], colour=colour)
        self.addCleanup(rig.__exit__)
        rig.transcript = io.StringIO()
        rig.dz.child.logfile_read = rig.transcript
        return rig

    def test_a_user_name_of_control_bytes_is_shown_as_text(self):
        shown_name = "".join("?" if b < 0x20 or b == 0x7F else bytes([b]).decode("cp852")
                             for b in HOSTILE_NAME)
        for colour in (False, True):
            with self.subTest(colour=colour):
                rig = self.rig(colour=colour, config={64 + i: b for i, b in enumerate(HOSTILE_NAME)})
                dz = rig.dz
                dz.main_screen()
                dz.send(" ")  # the summary after connecting
                dz.expect_exact(READOUT_PROMPT)
                dz.send("?")
                dz.expect_exact(READOUT_PROMPT)
                dz.send("i")  # the report on the screen
                dz.expect_exact("5: ")
                dz.send("1")
                dz.expect_exact(READOUT_PROMPT)
                dz.send("h")  # the data file keeps the bytes
                dz.expect(r"SAVING: (\S+)\r\n")
                name = dz.child.match.group(1)
                dz.expect_exact(READOUT_PROMPT)
                dz.send("q")
                dz.expect_exact("disconnected")
                dz.main_screen()
                dz.send(CTRL_K + "w")  # and the service menu's summary
                dz.expect_exact(SERVICE_PROMPT)
                dz.send("r?")
                dz.expect_exact("Brojac")
                dz.expect_exact(SERVICE_PROMPT)
                text = terminal_text(rig.transcript.getvalue(), colour)
                self.assertEqual(text.count("  Korisnik: " + shown_name + "\r\n"), 4, text)
                with open(dz.path(name), "rb") as f:
                    self.assertIn(b"  Korisnik: " + HOSTILE_NAME + b"\r\n", f.read())

    def test_hostile_keys_at_the_prompts_break_nothing(self):
        rig = self.rig()
        dz = rig.dz
        dz.main_screen()
        dz.send(CTRL_K + "w")
        dz.expect_exact(SERVICE_PROMPT)
        dz.send("r")
        dz.expect_exact("transfer ok")
        dz.expect_exact(SERVICE_PROMPT)

        # The name prompt: thousands of keys, control keys and escape
        # sequences among them (cursor keys, erase screen, a title, F11), a
        # stray 8-bit CSI, broken and overlong UTF-8, then a name in letters.
        controls = "".join(chr(c) for c in range(1, 0x20)
                           if chr(c) not in "\x03\x1a\x1c\b\n\r\x1b")  # no signals, no line end
        noise = (controls + "\x1b[A\x1b[2J\x1b]0;x\x07\x1b[23~\x9b\xc0\x9b\xc5") * 60
        dz.send("!")
        dz.expect_exact(RENAME_QUESTION)  # the instrument's records are in no file
        dz.send("d")
        dz.expect_exact(NAME_PROMPT)
        for i in range(0, len(noise), 256):
            dz.send(noise[i:i + 256].encode("latin-1"))  # the bytes themselves
        # What came through as text (the printable parts of the sequences) is
        # erased with DEL, one whole character a key, and more than enough.
        dz.send("\x7f" * 40)
        dz.send("Kovac Ana" + "x" * 3000 + ENTER)
        dz.expect_exact("  Korisnik: Kovac Anaxxxxxxx\r\n")
        dz.expect_exact(SERVICE_PROMPT)

        # The hex prompts of the byte edit: control keys and F11 are no digits
        # and are not echoed; nothing is written.
        before = rig.sim.read_state().config
        dz.send("e\x07\x0c")  # the address
        dz.expect_exact("adr::=")
        dz.send("\x1b[23~\x01")  # the value
        dz.expect_exact(SERVICE_PROMPT)
        dz.send("w")
        dz.expect_exact("  EEprom checksum: ")
        dz.expect_exact(SERVICE_PROMPT)
        self.assertEqual(rig.sim.read_state().config, before)

        # The number prompts of the readjust: a long line that is no number.
        dz.send("b")
        dz.expect_exact("(min 18036, max 36071) : ")
        dz.send("\x01\x1b[B" + "9z" * 1500 + ENTER)
        dz.expect_exact("  osjetljivost nije promijenjena\r\n")
        dz.expect_exact("prescaler:(min 0, max 256) : ")
        dz.send("\x7f\x7f-" + ENTER)
        dz.expect_exact("  prescaler nije promijenjen\r\n")
        dz.expect_exact(SERVICE_PROMPT)

        # Still the program it was: the name went to the instrument with U.
        dz.send("u")
        dz.expect_exact("  EEprom checksum: ")
        dz.expect_exact(SERVICE_PROMPT)
        terminal_text(rig.transcript.getvalue(), False)
        self.assertEqual(rig.sim.read_state().config[64:80], b"Kovac Anaxxxxxxx")
        dz.send("\x1b")
        self.assertEqual(dz.quit(), 0)


if __name__ == "__main__":
    unittest.main()
