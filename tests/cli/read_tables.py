#!/usr/bin/env python3
"""Reads exported tables back for the tests, with Python's own readers.

  read_tables.py csv FILE              the CSV's rows, one line each
  read_tables.py sheets XLSX           each sheet's name and its rows, one line each
  read_tables.py compare CSV XLSX SHEET
      "same" when the sheet's cells equal the CSV's: text as text (the CSV's
      leading apostrophe before = + - @ tab CR aside), numbers as numbers;
      otherwise the first difference.

Cells are printed separated by tabs, with backslash, tab, CR and LF escaped.
"""
import csv
import sys

GUARDED = ("=", "+", "-", "@", "\t", "\r")


def escaped(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t")
            .replace("\r", "\\r").replace("\n", "\\n"))


def csv_rows(path):
    with open(path, newline="", encoding="utf-8-sig") as f:
        return list(csv.reader(f))


def same_cell(text, value):
    if value is None:
        return text == ""
    if isinstance(value, (int, float)):
        try:
            return float(text) == float(value)
        except ValueError:
            return False
    if text == value:
        return True
    return value.startswith(GUARDED) and text == "'" + value


def compare(csv_path, xlsx_path, sheet):
    import openpyxl
    book = openpyxl.load_workbook(xlsx_path, read_only=True)
    if sheet not in book.sheetnames:
        return "no sheet %r in %r" % (sheet, book.sheetnames)
    rows = [list(r) for r in book[sheet].iter_rows(values_only=True)]
    expected = csv_rows(csv_path)
    if len(rows) != len(expected):
        return "%d rows in the sheet, %d in the CSV" % (len(rows), len(expected))
    for r, (got, want) in enumerate(zip(rows, expected)):
        got = got + [None] * (len(want) - len(got))
        for c, text in enumerate(want):
            if not same_cell(text, got[c]):
                return "row %d column %d: %r in the sheet, %r in the CSV" % (r + 1, c + 1, got[c], text)
    return "same"


def main():
    if sys.argv[1] == "csv":
        for row in csv_rows(sys.argv[2]):
            print("\t".join(escaped(cell) for cell in row))
    elif sys.argv[1] == "sheets":
        import openpyxl
        book = openpyxl.load_workbook(sys.argv[2], read_only=True)
        for name in book.sheetnames:
            rows = list(book[name].iter_rows(values_only=True))
            print("\t".join([escaped(name)] + [escaped(str(r[0])) for r in rows]))
    elif sys.argv[1] == "compare":
        print(compare(sys.argv[2], sys.argv[3], sys.argv[4]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
