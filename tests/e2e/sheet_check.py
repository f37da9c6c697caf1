"""Reads a spreadsheet the exporter wrote (with openpyxl) and holds it against
the CSV of the same table: the same header (each column of instants followed
by its offset column), and in every row the same figures, as typed cells."""
import csv
import datetime
import io
import re

import openpyxl

ISO = re.compile(r"^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)([+-]\d\d:\d\d)$")
DECIMAL = re.compile(r"^-?\d+\.\d{4}$")
INTEGER = re.compile(r"^-?\d+$")
# Columns of words or lists that may look like a number ("1234", an OIB):
# text in the sheet as in the CSV.
TEXT_COLUMNS = {"oib", "dosimeters", "corrections", "person", "user", "wearer", "name", "file",
                "to_person", "to_wearer", "made_by", "reason"}


def csv_rows(text, delimiter=","):
    return list(csv.reader(io.StringIO(text, newline=""), delimiter=delimiter))


def sheet(path):
    """The one sheet of the workbook at `path`."""
    book = openpyxl.load_workbook(path)
    assert len(book.worksheets) == 1, book.sheetnames
    return book.worksheets[0]


def sheet_rows(ws):
    return [list(r) for r in ws.iter_rows(values_only=True)]


def assert_cell_is(test, field, cells, where):
    """`field` of the CSV against the sheet cells it became (one, or two for an
    instant); returns how many cells it took."""
    value = cells[0]
    instant = ISO.match(field)
    if instant and where["column"] not in where["text"]:
        test.assertIsInstance(value, datetime.datetime, where)
        test.assertEqual(value.strftime("%Y-%m-%dT%H:%M:%S"), instant.group(1), where)
        test.assertEqual(cells[1], instant.group(2), where)
        return 2
    if field == "":
        test.assertIn(value, (None, ""), where)
    elif where["column"] in where["text"]:
        # A cell is never a formula: the name as it is, without the quote
        # that defuses it in CSV.
        defused = field[:1] == "'" and field[1:2] in ("=", "+", "-", "@", "\t", "\r")
        test.assertEqual(value, field[1:] if defused else field, where)
    elif field in ("true", "false"):
        test.assertIs(value, field == "true", where)
    elif DECIMAL.match(field) or INTEGER.match(field):
        test.assertIsInstance(value, (int, float), where)
        test.assertNotIsInstance(value, bool, where)
        test.assertEqual(value, float(field) if "." in field else int(field), where)
    else:
        test.assertEqual(value, field, where)
    return 1


def assert_same_table(test, csv_text, xlsx_path, sheet_name, text_columns=()):
    """The spreadsheet at `xlsx_path` holds the table of `csv_text`;
    `text_columns` are lists of numbers or times, text in both."""
    ws = sheet(xlsx_path)
    test.assertEqual(ws.title, sheet_name)
    test.assertEqual(ws.freeze_panes, "A2", "the header row stays at the top")
    rows = csv_rows(csv_text)
    cells = sheet_rows(ws)
    header = cells[0]
    # Which CSV columns are instants: those the sheet follows with an offset.
    times, at = [], 0
    for name in rows[0]:
        test.assertEqual(header[at], name)
        timed = at + 1 < len(header) and header[at + 1] == name + "_utc_offset"
        times.append(timed)
        at += 2 if timed else 1
    test.assertEqual(at, len(header), header)
    test.assertEqual(len(cells), len(rows), "one sheet row a CSV row")
    for number, (fields, row) in enumerate(zip(rows[1:], cells[1:]), start=2):
        at = 0
        for name, field, timed in zip(rows[0], fields, times):
            where = {"row": number, "column": name, "time": timed,
                     "text": TEXT_COLUMNS | set(text_columns)}
            if timed and field == "":
                test.assertIsNone(row[at], where)
                test.assertIsNone(row[at + 1], where)
                at += 2
                continue
            taken = assert_cell_is(test, field, row[at:at + 2] if timed else row[at:at + 1], where)
            at += taken
        test.assertEqual(at, len(header))
    assert_widths_fit(test, ws, cells)
    return cells


def shown(value):
    if isinstance(value, datetime.datetime):
        return "2026-12-25 17:38:11"
    if isinstance(value, bool):
        return "FALSE"
    if isinstance(value, float):
        return "%.4f" % value
    return "" if value is None else str(value)


def assert_widths_fit(test, ws, cells):
    """Each column is at least as wide as the longest thing in it."""
    for i in range(len(cells[0])):
        letter = openpyxl.utils.get_column_letter(i + 1)
        longest = max(len(shown(r[i])) for r in cells if i < len(r))
        width = ws.column_dimensions[letter].width
        test.assertGreaterEqual(width, min(longest, 60), (letter, cells[0][i], longest))
