"""A few faults of the read-out's fault matrix through the real programs:
dozimetar-sim changes or loses one byte of a 50-record read-out, and
`dozimetar --read-out` either saves the clean run's files byte for byte (the
read-out time apart) with exit code 0, or saves nothing and says why with exit
code 4.  The station with --archive puts the clean run's data into its
archive, whatever byte of the summary changed.

Every byte position is tried in-process against the simulated instrument
(tests/unit/station_read_out_fault_matrix_test.cpp); these runs show that the
real serial line, the real simulator and the real files agree with it.
"""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import sim_control
from harness import ESC, Dozimetar
from test_fault_matrix import BLOCK, CONNECT, RAM_REPLY, STILL, SUM, TRAILER, VERSION
from test_station import EXPORT_BIN, files_of, masked, read_out

RECORDS = 50
# Bytes the instrument sends for a read-out, numbered from 1 as the simulator
# counts them: the connect, the configuration, the version twice, the
# summary's five RAM reads in two passes, then the download.
VERSION_VALUE = CONNECT + BLOCK + SUM + TRAILER + 1
SUMMARY_START = CONNECT + BLOCK + SUM + TRAILER + 2 * VERSION
PASS = 5 * RAM_REPLY


def summary_value(read, k=0):
    """The value byte of summary read `read` (0: pointer high ... 4: dose
    low) in pass k."""
    return SUMMARY_START + PASS * k + RAM_REPLY * read + 1


DOSE_HIGH = 2  # the read of RAM 0x38
DOWNLOAD = SUMMARY_START + 2 * PASS + 1
RECORD_TOTAL = DOWNLOAD + 2 + 8 * (RECORDS // 2) + 4  # a running total's high byte


class ReadOutFaults(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-readout-faults-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.state = os.path.join(self.tmp, "instrument.json")
        sim_control.make_state(self.state, "--records", str(RECORDS), "--dosimeter", "1234",
                               *STILL)
        self.runs = 0

    def run_read_out(self, *faults):
        """--read-out on the instrument with `faults`: exit code, last line,
        files; the instrument afterwards."""
        self.runs += 1
        folder = os.path.join(self.tmp, "run%d" % self.runs)
        os.mkdir(folder)
        sim = sim_control.start_sim(*STILL, *faults, "--state", self.state, tmpdir=folder)
        try:
            code, lines = read_out(sim.device, folder)
        finally:
            sim.stop()
        return code, lines[-2], files_of(folder), sim.read_state()

    def test_each_fault_saves_the_clean_files_or_nothing(self):
        before = sim_control.read_state_file(self.state)
        code, clean_line, clean, _ = self.run_read_out()
        self.assertEqual(code, 0, clean_line)
        self.assertEqual(len(clean), 2)
        never_agree = []
        for k in range(5):
            never_agree += ["--corrupt-byte", "%d:%d" % (summary_value(4, k), 1 << k)]
        cases = [
            # A changed byte of the summary or the version is read again: the
            # clean run's files.
            ("dose high byte inverted", ["--corrupt-byte", str(summary_value(DOSE_HIGH))], 0, ""),
            ("dose high byte of the second pass flipped",
             ["--corrupt-byte", "%d:0x40" % summary_value(DOSE_HIGH, 1)], 0, ""),
            ("record pointer flipped", ["--corrupt-byte", "%d:0x01" % summary_value(1)], 0, ""),
            ("version flipped to an mR firmware", ["--corrupt-byte", "%d:0x40" % VERSION_VALUE],
             0, ""),
            # What cannot be read again saves nothing.
            ("dose byte lost", ["--drop-byte", str(summary_value(DOSE_HIGH))], 4,
             "GRESKA: instrument ne odgovara"),
            ("dose never the same twice", never_agree, 4,
             "GRESKA: sazetak: vrijednosti s instrumenta nisu potvrdjene"),
            ("record total changed", ["--corrupt-byte", str(RECORD_TOTAL)], 4,
             "GRESKA: zapisi: wrong chksum"),
        ]
        for name, faults, expected, words in cases:
            with self.subTest(name):
                code, line, files, after = self.run_read_out(*faults)
                self.assertEqual(code, expected, line)
                self.assertIn(words, line)
                if expected == 0:
                    self.assertEqual(line, clean_line)
                    self.assertEqual(sorted(files), sorted(clean))
                    for f in clean:
                        self.assertEqual(masked(files[f]), masked(clean[f]), f)
                else:
                    self.assertEqual(files, {})
                # The instrument as it was.
                self.assertEqual(after.config, before.config)
                self.assertEqual(after.events, before.events)
                self.assertEqual(after.ram[0x38:0x3B], before.ram[0x38:0x3B])

    def station_archive(self, *faults):
        """The station reads the instrument with `faults` into an archive of
        its own: the archive's CSV of the whole period."""
        self.runs += 1
        folder = os.path.join(self.tmp, "station%d" % self.runs)
        os.mkdir(folder)
        archive = os.path.join(folder, "doses.db")
        port = os.path.join(folder, "COM1")
        dz = Dozimetar(("--station", "--archive", archive), com1=port, cwd=folder, timeout=30)
        self.addCleanup(dz.close)
        dz.expect_exact("Stanica: cekam dozimetar")
        sim = sim_control.start_sim(*STILL, *faults, "--state", self.state, tmpdir=folder,
                                    link=port)
        self.addCleanup(sim.stop)
        dz.expect(r"\r\n(\d\d:\d\d:\d\d  Dozimetar broj: 1234  .*)\r\n")
        line = dz.child.match.group(1)
        dz.send(ESC)
        self.assertEqual(dz.wait_exit(), 0)
        self.assertIn("  arhivirano", line)
        csv = subprocess.run([EXPORT_BIN, "--archive", archive, "--period",
                              "2000-01-01..2099-12-31", "--csv"],
                             capture_output=True, text=True, check=True).stdout
        return line, csv

    def test_the_station_archives_the_clean_data_whatever_summary_byte_changed(self):
        clean_line, clean = self.station_archive()
        self.assertIn("1234", clean)
        for faults in (["--corrupt-byte", str(summary_value(DOSE_HIGH))],
                       ["--corrupt-byte", "%d:0x01" % summary_value(4, 1)]):
            with self.subTest(faults):
                line, csv = self.station_archive(*faults)
                self.assertEqual(line[8:], clean_line[8:])  # the time of day apart
                self.assertEqual(csv, clean)


if __name__ == "__main__":
    unittest.main()
