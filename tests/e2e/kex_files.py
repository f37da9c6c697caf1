"""Data files as dozimetar saves them, made up for the exporter's tests: one
dosimeter's measuring period (its start time) read out after `count` records,
so that read-outs of one period with growing counts overlap as real ones do."""
import datetime


def record_line(i, hours, minutes, seconds, total, kind):
    return "%3d:%6d%3d%3d%9d%4d" % (i, hours, minutes, seconds, total, kind)


def data_file(dosimeter, count, user="Horvat Ivan", start=(2021, 3, 1, 8, 0, 0), step=26,
              every_hours=1):
    """The text of a read-out after `count` records, one every `every_hours`,
    `step` impulses each."""
    begin = datetime.datetime(*start)
    readout = begin + datetime.timedelta(hours=every_hours * count + 1)
    end = "\r\n"
    name = user.ljust(16)[:16]
    lines = ["", "  Dozimetar broj: %d" % dosimeter, "  Korisnik: %s" % name,
             "  Startno vrijeme   : %d.%d.%d. %02d:%02d:%02d" % (
                 begin.day, begin.month, begin.year, begin.hour, begin.minute, begin.second),
             "  Vrijeme ocitavanja: %d.%d.%d. %02d:%02d:%02d" % (
                 readout.day, readout.month, readout.year, readout.hour, readout.minute,
                 readout.second),
             "  Instrument je podesen na Cs137"]
    last = step * count
    lines.append("  ukupna doza: %9.1f uSv    %8d impulsa" % (last * 100.0 / 26214, last))
    lines.append("  %d zapisa u memoriji  Brojac: %d" % (count, count))
    lines.append("  Osjetljivost: 26214   4   1   26214   1")
    for i in range(1, count + 1):
        lines.append(record_line(i, every_hours * i, 0, 0, step * i, 0))
    return end.join(lines) + end


def write(path, text):
    with open(path, "w", encoding="cp852", newline="") as f:
        f.write(text)
    return path
