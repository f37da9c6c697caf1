"""Made-up read-outs of a small office's half year, for the register's tests of
persons, corrections and names: a name typed without its diacritics for some
months ("Cacic Duro" beside "Čačić Đuro"), a typo ("Kranjcevic Marko"), a
missed hand-over (Novak Ivo typed on 102 before the read-out that closes
Šimić Ana's month), a read-out with no name, and names whose order the
Croatian alphabet decides.  Every read-out ends its measuring period (a dose
reset after it), as a desk that reads out monthly does: each file holds one
wearer's month, 48 records one an hour from the period's start and the dose
since the last record.  Factor C is 100.

    python3 office_files.py FOLDER   writes the files into FOLDER

tests/data/archive/schema2.sqlite is these files imported, in this order and
under TZ=Europe/Zagreb, by the exporter of schema 2; schema2_answers.txt
beside it holds what that exporter answered (see test_persons.py)."""
import sys

import register_files
from register_files import kex

MONTHS = [(2026, 1, 5), (2026, 2, 2), (2026, 3, 2), (2026, 4, 1), (2026, 5, 4)]

# (dosimeter, impulses a record, the names of its four read-outs, month by month)
WEARERS = [
    (101, 10650, ["Čačić Đuro", "Čačić Đuro", "Cacic Duro", "Čačić Đuro"]),
    (102, 4000, ["Šimić Ana", "Novak Ivo", "Ćosić Petra", "Novak Ivo"]),
    (103, 2500, ["Kranjcevic Marko", "", "Kranjčević Marko", "Žužić Ema"]),
    (104, 1500, ["Kovač Lana", "Đurić Lana", "Kovač Lana", "Anić Tea"]),
]


def read_outs():
    """(file name, bytes), in the order of their import."""
    files = []
    for month in range(4):
        start = MONTHS[month] + (10, 0, 0)
        read_out = MONTHS[month + 1] + (9, 30, 0)
        for dosimeter, step, names in WEARERS:
            name = "D%d_%02d.KEX" % (dosimeter, month + 1)
            files.append((name, kex(dosimeter, names[month], start, read_out, 48, step=step,
                                    extra=step // 2)))
    return files


def write_all(folder):
    return register_files.write_all(folder, read_outs())


if __name__ == "__main__":
    write_all(sys.argv[1])
