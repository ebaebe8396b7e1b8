#!/usr/bin/python3
"""Quote databases written by QuoteStore and histories made by QuoteHistory
(through DRIVER), read back with Python's own sqlite3, csv and hashlib
modules: the schema and the types of what is stored, the captures table,
loading twice, a later capture, --keep-existing, a database that is not
ours, and a history's CSV.

    quote_store_readback_test.py DRIVER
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

DRIVER = None

QUOTES_COLUMNS = [
    # (name, declared type, NOT NULL, place in the primary key)
    ("symbol", "TEXT", 1, 1),
    ("date", "TEXT", 1, 2),
    ("high", "REAL", 0, 0),
    ("low", "REAL", 0, 0),
    ("close", "REAL", 0, 0),
    ("volume", "INTEGER", 0, 0),
    ("source", "TEXT", 0, 0),
]
CAPTURES_COLUMNS = ["path", "size", "sha256", "symbol", "first_date", "last_date", "days",
                    "loaded_at"]

A_DAYS = [
    ("1984-01-03", "24", "23", "23.5", "6214"),
    ("1984-01-04", "24", "23", "23.375", "5198"),
    ("1984-01-05", "24.5", "23.5", "24", "7000"),
]
# The second week from the 4th; the close of the 4th corrected.
B_DAYS = [
    ("1984-01-04", "24", "23", "23.25", "5198"),
    ("1984-01-05", "24.5", "23.5", "24.000", "7000"),
    ("1984-01-06", "25", "24", "24.5", "8100"),
]


def capture_file(folder, name, first_line, days):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="latin-1", newline="") as f:
        f.write(first_line + "\n")
        for day in days:
            f.write("\t".join(day) + "\n")
    return path


def driver(*words, cwd=None):
    return subprocess.run([DRIVER, *words], capture_output=True, text=True, cwd=cwd)


class QuoteDatabase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.root = self.folder.name
        self.database = os.path.join(self.root, "quotes.db")
        self.a = capture_file(self.root, "A.TXT", "IBM  INTL BUSINESS MACHINES", A_DAYS)
        self.b = capture_file(self.root, "B.TXT", "IBM  INTL BUSINESS MACHINES", B_DAYS)

    def load(self, *words):
        run = driver(*words, cwd=self.root)
        self.assertEqual(run.returncode, 0, run.stderr)
        return run.stdout.splitlines()

    def query(self, sql):
        with sqlite3.connect(self.database) as db:
            return db.execute(sql).fetchall()

    def test_the_schema_and_the_stored_types_are_what_sql_readers_expect(self):
        self.load("--loaded-at", "2027-01-04T07:38:12Z", "quotes.db", "A.TXT")
        columns = [(name, kind, notnull, pk)
                   for _, name, kind, notnull, _, pk in self.query("PRAGMA table_info(quotes)")]
        self.assertEqual(columns, QUOTES_COLUMNS)
        self.assertEqual([row[1] for row in self.query("PRAGMA table_info(captures)")],
                         CAPTURES_COLUMNS)
        # Clustered on its key: no rowid.
        (sql,), = self.query("SELECT sql FROM sqlite_schema WHERE name = 'quotes'")
        self.assertTrue(sql.endswith("WITHOUT ROWID"), sql)
        rows = self.query("SELECT symbol, date, high, low, close, volume, source, typeof(high), "
                          "typeof(volume) FROM quotes ORDER BY symbol, date")
        self.assertEqual(rows, [
            ("IBM", "1984-01-03", 24.0, 23.0, 23.5, 6214, "A.TXT", "real", "integer"),
            ("IBM", "1984-01-04", 24.0, 23.0, 23.375, 5198, "A.TXT", "real", "integer"),
            ("IBM", "1984-01-05", 24.5, 23.5, 24.0, 7000, "A.TXT", "real", "integer"),
        ])
        for (date,) in self.query("SELECT date FROM quotes"):
            self.assertEqual(datetime.date.fromisoformat(date).isoformat(), date)
        with open(self.a, "rb") as f:
            data = f.read()
        self.assertEqual(self.query("SELECT * FROM captures"), [
            ("A.TXT", len(data), hashlib.sha256(data).hexdigest(), "IBM", "1984-01-03",
             "1984-01-05", 3, "2027-01-04T07:38:12Z"),
        ])
        self.assertEqual(self.query("PRAGMA integrity_check"), [("ok",)])
        self.assertEqual(sorted(os.listdir(self.root)), ["A.TXT", "B.TXT", "quotes.db"])

    def test_loaded_at_is_the_time_of_the_load_in_utc(self):
        before = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
        self.load("quotes.db", "A.TXT")
        after = datetime.datetime.now(datetime.timezone.utc)
        (loaded_at,), = self.query("SELECT loaded_at FROM captures")
        when = datetime.datetime.strptime(loaded_at, "%Y-%m-%dT%H:%M:%SZ").replace(
            tzinfo=datetime.timezone.utc)
        self.assertTrue(before <= when <= after, (before, loaded_at, after))

    def test_a_capture_loaded_twice_is_skipped(self):
        self.load("--loaded-at", "2027-01-04T07:38:12Z", "quotes.db", "A.TXT")
        os.mkdir(os.path.join(self.root, "copy"))
        with open(self.a, "rb") as f, open(os.path.join(self.root, "copy", "A.TXT"), "wb") as g:
            g.write(f.read())
        out = self.load("quotes.db", "copy/A.TXT", "A.TXT")
        self.assertEqual(out, [
            "copy/A.TXT: already in quotes.db, loaded as A.TXT at 2027-01-04T07:38:12Z; skipped",
            "A.TXT: already in quotes.db, loaded as A.TXT at 2027-01-04T07:38:12Z; skipped",
        ])
        self.assertEqual(self.query("SELECT count(*) FROM quotes"), [(3,)])
        self.assertEqual(self.query("SELECT count(*) FROM captures"), [(1,)])

    def test_a_later_capture_adds_its_days_and_wins_unless_the_old_are_kept(self):
        for keep, close, source, kept in ((False, 23.25, "B.TXT", "B.TXT"),
                                          (True, 23.375, "A.TXT", "A.TXT")):
            with self.subTest(keep_existing=keep):
                if os.path.exists(self.database):
                    os.remove(self.database)
                self.load("quotes.db", "A.TXT")
                out = self.load(*(["--keep-existing"] if keep else []), "quotes.db", "B.TXT")
                self.assertEqual(out, [
                    "B.TXT: 1 new, 1 same, %d replaced, %d kept" % (0 if keep else 1,
                                                                    1 if keep else 0),
                    "IBM 1984-01-04: close 23.25 in B.TXT, 23.375 in A.TXT; %s kept" % kept,
                ])
                self.assertEqual(
                    self.query("SELECT date, close, source FROM quotes ORDER BY date"),
                    [("1984-01-03", 23.5, "A.TXT"), ("1984-01-04", close, source),
                     ("1984-01-05", 24.0, "A.TXT"), ("1984-01-06", 24.5, "B.TXT")])

    def test_a_database_that_is_not_ours_is_refused_and_left_as_it_was(self):
        with sqlite3.connect(self.database) as db:
            db.execute("CREATE TABLE quotes (symbol TEXT, date TEXT, price REAL)")
            db.execute("INSERT INTO quotes VALUES ('IBM', '1984-01-03', 23.5)")
        with open(self.database, "rb") as f:
            before = f.read()
        run = driver("quotes.db", "A.TXT", cwd=self.root)
        self.assertEqual(run.returncode, 1)
        self.assertTrue(run.stderr.startswith("quotes.db: not a quote database"), run.stderr)
        with open(self.database, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(sorted(os.listdir(self.root)), ["A.TXT", "B.TXT", "quotes.db"])


class History(unittest.TestCase):
    def test_overlapping_captures_become_one_series_per_symbol_with_a_source(self):
        with tempfile.TemporaryDirectory() as root:
            capture_file(root, "A.TXT", "IBM  INTL BUSINESS MACHINES", A_DAYS)
            capture_file(root, "B.TXT", "IBM  INTL BUSINESS MACHINES",
                         B_DAYS + [("1984-01-06", "25", "24", "24.75", "8100")])
            capture_file(root, "Q.TXT", "QVX  QUILLVALE EXPRESS", [("1984-01-03", "2", "1", "1.5",
                                                                    "10")])
            run = driver("--history", "all.csv", "Q.TXT", "B.TXT", "A.TXT", cwd=root)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(run.stdout.splitlines(), [
                "IBM 1984-01-06: close 24.75 on line 5, 24.5 on line 4 of B.TXT; line 5 kept",
                "IBM 1984-01-04: close 23.375 in A.TXT, 23.25 in B.TXT; A.TXT kept",
            ])
            with open(os.path.join(root, "all.csv"), newline="") as f:
                rows = list(csv.reader(f))
        self.assertEqual(rows, [
            ["Symbol", "Date", "High", "Low", "Close", "Volume", "Source"],
            ["IBM", "1984-01-03", "24", "23", "23.5", "6214", "A.TXT"],
            ["IBM", "1984-01-04", "24", "23", "23.375", "5198", "A.TXT"],
            ["IBM", "1984-01-05", "24.5", "23.5", "24.000", "7000", "B.TXT"],
            ["IBM", "1984-01-06", "25", "24", "24.75", "8100", "B.TXT"],
            ["QVX", "1984-01-03", "2", "1", "1.5", "10", "Q.TXT"],
        ])


if __name__ == "__main__":
    DRIVER = os.path.abspath(sys.argv.pop(1))
    unittest.main()
