"""Windows paths in both programs under Wine, as a table: `\\` and `/`, a
drive letter, `..`, a path longer than 260 characters and Croatian letters
for the exporter's --archive, -o and --copy-archive and the station's
--archive; Windows' device names, a drive that does not exist and a network
path each refused with their own reason; * and ? expanded by the exporter,
and a pattern that matches nothing named.  The environment names the
programs as for the other Wine tests."""
import os
import shutil
import subprocess
import tempfile
import unittest

import pexpect

import wine_harness

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.normpath(os.path.join(HERE, "..", "..", "data"))
WINDOWS_EXPORT = os.environ.get("DOZIMETAR_WINDOWS_EXPORT_EXE") or os.path.join(
    os.path.dirname(wine_harness.EXE), "export", "dozimetar-export.exe")
LONG = "\\".join(["mapa-šđčćž-%02d" % n for n in range(20)])  # about 300 characters


class WindowsPaths(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        wine_harness.skip_without_windows_build()
        wine_harness.prepare_prefix()

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="dz-wine-paths-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.work = os.path.join(self.tmp, "work")
        for folder in ("work/sub", "arh", "work/sub/" + LONG.replace("\\", "/")):
            os.makedirs(os.path.join(self.tmp, folder), exist_ok=True)
        shutil.copy(os.path.join(DATA, "golden", "2342004F.KEX"), self.work)
        # C: of the prefix, as a Windows desk's own disk.
        self.c_folder = "dz-paths-%d" % os.getpid()
        self.c_linux = os.path.join(wine_harness.PREFIX, "drive_c", "users", "Public",
                                    self.c_folder)
        os.makedirs(self.c_linux, exist_ok=True)
        self.addCleanup(shutil.rmtree, self.c_linux, True)

    def run_exe(self, exe, *args):
        proc = subprocess.run([*wine_harness.WINE, exe, *args], cwd=self.work,
                              env=dict(wine_harness.wine_environment(), DOZIMETAR_SOUND="off",
                                       DOZIMETAR_GRAPHICS="none", NO_COLOR="1"),
                              capture_output=True, timeout=120, stdin=subprocess.DEVNULL)
        return (proc.returncode, proc.stdout.decode("utf-8", "replace"),
                proc.stderr.decode("utf-8", "replace").replace("\r\n", "\n"))

    def linux_path(self, windows):
        """Where a path the program was given lies on this machine."""
        windows = windows.replace("/", "\\")
        if windows.startswith("C:\\"):
            return os.path.join(wine_harness.PREFIX, "drive_c",
                                *windows[3:].replace("/", "\\").split("\\"))
        return os.path.normpath(os.path.join(self.work, *windows.replace("/", "\\").split("\\")))

    def test_archives_outputs_and_copies_by_every_form_of_path(self):
        c = "C:\\users\\Public\\%s\\" % self.c_folder
        paths = ["sub\\new.sqlite", "sub/slash.sqlite", c + "full.sqlite", "..\\arh\\up.sqlite",
                 "sub\\Žužić Đurđa.sqlite", "sub\\" + LONG + "\\long.sqlite",
                 c.replace("\\", "/") + "forward.sqlite"]
        for path in paths:
            with self.subTest(path):
                code, out, err = self.run_exe(WINDOWS_EXPORT, "--archive", path, "2342004F.KEX")
                self.assertEqual(code, 0, err)
                self.assertTrue(os.path.isfile(self.linux_path(path)), path)
                code, out, err = self.run_exe(WINDOWS_EXPORT, "--archive", path, "--list")
                self.assertEqual(code, 0, err)
                self.assertIn("1234", out)
                copy = path[:-len(".sqlite")] + "-copy.sqlite"
                code, out, err = self.run_exe(WINDOWS_EXPORT, "--copy-archive", path, copy)
                self.assertEqual(code, 0, err)
                self.assertTrue(os.path.isfile(self.linux_path(copy)), copy)
                backup = path[:-len(".sqlite")] + "-backup.sqlite"
                code, out, err = self.run_exe(WINDOWS_EXPORT, "--archive", path, "--backup",
                                              backup)
                self.assertEqual(code, 0, err)
                self.assertTrue(os.path.isfile(self.linux_path(backup)), backup)
                csv = path[:-len(".sqlite")] + ".csv"
                code, out, err = self.run_exe(WINDOWS_EXPORT, "-o", csv, "2342004F.KEX")
                self.assertEqual(code, 0, err)
                with open(self.linux_path(csv), encoding="utf-8") as f:
                    self.assertIn("2342004F.KEX", f.read())

    def test_devices_missing_drives_and_network_paths_each_say_why(self):
        cases = [
            (["-o", "PRN.csv", "2342004F.KEX"], "PRN.csv: cannot be written: PRN is a printer "
                                                 "port of Windows, not a file name"),
            (["-o", "sub\\COM3.csv", "2342004F.KEX"], "COM3 is a serial port of Windows"),
            (["-o", "con.txt", "2342004F.KEX"], "CON is the console of Windows"),
            (["-o", "Q:\\izvoz\\today.csv", "2342004F.KEX"], "drive Q: does not exist"),
            (["AUX.KEX"], "AUX.KEX: error: AUX is a serial port of Windows, not a file name"),
            (["--archive", "Q:\\reg.sqlite", "2342004F.KEX"],
             "Q:\\reg.sqlite: refused: drive Q: does not exist"),
            (["--archive", "LPT1.sqlite", "2342004F.KEX"], "LPT1 is a printer port of Windows"),
            (["--archive", "\\\\server\\share\\reg.sqlite", "--list"],
             "the network path \\\\server\\share cannot be reached: "),
            (["*.HEX"], "*.HEX: error: no such file"),
            (["sub\\2???.KEX"], "sub\\2???.KEX: error: no such file"),
        ]
        for args, words in cases:
            with self.subTest(args):
                code, out, err = self.run_exe(WINDOWS_EXPORT, *args)
                self.assertEqual(code, 1, err)
                self.assertIn(words, err)
        self.assertEqual(sorted(os.listdir(self.work)), ["2342004F.KEX", "sub"])

    def test_con_is_the_console_whatever_standard_output_is(self):
        """-o CON writes the CSV on the console window in its own letters, also
        when standard output goes to a file; -o - writes to standard output."""
        with open(os.path.join(DATA, "golden", "2342004F.KEX"), "rb") as f:
            text = f.read().split(b"\r\n")
        text[2] = "  Korisnik: Žužić Đurđa".encode("cp852")
        with open(os.path.join(self.work, "0770001X.KEX"), "wb") as f:
            f.write(b"\r\n".join(text))
        child = pexpect.spawn(wine_harness.WINE[0],
                              [*wine_harness.WINE[1:], "cmd", "/c",
                               "Z:" + WINDOWS_EXPORT.replace("/", "\\"),
                               "-o", "CON", "0770001X.KEX", ">", "out.txt"],
                              cwd=self.work, env=wine_harness.wine_environment(), timeout=60,
                              dimensions=(wine_harness.ROWS, wine_harness.COLUMNS))
        screen = wine_harness.Screen()
        while True:
            try:
                screen.feed(child.read_nonblocking(65536, timeout=30))
            except (pexpect.EOF, pexpect.TIMEOUT):
                break
        child.close()
        self.assertEqual(child.exitstatus, 0, screen.text())
        self.assertIn("0770001X.KEX,1234,Žužić Đurđa,1,", screen.text())
        with open(os.path.join(self.work, "out.txt"), "rb") as f:
            self.assertEqual(f.read(), b"")
        code, out, err = self.run_exe(WINDOWS_EXPORT, "-o", "-", "0770001X.KEX")
        self.assertEqual(code, 0, err)
        self.assertIn("0770001X.KEX,1234,Žužić Đurđa,1,", out)
        self.assertFalse(os.path.exists(os.path.join(self.work, "-")))

    def test_wildcards_take_every_match_in_the_order_of_linux(self):
        for name in ("0770001X.KEX", "b.kex", "2342004F.KEX.~1~"):
            shutil.copy(os.path.join(DATA, "golden", "2342004F.KEX"), os.path.join(self.work, name))
        code, out, err = self.run_exe(WINDOWS_EXPORT, "*.KEX", "*.KEX.~*~")
        self.assertEqual(code, 0, err)
        files = []
        for line in out.splitlines()[1:]:
            name = line.split(",")[0]
            if not files or files[-1] != name:
                files.append(name)
        self.assertEqual(files, ["0770001X.KEX", "2342004F.KEX", "b.kex", "2342004F.KEX.~1~"])

    def test_the_station_takes_its_archive_by_any_path_and_refuses_what_it_cannot_open(self):
        c = "C:\\users\\Public\\%s\\" % self.c_folder
        os.makedirs(os.path.join(self.c_linux, "st1"))
        cases = [
            ("Q:\\reg.sqlite", "drive Q: does not exist"),
            ("\\\\server\\share\\reg.sqlite", "the network path \\\\server\\share cannot be reached"),
            ("PRN.sqlite", "PRN is a printer port of Windows"),
            (c + "missing\\reg.sqlite", ""),
        ]
        for archive, words in cases:
            with self.subTest(archive):
                code, out, err = self.run_exe(wine_harness.EXE, "--station", "--archive", archive)
                self.assertEqual(code, 8, out + err)
                self.assertIn("Stanica ne pocinje: arhiva %s: %s" % (archive, words), out)
        for archive in (c + "st1\\register.sqlite", "sub\\" + LONG + "\\st.sqlite"):
            with self.subTest(archive):
                dz = wine_harness.WineDozimetar(self.work, args=("--station", "--archive", archive))
                try:
                    dz.expect("Stanica: cekam dozimetar", timeout=60)
                    self.assertTrue(os.path.isfile(self.linux_path(archive)), archive)
                    dz.send(wine_harness.ESC)
                    self.assertEqual(dz.wait_exit(), 0)
                finally:
                    dz.close()


class NetworkDrive(unittest.TestCase):
    """A prefix of its own whose drive N: Wine reports as a network drive
    (HKLM\\Software\\Wine\\Drives), leading to a folder of the test: an
    SQLite archive there is refused by both programs, and opens with
    --allow-network-archive."""

    @classmethod
    def setUpClass(cls):
        wine_harness.skip_without_windows_build()
        cls.prefix = os.path.join(os.path.dirname(os.path.abspath(wine_harness.PREFIX)),
                                  "wine-network-drive")
        cls.addClassCleanup(wine_harness.stop_server, cls.prefix)
        cls.env = dict(wine_harness.wine_environment(), WINEPREFIX=cls.prefix,
                       DOZIMETAR_SOUND="off", DOZIMETAR_GRAPHICS="none", NO_COLOR="1")
        prefix_script = os.path.join(wine_harness.SCRIPTS, "wine-prefix")
        subprocess.run([prefix_script, cls.prefix], check=True)
        subprocess.run(wine_harness.WINE + ["reg", "add", "HKLM\\Software\\Wine\\Drives", "/v",
                                            "n:", "/t", "REG_SZ", "/d", "network", "/f"],
                       env=cls.env, check=True, capture_output=True, timeout=60)
        # Wine's device manager reads the drives and their types when its
        # server starts: N: leads to the test's share from then on.
        cls.tmp = tempfile.mkdtemp(prefix="dz-wine-network-")
        cls.share = os.path.join(cls.tmp, "share")
        os.mkdir(cls.share)
        cls.link = os.path.join(cls.prefix, "dosdevices", "n:")
        if os.path.lexists(cls.link):
            os.unlink(cls.link)
        os.symlink(cls.share, cls.link)
        subprocess.run(["wineserver", "-k"], env=cls.env)
        subprocess.run(["wineserver", "-w"], env=cls.env)
        subprocess.run([prefix_script, cls.prefix], check=True)

    @classmethod
    def tearDownClass(cls):
        os.unlink(cls.link)
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.work = os.path.join(self.tmp, "work")
        os.mkdir(self.work)
        self.addCleanup(shutil.rmtree, self.work, True)
        shutil.copy(os.path.join(DATA, "golden", "2342004F.KEX"), self.work)

    def run_exe(self, exe, *args):
        proc = subprocess.run([*wine_harness.WINE, exe, *args], cwd=self.work, env=self.env,
                              capture_output=True, timeout=120, stdin=subprocess.DEVNULL)
        return (proc.returncode, proc.stdout.decode("utf-8", "replace"),
                proc.stderr.decode("utf-8", "replace"))

    def test_an_archive_on_a_network_drive_is_refused_unless_allowed(self):
        code, out, err = self.run_exe(WINDOWS_EXPORT, "--archive", "N:\\reg.sqlite", "2342004F.KEX")
        self.assertEqual(code, 1, err)
        self.assertIn("N:\\reg.sqlite: refused: on a network drive (N:), where SQLite's locking "
                      "does not hold", err)
        self.assertIn("PostgreSQL register", err)
        self.assertEqual(os.listdir(self.share), [])
        code, out, err = self.run_exe(wine_harness.EXE, "--station", "--archive", "N:\\st.sqlite")
        self.assertEqual(code, 8, out)
        self.assertIn("Stanica ne pocinje: arhiva N:\\st.sqlite: on a network drive (N:)", out)
        self.assertEqual(os.listdir(self.share), [])

        code, out, err = self.run_exe(WINDOWS_EXPORT, "--archive", "N:\\reg.sqlite",
                                      "--allow-network-archive", "2342004F.KEX")
        self.assertEqual(code, 0, err)
        self.assertEqual(os.listdir(self.share), ["reg.sqlite"])
        code, out, err = self.run_exe(WINDOWS_EXPORT, "--archive", "N:\\reg.sqlite", "--list")
        self.assertEqual(code, 1, err)  # leave is for one run only
        code, out, err = self.run_exe(WINDOWS_EXPORT, "--archive", "N:\\reg.sqlite", "--list",
                                      "--allow-network-archive")
        self.assertEqual(code, 0, err)
        self.assertIn("1234", out)


if __name__ == "__main__":
    unittest.main()
