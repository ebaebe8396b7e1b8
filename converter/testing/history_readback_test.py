#!/usr/bin/python3
"""Histories made by the converter itself (tallyverse --history, --format sqlite)
from overlapping captures, read back by Python's own csv and sqlite3 modules,
by openpyxl and, where it is installed, by pandas: the same rows in every
format, the disagreements told, a database loaded twice, a later capture, one
with --keep-existing, and a database that is not ours refused.

    history_readback_test.py TALLYVERSE

The workbook's case is skipped without openpyxl, pandas's without pandas.
"""
import csv
import datetime
import hashlib
import os
import sqlite3
import subprocess
import sys
import tempfile
import unittest

try:
    import openpyxl
except ImportError:
    openpyxl = None
try:
    import pandas
except ImportError:
    pandas = None

TALLYVERSE = None


def day(date, high, low, close, volume):
    """A trading day's line in the capture's columns."""
    return date.ljust(12) + high.ljust(10) + low.ljust(10) + close.ljust(10) + volume.rjust(6)


def capture(symbol, days):
    lines = [symbol + "  A COMPANY  DAILY HISTORICAL QUOTES", "",
             "DATE        HIGH      LOW       CLOSE     VOLUME (100S)",
             " --------  --------  --------  --------  --------"] + days
    return ("\r\n".join(lines) + "\r\n").encode("latin-1")


# IBM's first week of 1984, then a later capture from the 4th: the same
# figures on the 5th, another close on the 4th, the 6th twice (its later
# line correcting the close), a date that is no date; and QVX.
A = capture("IBM", [day("01/03/84", "24", "23", "23 1/2", "6214"),
                    day("01/04/84", "24", "23", "23 3/8", "5198"),
                    day("01/05/84", "24 1/2", "23 1/2", "24", "7000")])
B = capture("IBM", [day("01/04/84", "24", "23", "23 1/4", "5198"),
                    day("01/05/84", "24 1/2", "23 1/2", "24", "7000"),
                    day("01/06/84", "25", "24", "24 1/2", "8100"),
                    day("02/30/84", "25", "24", "24 1/2", "8100"),
                    day("01/06/84", "25", "24", "24 5/8", "8100")])
Q = capture("QVX", [day("01/03/84", "12", "11 1/2", "11 3/4", "125")])

# The history of A, B and Q in that order: (symbol, date, high, low, close,
# volume, source).
ROWS = [
    ("IBM", "1984-01-03", 24.0, 23.0, 23.5, 6214, "a/IBM.TXT"),
    ("IBM", "1984-01-04", 24.0, 23.0, 23.25, 5198, "b/IBM.TXT"),
    ("IBM", "1984-01-05", 24.5, 23.5, 24.0, 7000, "a/IBM.TXT"),
    ("IBM", "1984-01-06", 25.0, 24.0, 24.625, 8100, "b/IBM.TXT"),
    ("QVX", "1984-01-03", 12.0, 11.5, 11.75, 125, "q/QVX.TXT"),
]
DISAGREEMENTS = [
    "tallyverse: IBM 1984-01-06: close 24.625 on line 9, 24.5 on line 7 of b/IBM.TXT; line 9 kept",
    "tallyverse: IBM 1984-01-04: close 23.25 in b/IBM.TXT, 23.375 in a/IBM.TXT; b/IBM.TXT kept",
]
FILES = ["a/IBM.TXT", "b/IBM.TXT", "q/QVX.TXT"]


def run(folder, *words):
    return subprocess.run([TALLYVERSE, *words], capture_output=True, cwd=folder, text=True)


def disagreements_of(err):
    return [line for line in err.splitlines() if line.startswith("tallyverse: IBM ")]


