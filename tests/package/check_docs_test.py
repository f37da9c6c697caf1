"""scripts/check-docs refuses what a reader of the documents would trip
over: a README grown to 300 lines, a link to a file that is not there, and a
link to a section that no heading makes, a file of the tree named in code
that is not there; and passes the anchors GitHub makes
of headings with code, colons and a repeated title."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-docs")

GUIDE = """# A guide

## A read-out from a script: `--read-out`

## Notes

### Notes

```sh
[not a link](nowhere.md)
```
"""


class CheckDocs(unittest.TestCase):
    def check(self, readme, guide=GUIDE):
        with tempfile.TemporaryDirectory() as tree:
            os.mkdir(os.path.join(tree, "docs"))
            with open(os.path.join(tree, "README.md"), "w", encoding="utf-8") as f:
                f.write(readme)
            with open(os.path.join(tree, "docs", "guide.md"), "w", encoding="utf-8") as f:
                f.write(guide)
            run = subprocess.run([sys.executable, CHECK, tree], capture_output=True, text=True)
            return run.returncode, run.stdout.replace(tree + "/", "")

    def test_good_links_pass(self):
        readme = ("See [the guide](docs/guide.md), [its script](docs/guide.md#a-read-out-from-a-script---read-out),\n"
                  "[notes again](docs/guide.md#notes-1) and [the web](https://example.org/x.md).\n"
                  "`[code](missing.md)` is no link; `docs/guide.md` is there, and\n"
                  "`src/NAME/`, `tests/data/sessions/<name>/` and `src/*.h` are no file of the tree.\n")
        self.assertEqual(self.check(readme), (0, ""))

    def test_faults_are_named_with_their_line(self):
        cases = [
            ("line\n" * 300, "README.md: 300 lines: the front door stays under 300"),
            ("one\n[gone](docs/gone.md)\n", "README.md:2: docs/gone.md does not exist"),
            ("[x](docs/guide.md#read-out)\n", "README.md:1: docs/guide.md has no section #read-out"),
            ("in `src/data/firmware.cpp:12`\n", "README.md:1: names src/data/firmware.cpp, which is not in the tree"),
        ]
        for readme, fault in cases:
            with self.subTest(fault=fault):
                code, out = self.check(readme)
                self.assertEqual(code, 1)
                self.assertIn(fault, out)

    def test_a_guides_own_sections_are_checked(self):
        code, out = self.check("fine\n", GUIDE + "[up](#notes-2)\n")
        self.assertEqual(code, 1)
        self.assertIn("docs/guide.md:12: this file has no section #notes-2", out)


if __name__ == "__main__":
    unittest.main()
