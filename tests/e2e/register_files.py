"""Made-up read-outs for the dose register's tests: two wearers of dosimeter
1234 (a hand-over between two read-outs of one measuring period), a dose
reset after a read-out, and dosimeter 77 across the end of summer time.  The
summary's total of each read-out is above its last record's by the dose
since that record.  Factor C is 100 (sensitivity 26214).

    python3 register_files.py FOLDER   writes the files into FOLDER

tests/data/archive/schema1.sqlite is these files imported, in this order and
under TZ=Europe/Zagreb, by the exporter of schema 1 (commit 0c32f25)."""
import decimal
import os
import sys


def dose_text(impulses):
    usv = decimal.Decimal(impulses * 100) / 26214
    return str(usv.quantize(decimal.Decimal("0.1"), rounding=decimal.ROUND_HALF_UP))


def kex(dosimeter, user, start, read_out, records, step=1000, extra=0):
    y, mo, d, h, mi, s = start
    ry, rmo, rd, rh, rmi, rs = read_out
    total = records * step + extra
    lines = [b"",
             b"  Dozimetar broj: %d" % dosimeter,
             b"  Korisnik: " + user.encode("cp852")[:16].ljust(16),
             b"  Startno vrijeme   : %d.%d.%d. %02d:%02d:%02d" % (d, mo, y, h, mi, s),
             b"  Vrijeme ocitavanja: %d.%d.%d. %02d:%02d:%02d" % (rd, rmo, ry, rh, rmi, rs),
             b"  Instrument je podesen na Cs137",
             b"  ukupna doza: %9s uSv %11d impulsa" % (dose_text(total).encode(), total),
             b"  %d zapisa u memoriji  Brojac: %d" % (records, records),
             b"  Osjetljivost: 26214   4   1   26214   1"]
    for i in range(1, records + 1):
        lines.append(b"%3d:%6d%3d%3d%9d%4d" % (i, i, 0, 0, i * step, 0))
    return b"\r\n".join(lines) + b"\r\n"


# (file name, wearer, bytes); the doses each wearer carries, in impulses.
READ_OUTS = [
    ("A.KEX", "Babić Željka", kex(1234, "Babić Željka", (2026, 10, 20, 8, 0, 0),
                                  (2026, 10, 21, 14, 30, 0), 30, extra=400)),
    ("B.KEX", "Đurić Željka", kex(1234, "Đurić Željka", (2026, 10, 20, 8, 0, 0),
                                  (2026, 10, 22, 20, 30, 0), 60, extra=300)),
    ("C.KEX", "Đurić Željka", kex(1234, "Đurić Željka", (2026, 10, 22, 21, 0, 0),
                                  (2026, 10, 23, 17, 30, 0), 20, extra=100)),
    ("D.KEX", "Horvat Ivan", kex(77, "Horvat Ivan", (2026, 10, 24, 20, 0, 0),
                                 (2026, 10, 25, 9, 0, 0), 12, step=500)),
]
WEARER_IMPULSES = {"Babić Željka": 30400, "Đurić Željka": 60300 - 30400 + 20100,
                   "Horvat Ivan": 6000}


def write_all(folder, read_outs=None):
    """Writes (name, ..., bytes) of `read_outs` (these files by default) into FOLDER."""
    paths = []
    for name, *_, data in read_outs or READ_OUTS:
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        paths.append(path)
    return paths


if __name__ == "__main__":
    write_all(sys.argv[1])
