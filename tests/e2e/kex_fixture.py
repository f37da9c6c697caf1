"""Data files as the read-out writes them, made up for the exporter's tests:
one dosimeter, a start time, and a record an hour whose running total grows
by a fixed step.  Factor C is 100 (sensitivity 26214)."""
import decimal
import os


def dose_text(impulses):
    usv = decimal.Decimal(impulses * 100) / 26214
    return str(usv.quantize(decimal.Decimal("0.1"), rounding=decimal.ROUND_HALF_UP))


def kex_bytes(dosimeter=1234, user="Ivana", records=40, step=1000, start=(2026, 11, 2, 7, 0, 0),
              read_out=(2026, 11, 30, 15, 0, 0)):
    """The bytes of a data file of `records` records, `step` impulses apart."""
    y, mo, d, h, mi, s = start
    ry, rmo, rd, rh, rmi, rs = read_out
    total = records * step
    name = user.encode("cp852")[:16].ljust(16)
    lines = [b"",
             b"  Dozimetar broj: %d" % dosimeter,
             b"  Korisnik: " + name,
             b"  Startno vrijeme   : %d.%d.%d. %02d:%02d:%02d" % (d, mo, y, h, mi, s),
             b"  Vrijeme ocitavanja: %d.%d.%d. %02d:%02d:%02d" % (rd, rmo, ry, rh, rmi, rs),
             b"  Instrument je podesen na Cs137",
             b"  ukupna doza: %9s uSv %11d impulsa" % (dose_text(total).encode(), total),
             b"  %d zapisa u memoriji  Brojac: %d" % (records, records),
             b"  Osjetljivost: 26214   4   1   26214   1"]
    for i in range(1, records + 1):
        lines.append(b"%3d:%6d%3d%3d%9d%4d" % (i, i, 0, 0, i * step, 0))
    return b"\r\n".join(lines) + b"\r\n"


def write_kex(folder, name, **fields):
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(kex_bytes(**fields))
    return path