class Histories(unittest.TestCase):
    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory()
        self.addCleanup(self.temporary.cleanup)
        self.root = self.temporary.name
        for name, data in zip(FILES, [A, B, Q]):
            os.makedirs(os.path.join(self.root, os.path.dirname(name)), exist_ok=True)
            with open(os.path.join(self.root, name), "wb") as f:
                f.write(data)

    def path(self, name):
        return os.path.join(self.root, name)

    def history(self, fmt, output, *more):
        done = run(self.root, "--history", "--format", fmt, "-o", output, *more, *FILES)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(disagreements_of(done.stderr), DISAGREEMENTS)
        self.assertIn("b/IBM.TXT: 9 lines, 3 days, 0 lines left out, 1 invalid date left out "
                      "(first: line 8, \"02/30/84\")", done.stderr)
        return done

    def test_a_csv_history_holds_each_day_once_in_order(self):
        done = self.history("csv", "all.csv")
        self.assertIn("tallyverse: 3 files, 5 rows, 2 disagreements, 0 failed", done.stderr)
        with open(self.path("all.csv"), newline="") as f:
            table = list(csv.reader(f))
        self.assertEqual(table[0], ["Symbol", "Date", "High", "Low", "Close", "Volume", "Source"])
        self.assertEqual([(r[0], r[1], float(r[2]), float(r[3]), float(r[4]), int(r[5]), r[6])
                          for r in table[1:]], ROWS)
        if pandas is not None:
            frame = pandas.read_csv(self.path("all.csv"), parse_dates=["Date"])
            self.assertEqual(list(frame["Date"].dt.year), [1984] * 5)

    @unittest.skipIf(openpyxl is None, "openpyxl is not installed")
    def test_a_workbook_history_has_a_sheet_and_chart_per_symbol_then_all(self):
        self.history("xlsx", "all.xlsx")
        book = openpyxl.load_workbook(self.path("all.xlsx"))
        self.assertEqual(book.sheetnames, ["IBM", "IBM Chart", "QVX", "QVX Chart", "All"])
        header = ["Date", "High", "Low", "Close", "Volume", "Source"]

        def values(sheet):
            return [[cell.value for cell in row] for row in book[sheet].iter_rows()]

        def shown(row):
            return [row[0], datetime.datetime.fromisoformat(row[1]), *row[2:]]

        self.assertEqual(values("IBM"), [header] + [shown(r)[1:] for r in ROWS[:4]])
        self.assertEqual(values("QVX"), [header] + [shown(r)[1:] for r in ROWS[4:]])
        self.assertEqual(values("All"), [["Symbol"] + header] + [shown(r) for r in ROWS])
        self.assertEqual(book["IBM"]["B2"].data_type, "n")
        self.assertEqual(book["IBM"]["A2"].number_format, "yyyy-mm-dd")
        self.assertEqual([sheet.title for sheet in book.chartsheets], ["IBM Chart", "QVX Chart"])

    def query(self, database, sql):
        with sqlite3.connect(self.path(database)) as db:
            return db.execute(sql).fetchall()

    def load(self, *words, status=0):
        done = run(self.root, "--format", "sqlite", "-o", "quotes.db", *words)
        self.assertEqual(done.returncode, status, done.stderr)
        return done

    def test_a_database_history_is_the_same_rows_with_their_types(self):
        done = self.load(*FILES)
        self.assertEqual(disagreements_of(done.stderr), DISAGREEMENTS)
        self.assertIn("tallyverse: b/IBM.TXT: 9 lines, 3 days -> quotes.db: 1 added, 1 same, "
                      "1 replaced, 0 lines left out, 1 invalid date left out (first: line 8, "
                      "\"02/30/84\")", done.stderr)
        self.assertIn("tallyverse: 3 files, 5 days added, 1 replaced, 2 disagreements, 0 skipped, "
                      "0 failed", done.stderr)
        self.assertEqual(self.query("quotes.db", "SELECT * FROM quotes ORDER BY symbol, date"),
                         ROWS)
        self.assertEqual(self.query("quotes.db", "SELECT DISTINCT typeof(volume) FROM quotes"),
                         [("integer",)])
        # The README's query, and pandas reading the table.
        self.assertEqual(self.query("quotes.db", "SELECT symbol, min(date), max(date), count(*) "
                                                 "FROM quotes GROUP BY symbol"),
                         [("IBM", "1984-01-03", "1984-01-06", 4),
                          ("QVX", "1984-01-03", "1984-01-03", 1)])
        captured = self.query("quotes.db", "SELECT path, size, sha256, symbol, first_date, "
                                           "last_date, days FROM captures ORDER BY rowid")
        self.assertEqual(captured, [
            ("a/IBM.TXT", len(A), hashlib.sha256(A).hexdigest(), "IBM", "1984-01-03",
             "1984-01-05", 3),
            ("b/IBM.TXT", len(B), hashlib.sha256(B).hexdigest(), "IBM", "1984-01-04",
             "1984-01-06", 3),
            ("q/QVX.TXT", len(Q), hashlib.sha256(Q).hexdigest(), "QVX", "1984-01-03",
             "1984-01-03", 1),
        ])
        if pandas is not None:
            with sqlite3.connect(self.path("quotes.db")) as db:
                frame = pandas.read_sql("SELECT * FROM quotes", db, parse_dates=["date"])
            self.assertEqual(len(frame), 5)
            self.assertEqual(float(frame["close"].sum()), sum(r[4] for r in ROWS))

    def test_loading_twice_skips_what_is_there_and_a_later_capture_adds_its_days(self):
        self.load("a/IBM.TXT", "q/QVX.TXT")
        before = self.query("quotes.db", "SELECT * FROM quotes ORDER BY symbol, date")
        again = self.load("a/IBM.TXT")
        self.assertRegex(again.stderr, r"tallyverse: a/IBM\.TXT: already in quotes\.db, loaded "
                                       r"as a/IBM\.TXT at \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ; skipped")
        self.assertIn("1 file, 0 days added, 0 replaced, 0 disagreements, 1 skipped, 0 failed",
                      again.stderr)
        self.assertEqual(self.query("quotes.db", "SELECT * FROM quotes ORDER BY symbol, date"),
                         before)
        later = self.load("b/IBM.TXT")
        self.assertEqual(disagreements_of(later.stderr), [
            DISAGREEMENTS[0],
            "tallyverse: IBM 1984-01-04: close 23.25 in b/IBM.TXT, 23.375 in a/IBM.TXT; "
            "b/IBM.TXT kept"])
        self.assertEqual(self.query("quotes.db", "SELECT * FROM quotes ORDER BY symbol, date"),
                         ROWS)
        self.assertEqual(self.query("quotes.db", "SELECT count(*) FROM captures"), [(3,)])

    def test_keep_existing_keeps_what_the_database_has(self):
        self.load("a/IBM.TXT")
        done = self.load("--keep-existing", "b/IBM.TXT")
        self.assertIn("tallyverse: IBM 1984-01-04: close 23.25 in b/IBM.TXT, 23.375 in "
                      "a/IBM.TXT; a/IBM.TXT kept", done.stderr)
        self.assertIn("b/IBM.TXT: 9 lines, 3 days -> quotes.db: 1 added, 1 same, 0 replaced, "
                      "1 kept", done.stderr)
        self.assertEqual(self.query("quotes.db", "SELECT close, source FROM quotes "
                                                 "WHERE date = '1984-01-04'"),
                         [(23.375, "a/IBM.TXT")])

    def test_strict_rolls_back_a_load_with_a_disagreement(self):
        self.load("a/IBM.TXT")
        # B but its date that is no date, which --strict would refuse first.
        with open(self.path("c.TXT"), "wb") as f:
            f.write(B.replace(b"02/30/84", b"01/06/84"))
        done = self.load("--strict", "c.TXT", status=1)
        self.assertIn("tallyverse: quotes.db: nothing loaded: 2 disagreements (--strict)",
                      done.stderr)
        self.assertEqual(self.query("quotes.db", "SELECT count(*) FROM quotes"), [(3,)])
        self.assertEqual(self.query("quotes.db", "SELECT count(*) FROM captures"), [(1,)])

    def test_strict_refuses_a_capture_with_a_date_that_is_no_date(self):
        self.load("a/IBM.TXT")
        done = self.load("--strict", "b/IBM.TXT", status=1)
        self.assertIn("b/IBM.TXT: 9 lines, 3 days, 0 lines left out, 1 invalid date left out "
                      "(first: line 8, \"02/30/84\"); not converted (--strict)", done.stderr)
        self.assertEqual(self.query("quotes.db", "SELECT count(*) FROM quotes"), [(3,)])
        self.assertEqual(self.query("quotes.db", "SELECT count(*) FROM captures"), [(1,)])

    def test_a_database_that_is_not_ours_is_refused_and_left_as_it_was(self):
        with sqlite3.connect(self.path("quotes.db")) as db:
            db.execute("CREATE TABLE quotes (day TEXT, price REAL)")
            db.execute("INSERT INTO quotes VALUES ('1984-01-03', 23.5)")
        with open(self.path("quotes.db"), "rb") as f:
            before = f.read()
        done = self.load(*FILES, status=1)
        self.assertIn("tallyverse: quotes.db: not a quote database", done.stderr)
        with open(self.path("quotes.db"), "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(sorted(os.listdir(self.root)), ["a", "b", "q", "quotes.db"])


if __name__ == "__main__":
    TALLYVERSE = sys.argv.pop(1)
    unittest.main()
