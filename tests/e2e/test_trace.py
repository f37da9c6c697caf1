"""DOZIMETAR_TRACE never holds the program up: a FIFO that nobody reads is
refused with a message and the main screen comes, and a trace that cannot be
written is said once on the screen while the program goes on."""
import os
import shutil
import tempfile
import unittest

from harness import Rig, Dozimetar

READOUT_PROMPT = "?-Info  !-Novo ime  V-Mjerni podaci  T-Podesi vrijeme  Q-Quit=>"


class Trace(unittest.TestCase):
    def test_a_fifo_that_nobody_reads(self):
        tmp = tempfile.mkdtemp(prefix="dz-trace-")
        self.addCleanup(shutil.rmtree, tmp, True)
        fifo = os.path.join(tmp, "trace")
        os.mkfifo(fifo)
        dz = Dozimetar(env={"DOZIMETAR_TRACE": fifo})
        self.addCleanup(dz.close)
        dz.expect_exact("DOZIMETAR_TRACE: %s: No such device or address - a FIFO that nobody "
                        "reads\r\n" % fifo, timeout=5)
        dz.main_screen()
        self.assertEqual(dz.quit(), 0)

    def test_a_full_disk(self):
        with Rig(env={"DOZIMETAR_TRACE": "/dev/full"}) as rig:
            rig.dz.expect_exact("DOZIMETAR_TRACE: /dev/full: No space left on device - the trace "
                                "ends here\r\n", timeout=5)
            rig.dz.main_screen()
            rig.dz.send(" ")
            rig.dz.expect_exact("transfer ok\r\n", timeout=5)
            rig.dz.expect_exact(READOUT_PROMPT, timeout=5)
            rig.dz.send("q")
            rig.dz.expect_exact("disconnected")
            rig.dz.main_screen()
            self.assertNotIn("DOZIMETAR_TRACE", rig.dz.before())
            self.assertEqual(rig.dz.quit(), 0)


if __name__ == "__main__":
    unittest.main()
