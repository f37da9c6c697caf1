"""Archives as earlier exporters left them, at any size: the schema-1 test
archive (no page checksums, a write-ahead log) grown with made-up read-outs
of further dosimeters, written with Python's SQLite the way that exporter
wrote its rows.

    grow_schema1(path, megabytes)   copies the test archive to `path` and
                                    adds read-outs until it has that size"""
import datetime
import hashlib
import os
import shutil
import sqlite3

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "archive")
SCHEMA1 = os.path.join(DATA, "schema1.sqlite")


def _read_out_rows(db, dosimeter, day, records):
    """One measuring period of `dosimeter` started on 2026-`day` at 08:00
    with one read-out of `records` records an hour apart (factor C 100)."""
    start = datetime.datetime(2026, 1, 1, 8) + datetime.timedelta(days=day)
    start_bytes = bytes([start.year - 1900, start.month, start.day, start.hour, 0, 0])
    read_out = start + datetime.timedelta(hours=records + 1)
    user = "Nositelj %d" % dosimeter
    total = records * 1000 + 250
    db.execute("INSERT OR REPLACE INTO dosimeters VALUES (?, ?, ?)",
               (dosimeter, user, read_out.isoformat()))
    period = db.execute("INSERT INTO periods (dosimeter, start_bytes, start_time) "
                        "VALUES (?, ?, ?)",
                        (dosimeter, start_bytes, start.isoformat())).lastrowid
    name = "%07dT.KEX" % (dosimeter * 100 + day % 100)
    db.execute(
        "INSERT INTO readouts (period, file_name, content_hash, readout_time, start_time, user, "
        "source, unit_in_file, total_dose_shown, total_impulses, total_dose_usv, records_kept, "
        "stored_records, records_in_file, factor_c, calibration, warnings, imported_at) "
        "VALUES (?, ?, ?, ?, ?, ?, 'Cs137', 'uSv', ?, ?, ?, 1, ?, ?, 100, '26214 4 1 26214 1', "
        "'', '2026-12-25T22:12:25')",
        (period, name, hashlib.sha256(b"%d/%d" % (dosimeter, day)).hexdigest(),
         read_out.isoformat(), start.isoformat(), user, "%.1f" % (total * 100 / 26214), total,
         total * 100 / 26214, records, records))
    db.executemany(
        "INSERT INTO records VALUES (?, ?, ?, ?, ?, ?, 0)",
        ((period, n, n * 3600, (start + datetime.timedelta(hours=n)).isoformat(), n * 1000,
          n * 1000 * 100 / 26214) for n in range(1, records + 1)))


def grow_schema1(path, megabytes, records=250):
    """The schema-1 test archive at `path`, grown to at least `megabytes` MB
    (10^6 bytes) with read-outs of `records` records each; returns how many
    read-outs it holds."""
    shutil.copy(SCHEMA1, path)
    target = megabytes * 1e6
    db = sqlite3.connect(path, isolation_level=None)
    db.execute("PRAGMA journal_mode=DELETE")
    dosimeter = 2000
    while os.path.getsize(path) < target:
        # One read-out a commit while the file is small, so that it ends
        # near its size; fifty at a time above.
        batch = 1 if os.path.getsize(path) < 2e6 else 50
        db.execute("BEGIN")
        for _ in range(batch):
            _read_out_rows(db, dosimeter, dosimeter % 300, records)
            dosimeter += 1
        db.execute("COMMIT")
    # Back to the write-ahead log the old exporter kept it in.
    db.execute("PRAGMA journal_mode=WAL")
    count = db.execute("SELECT count(*) FROM readouts").fetchone()[0]
    db.close()
    return count
