"""Names from outside, as dozimetar-export shows them: a hand-made data file
whose name holds a byte that is no UTF-8 and a right-to-left override, and a
person whose name holds the override.  In the CSV, the text lists and the
yearly report the byte is U+FFFD and the override is written out as
<U+202E>; in the page each name stands in <bdi> and the override is text,
never a tag.  The data file and the archive keep the bytes as they were
given."""
import os
import shutil
import sqlite3
import subprocess
import tempfile
import unittest

import kex_files

EXPORT_BIN = os.environ.get("DOZIMETAR_EXPORT_BIN", "dozimetar-export")
RLO = "\u202e"
FILE = b"r\xff" + RLO.encode() + b"XEK.KEX"  # reads "rKEX.XEK" reversed in a terminal
SHOWN_FILE = "r\ufffd<U+202E>XEK.KEX"
PERSON = "Kovač " + RLO + "anA"
SHOWN_PERSON = "Kovač <U+202E>anA"


class NamesFromOutside(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-names-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.data = kex_files.data_file(1001, 5, start=(2026, 3, 2, 8, 0, 0)).encode("cp852")
        with open(os.path.join(self.tmp.encode(), FILE), "wb") as f:
            f.write(self.data)

    def export(self, *args):
        proc = subprocess.run([EXPORT_BIN, *args], cwd=self.tmp, capture_output=True, timeout=60,
                              env=dict(os.environ, TZ="UTC"))
        self.assertEqual(proc.returncode, 0, proc.stderr)
        return proc.stdout, proc.stderr

    def assert_shown_safely(self, output):
        self.assertNotIn(RLO.encode(), output)
        self.assertNotIn(b"\xff", output)
        output.decode("utf-8")  # valid throughout

    def test_every_output_writes_out_the_bad_byte_and_the_override(self):
        csv, _ = self.export(FILE)
        self.assert_shown_safely(csv)
        self.assertIn(SHOWN_FILE + ",1001,Horvat Ivan,1,", csv.decode())
        # On the terminal a byte that is no UTF-8 is '?', as every message has it.
        said, warned = self.export("--archive", "a.sqlite", FILE)
        self.assert_shown_safely(said + warned)
        self.assertIn(b"r?<U+202E>XEK.KEX: 5 records added", said)
        self.assertIn(b"dozimetar-export: r?<U+202E>XEK.KEX:7: warning: ", warned)
        self.export("--archive", "a.sqlite", "--person-add", "p1", PERSON)
        self.export("--archive", "a.sqlite", "--person-name", "p1", "Horvat Ivan")
        outputs = {
            "persons": self.export("--archive", "a.sqlite", "--persons")[0],
            "persons csv": self.export("--archive", "a.sqlite", "--persons", "--csv")[0],
            "period": self.export("--archive", "a.sqlite", "--period", "2026-01-01..2026-12-31",
                                  "--by", "person")[0],
            "period csv": self.export("--archive", "a.sqlite", "--period",
                                      "2026-01-01..2026-12-31", "--by", "person", "--csv")[0],
            "report": self.export("--archive", "a.sqlite", "--report", "2026",
                                  "--now", "2026-12-01T10:00")[0],
        }
        for what, output in outputs.items():
            with self.subTest(what):
                self.assert_shown_safely(output)
                self.assertIn(("Kovač &lt;U+202E&gt;anA" if what == "report" else SHOWN_PERSON)
                              .encode(), output)
        self.assertIn("<bdi>Kovač &lt;U+202E&gt;anA</bdi>", outputs["report"].decode())
        # A wearer asked for by such a name is named back the same way.
        _, note = self.export("--archive", "a.sqlite", "--period", "2026-01-01..2026-12-31",
                              "--wearer", "x" + RLO + "y")
        self.assertIn(b'no wearer "x<U+202E>y"', note)
        # What was given is kept as it was: the data file, and the names in the archive.
        with open(os.path.join(self.tmp.encode(), FILE), "rb") as f:
            self.assertEqual(f.read(), self.data)
        db = sqlite3.connect("file:%s?mode=ro" % os.path.join(self.tmp, "a.sqlite"), uri=True)
        try:
            names = [row[0] for row in db.execute("SELECT full_name FROM persons")]
        finally:
            db.close()
        self.assertEqual(names, [PERSON])


if __name__ == "__main__":
    unittest.main()
