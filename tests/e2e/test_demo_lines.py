"""The two lines the demo shows when the operator leaves: they take the data
file the demo's read-out saved, and no older one, into a dose archive and
make the year's report page, and they work as they are copied, also from a
folder whose name has blanks in it.  The read-out is the demo's own: the real
dozimetar-sim with a history, running the real dozimetar (here --read-out,
which saves the files H and I save)."""
import os
import shlex
import subprocess
import tempfile
import unittest

import harness

SCRIPTS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                        "scripts"))
EXPORT_BIN = os.environ.get("DOZIMETAR_EXPORT_BIN", "dozimetar-export")


def environment():
    env = {k: v for k, v in os.environ.items() if not k.startswith("DOZIMETAR_")}
    env["DOZIMETAR_GRAPHICS"] = "none"
    env["DOZIMETAR_SOUND"] = "off"
    return env


class DemoLines(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="dz demo ")
        self.folder = os.path.join(self.tmp.name, "read outs")
        os.mkdir(self.folder)
        self.addCleanup(self.tmp.cleanup)

    def lines(self, since):
        shown = subprocess.run(["sh", os.path.join(SCRIPTS, "demo-archive-lines"), self.folder,
                                since, EXPORT_BIN], capture_output=True, text=True, timeout=30)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        return shown.stdout

    @harness.reads_the_clock
    def test_the_two_lines_archive_the_read_out_and_make_the_page(self):
        older = os.path.join(self.folder, "1110101A.KEX")  # a read-out of another day
        with open(older, "w") as f:
            f.write("not this demo's\r\n")
        os.utime(older, (1e9, 1e9))
        since = os.path.join(self.tmp.name, "since")
        open(since, "w").close()
        os.utime(since, (1e9 + 60, 1e9 + 60))
        run = subprocess.run([harness.SIM_BIN, "--records", "60", "--state",
                              os.path.join(self.tmp.name, "state"), "--", harness.BIN,
                              "--read-out"], cwd=self.folder, env=environment(),
                             capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        saved = [n for n in os.listdir(self.folder) if n.endswith(".KEX") and n != "1110101A.KEX"]
        self.assertEqual(len(saved), 1, os.listdir(self.folder))

        shown = self.lines(since).splitlines()
        commands = [line.strip() for line in shown if line.startswith("  ")]
        self.assertEqual(len(commands), 2, shown)
        self.assertIn(os.path.join(self.folder, saved[0]), shlex.split(commands[0]))
        self.assertNotIn("1110101A", commands[0])
        for command in commands:  # as copied, from another folder
            done = subprocess.run(command, shell=True, cwd=self.tmp.name, env=environment(),
                                  capture_output=True, text=True, timeout=60)
            self.assertEqual(done.returncode, 0, command + "\n" + done.stdout + done.stderr)

        archive = os.path.join(self.folder, "dozimetar-demo.sqlite")
        listed = subprocess.run([EXPORT_BIN, "--archive", archive, "--list"], env=environment(),
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertIn("1234", listed.stdout)  # the simulated instrument's number
        page = shlex.split(commands[1])[-1]
        self.assertEqual(os.path.dirname(page), self.folder)
        with open(page, encoding="utf-8") as f:
            self.assertIn("1234", f.read())

    def test_without_a_saved_data_file_there_is_nothing_to_import(self):
        since = os.path.join(self.tmp.name, "since")
        open(since, "w").close()
        self.assertEqual(self.lines(since), "The demo saved no data file (H in the read-out "
                         "menu saves one): nothing to import.\n")


if __name__ == "__main__":
    unittest.main()
