#!/usr/bin/python3
"""Workbooks written by XlsxWorkbook (through XLSX_DRIVER) and by the converter
itself (tallyverse --format xlsx, one capture and many), read back with openpyxl;
and the CSV dates of --dates=iso against Python's own reading of MM/DD/YY.

    xlsx_writer_test.py XLSX_DRIVER TALLYVERSE

The example capture's rows are those of the CSV that TALLYVERSE makes of
examples/A/QUOTES.TXT, so the workbook's values are checked against the
CSV of the same capture. Exits 77 (skipped) when openpyxl is not installed.
"""
import csv
import datetime
import os
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

try:
    import openpyxl
    from openpyxl.chart.line_chart import LineChart
except ImportError:
    openpyxl = None

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLE = os.path.join(SOURCE, "examples", "A", "QUOTES.TXT")
DRIVER = None
TALLYVERSE = None

HEADER = ["Date", "High", "Low", "Close", "Volume"]

# Trading days the example has none of: dates that are no dates, leap days,
# numbers in other forms; each as the workbook shows it (a date that is no
# date keeps its text, every figure is a number).
ODD_ROWS = [
    ["02/29/84", "23.125", "22.5", "23", "100"],  # a leap year
    ["02/29/00", "1E+20", "-.25", "0", "7"],  # 2000 is one too; exponent form
    ["02/29/83", "24", "23", "23.5", "200"],  # a common year: text
    ["13/01/84", "24", "23", "23.5", "300"],
    ["00/10/84", "24", "23", "23.5", "400"],
    ["1/3/84", "24", "23", "23.5", "500"],
    ["12/31/68", "24", "0", "-3", "12.5"],  # 2068
]

# Rows that are no trading day (capture/trading_day.h), which a workbook
# leaves out: a date led by blanks, no date, a figure that is no number.
LEFT_OUT_ROWS = [
    ["  84-01-03", "24", "23", "23.5", "600"],
    ["", "23", "23", "23.5", "6214"],
    ["12/31/68", "24", "    0", "  - ", "12.5"],
    ["01/03/84", "n/a", "23", "23.5", "6214"],
]

# Cells as the line conversion makes them, and what the workbook shows of
# each: the date without its marker and trailing blanks, a figure as the
# number of its DIF item (a zero of any form, a number too long for double
# precision's 16 digits as the DIF file prints it).
CONVERTED_ROW = ["\"1/3/84    ", "  -0.25", "    23.000", "   -0", "   1E+20"]
CONVERTED_SHOWN = ["1/3/84", -0.25, 23, 0, 1e20]
LARGE_ROW = ["\"01/03/84  ", "    0", "12345678901234567", "0.000", "    7"]
LARGE_SHOWN = [datetime.datetime(1984, 1, 3), 0, 1.234567890123457e16, 0, 7]


def capture_file(folder, name, first_line, rows):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="latin-1", newline="") as f:
        f.write(first_line + "\n")
        for row in rows:
            f.write("\t".join(row) + "\n")
    return path


def example_rows(folder):
    """The data rows of the example capture, as the converter's CSV has them
    with the capture's date texts."""
    output = os.path.join(folder, "QUOTES.csv")
    subprocess.run([TALLYVERSE, "--format", "csv", "--dates=text", "-o", output, EXAMPLE],
                   check=True, stderr=subprocess.DEVNULL)
    with open(output, newline="") as f:
        rows = list(csv.reader(f))
    assert rows[0] == HEADER, rows[0]
    return rows[1:]


def example_first_line():
    with open(EXAMPLE, "rb") as f:
        return f.readline().rstrip(b"\r\n").decode("ascii")


def calendar_date(text):
    """The date the capture's MM/DD/YY names, as strptime's %y reads it, or None."""
    if len(text) != 8:
        return None
    try:
        return datetime.datetime.strptime(text, "%m/%d/%y")
    except ValueError:
        return None




def column_letter(index):
    return openpyxl.utils.get_column_letter(index + 1)


class WorkbookTest(unittest.TestCase):
    def setUp(self):
        self.folder_object = tempfile.TemporaryDirectory()
        self.folder = self.folder_object.name
        self.example = capture_file(self.folder, "QUOTES.tsv", example_first_line(),
                                    example_rows(self.folder))
        self.odd = capture_file(self.folder, "ODD.tsv", "  ODD\tODD LOTS INC", ODD_ROWS)

    def tearDown(self):
        self.folder_object.cleanup()

    def write(self, name, inputs, *options):
        path = os.path.join(self.folder, name)
        run = subprocess.run([DRIVER, *options, path, *inputs], check=True,
                             stderr=subprocess.PIPE)
        # libxlsxwriter says on standard error what it finds wrong; nothing may be.
        self.assertEqual(run.stderr.decode(errors="replace"), "")
        return path

    def rows_of(self, path):
        with open(path, encoding="latin-1", newline="") as f:
            lines = f.read().split("\n")[1:-1]
        return [line.split("\t") for line in lines]

    def check_sheet(self, sheet, rows, symbol=None):
        """The header, the frozen row, the filter and every cell of a capture's sheet."""
        first = 0 if symbol is None else 1
        header = ([] if symbol is None else ["Symbol"]) + HEADER
        self.assertEqual([c.value for c in sheet[1]], header)
        self.assertTrue(all(c.font.b for c in sheet[1]))
        self.assertEqual(sheet.freeze_panes, "A2")
        last = column_letter(len(header) - 1)
        self.assertEqual(sheet.auto_filter.ref, f"A1:{last}{len(rows) + 1}")
        self.assertEqual(sheet.max_row, len(rows) + 1)
        for r, row in enumerate(rows, start=2):
            cells = sheet[r]
            with self.subTest(sheet=sheet.title, row=r, texts=row):
                if symbol is not None:
                    self.assertEqual(cells[0].value, symbol[r - 2] if isinstance(symbol, list)
                                     else symbol)
                date = cells[first]
                expected = calendar_date(row[0])
                if expected is not None:
                    self.assertIsInstance(date.value, datetime.datetime)
                    self.assertEqual(date.value, expected)
                    self.assertEqual(date.number_format, "yyyy-mm-dd")
                else:
                    self.assertEqual(date.value, row[0].encode("latin-1").decode("cp437"))
                # Every figure of a trading day is a number.
                for text, cell in zip(row[1:], cells[first + 1:]):
                    if "." in text or "E" in text:
                        self.assertIsInstance(cell.value, (float, int))
                        self.assertEqual(cell.value, float(text))
                    else:
                        self.assertIsInstance(cell.value, int)
                        self.assertEqual(cell.value, int(text))
        for column, title in enumerate(header):
            entries = [title] + [r[column - first] if column >= first else "" for r in rows]
            longest = max(len(e) for e in entries)
            width = sheet.column_dimensions[column_letter(column)].width
            self.assertGreaterEqual(width, max(longest, 10 if title == "Date" else 0))

    def check_chart(self, workbook, chart_sheet, sheet_name, rows, first=0):
        """A high-low-close chart of every row: three series without lines, High, Low and
        Close over the dates, with a high-low line for each day."""
        sheet = workbook[chart_sheet]
        self.assertIsInstance(sheet, openpyxl.chartsheet.Chartsheet)
        self.assertEqual(len(sheet._charts), 1)
        chart = sheet._charts[0]
        self.assertIsInstance(chart, LineChart)
        self.assertIsNotNone(chart.hiLowLines)
        self.assertEqual(len(chart.series), 3)
        quoted = "'" + sheet_name.replace("'", "''") + "'"
        end = len(rows) + 1

        def rows_of_column(column):  # one cell is written as itself, not as a range
            cells = f"{quoted}!${column}$2"
            return cells if end == 2 else f"{cells}:${column}${end}"

        for step, series in enumerate(chart.series, start=1):
            column = column_letter(first + step)
            self.assertEqual(series.val.numRef.f, rows_of_column(column))
            categories = series.cat.numRef or series.cat.strRef
            self.assertEqual(categories.f, rows_of_column(column_letter(first)))
            self.assertEqual(series.tx.strRef.f, f"{quoted}!${column}$1")
            self.assertTrue(series.spPr.ln.noFill)
        self.assertEqual(chart.x_axis.number_format.formatCode, "yyyy-mm-dd")
        # No mark on High and Low (openpyxl reads "none" as None), one on Close.
        self.assertEqual([s.marker.symbol for s in chart.series], [None, None, "plus"])

    def test_one_capture_types_values_header_and_chart(self):
        rows = self.rows_of(self.example)
        self.assertEqual(len(rows), 34)  # the trading days of the example
        workbook = openpyxl.load_workbook(self.write("QUOTES.xlsx", [self.example]))
        self.assertEqual(workbook.sheetnames, ["QVX", "Chart"])
        self.check_sheet(workbook["QVX"], rows)
        self.check_chart(workbook, "Chart", "QVX", rows)

    def test_dates_that_are_no_dates_keep_their_texts(self):
        workbook = openpyxl.load_workbook(self.write("ODD.xlsx", [self.odd]))
        self.assertEqual(workbook.sheetnames, ["ODD", "Chart"])
        sheet = workbook["ODD"]
        self.check_sheet(sheet, ODD_ROWS)
        # The table above, spelled out for the cells that matter most.
        self.assertEqual(sheet["A2"].value, datetime.datetime(1984, 2, 29))
        self.assertEqual(sheet["A3"].value, datetime.datetime(2000, 2, 29))
        self.assertEqual(sheet["A4"].value, "02/29/83")
        self.assertEqual(sheet["A8"].value, datetime.datetime(2068, 12, 31))
        self.assertEqual(sheet["B3"].value, 1e20)
        self.assertEqual(sheet["C3"].value, -0.25)
        self.assertEqual(sheet["E8"].value, 12.5)

    def test_rows_that_are_no_trading_days_are_left_out(self):
        mixed = capture_file(self.folder, "MIXED.tsv", "  ODD\tODD LOTS INC",
                             LEFT_OUT_ROWS[:2] + ODD_ROWS[:3] + LEFT_OUT_ROWS[2:])
        path = os.path.join(self.folder, "MIXED.xlsx")
        run = subprocess.run([DRIVER, path, mixed], check=True, stderr=subprocess.PIPE)
        self.assertEqual(run.stderr.decode(), mixed + ": 4 rows left out\n")
        workbook = openpyxl.load_workbook(path)
        self.check_sheet(workbook["ODD"], ODD_ROWS[:3])
        self.check_chart(workbook, "Chart", "ODD", ODD_ROWS[:3])

    def test_cells_as_the_line_conversion_makes_them(self):
        converted = capture_file(self.folder, "CONV.tsv", "CNV  CONVERTED",
                                 [CONVERTED_ROW, LARGE_ROW])
        workbook = openpyxl.load_workbook(self.write("CONV.xlsx", [converted]))
        sheet = workbook["CNV"]
        self.assertEqual([c.value for c in sheet[2]], CONVERTED_SHOWN)
        self.assertEqual([c.value for c in sheet[3]], LARGE_SHOWN)
        self.assertEqual([type(c.value) for c in sheet[2]], [str, float, int, int, float])

    def test_symbol_column(self):
        rows = self.rows_of(self.example)
        workbook = openpyxl.load_workbook(self.write("QUOTES.xlsx", [self.example], "--symbol"))
        self.check_sheet(workbook["QVX"], rows, symbol="QVX")
        self.check_chart(workbook, "Chart", "QVX", rows, first=1)

    def test_many_captures_one_sheet_each_and_all_rows_on_the_first(self):
        small = capture_file(self.folder, "IBM.tsv", "IBM  INTL BUSINESS MACHINES",
                             [["01/03/84", "120.5", "119", "120", "9999"]])
        # A symbol that looks like a cell, with a character a sheet name may not
        # hold and one of code page 437 (0x8E, A with diaeresis); a date text
        # in it too (0x9C, the pound sign).
        odd_name = capture_file(self.folder, "ODDNAME.tsv", "\x8eB'C1  ODD NAME",
                                [["\x9c01/03", "1", "2", "3", "4"],
                                 ["01/04/84", "1", "2", "3", "4"]])
        inputs = [self.example, small, self.odd, self.example, odd_name]
        workbook = openpyxl.load_workbook(self.write("ALL.xlsx", inputs, "--all"))
        self.assertEqual(workbook.sheetnames,
                         ["All", "QVX", "QVX Chart", "IBM", "IBM Chart", "ODD", "ODD Chart",
                          "QVX (2)", "QVX (2) Chart", "\u00c4B_C1", "\u00c4B_C1 Chart"])
        self.assertEqual(workbook["\u00c4B_C1"]["A2"].value, "\u00a301/03")
        symbols = {self.example: "QVX", small: "IBM", self.odd: "ODD", odd_name: "\u00c4B'C1"}
        every_row, every_symbol = [], []
        for path in inputs:
            rows = self.rows_of(path)
            every_row += rows
            every_symbol += [symbols[path]] * len(rows)
        self.check_sheet(workbook["All"], every_row, symbol=every_symbol)
        for sheet, path in [("QVX", self.example), ("IBM", small), ("ODD", self.odd),
                            ("QVX (2)", self.example), ("\u00c4B_C1", odd_name)]:
            rows = self.rows_of(path)
            self.check_sheet(workbook[sheet], rows)
            self.check_chart(workbook, sheet + " Chart", sheet, rows)

    def test_the_same_captures_give_the_same_bytes(self):
        inputs = [self.example, self.odd]
        for options in [[], ["--all", "--symbol"], ["--all", "--constant-memory"]]:
            with self.subTest(options=options):
                first = self.write("first.xlsx", inputs, *options)
                # Past the two-second step of a ZIP entry's time.
                time.sleep(2.1)
                second = self.write("second.xlsx", inputs, *options)
                with open(first, "rb") as a, open(second, "rb") as b:
                    self.assertEqual(a.read(), b.read())
                with zipfile.ZipFile(first) as archive:
                    core = archive.read("docProps/core.xml").decode()
                self.assertIn("<dcterms:created xsi:type=\"dcterms:W3CDTF\">"
                              "1980-01-01T00:00:00Z</dcterms:created>", core)

    def test_constant_memory_holds_the_same_cells(self):
        inputs = [self.example, self.odd]
        plain = openpyxl.load_workbook(self.write("plain.xlsx", inputs, "--all"))
        flat = openpyxl.load_workbook(self.write("flat.xlsx", inputs, "--all",
                                                 "--constant-memory"))
        self.assertEqual(plain.sheetnames, flat.sheetnames)
        for sheet in plain.worksheets:
            theirs = flat[sheet.title]
            self.assertEqual([[c.value for c in r] for r in sheet.iter_rows()],
                             [[c.value for c in r] for r in theirs.iter_rows()])
            self.assertEqual(sheet.auto_filter.ref, theirs.auto_filter.ref)
            self.assertEqual(sheet.freeze_panes, theirs.freeze_panes)


class ConverterWorkbookTest(unittest.TestCase):
    """The converter's own workbooks: tallyverse --format xlsx on captures."""

    setUp = WorkbookTest.setUp
    tearDown = WorkbookTest.tearDown
    check_sheet = WorkbookTest.check_sheet
    check_chart = WorkbookTest.check_chart

    def convert(self, *words, cwd=None):
        run = subprocess.run([TALLYVERSE, *words], cwd=cwd or self.folder,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return run

    def capture(self, name, symbol, source=EXAMPLE):
        """A copy of the example capture under another name and symbol."""
        with open(source, "rb") as f:
            data = f.read()
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data.replace(b"QVX ", symbol.encode() + b" ", 1))
        return path

    def test_the_example_capture(self):
        quotes = self.capture("QUOTES.TXT", "QVX")
        run = self.convert("--format", "xlsx", "QUOTES.TXT")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stderr.decode(),
                         "tallyverse: QUOTES.TXT: 39 lines -> QUOTES.xlsx, 1 line left out\n")
        path = os.path.join(self.folder, "QUOTES.xlsx")
        rows = example_rows(self.folder)
        workbook = openpyxl.load_workbook(path)
        self.assertEqual(workbook.sheetnames, ["QVX", "Chart"])
        self.check_sheet(workbook["QVX"], rows)
        self.check_chart(workbook, "Chart", "QVX", rows)
        sheet = workbook["QVX"]
        # The four types, spelled out on the first day.
        self.assertEqual([type(c.value) for c in sheet[2]],
                         [datetime.datetime, float, float, int, int])
        self.assertEqual([c.value for c in sheet[2]],
                         [datetime.datetime(1984, 1, 3), 23.5, 22.75, 23, 6214])
        # Two runs, the same bytes (past the two-second step of a ZIP time).
        with open(path, "rb") as f:
            first = f.read()
        time.sleep(2.1)
        self.assertEqual(self.convert("--format=xlsx", "-q", quotes).returncode, 0)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), first)

    def test_symbol_column(self):
        self.capture("QUOTES.TXT", "QVX")
        run = self.convert("--format", "xlsx", "--symbol", "-o", "S.xlsx", "QUOTES.TXT")
        self.assertEqual(run.returncode, 0, run.stderr)
        rows = example_rows(self.folder)
        workbook = openpyxl.load_workbook(os.path.join(self.folder, "S.xlsx"))
        self.check_sheet(workbook["QVX"], rows, symbol="QVX")
        self.check_chart(workbook, "Chart", "QVX", rows, first=1)

    def test_a_symbol_named_on_the_command_line(self):
        # A capture whose first line is a modem's, not its symbol: --symbol=NAME
        # names the sheet and fills the Symbol column, of one workbook and of
        # every capture of a table.
        self.capture("QUOTES.TXT", "CONNECT 1200")
        self.capture("LATER.TXT", "CONNECT 2400")
        rows = example_rows(self.folder)
        run = self.convert("--format=xlsx", "--symbol=IBM", "-o", "S.xlsx", "QUOTES.TXT")
        self.assertEqual(run.returncode, 0, run.stderr)
        workbook = openpyxl.load_workbook(os.path.join(self.folder, "S.xlsx"))
        self.assertEqual(workbook.sheetnames, ["IBM", "Chart"])
        self.check_sheet(workbook["IBM"], rows, symbol="IBM")
        self.check_chart(workbook, "Chart", "IBM", rows, first=1)
        run = self.convert("--format=xlsx", "--symbol=IBM", "-o", "T.xlsx", "QUOTES.TXT",
                           "LATER.TXT")
        self.assertEqual(run.returncode, 0, run.stderr)
        workbook = openpyxl.load_workbook(os.path.join(self.folder, "T.xlsx"))
        self.assertEqual(workbook.sheetnames,
                         ["All", "IBM", "IBM Chart", "IBM (2)", "IBM (2) Chart"])
        self.check_sheet(workbook["All"], rows + rows, symbol="IBM")
        self.check_sheet(workbook["IBM (2)"], rows, symbol="IBM")

    def test_many_captures_into_one_workbook(self):
        self.capture("QUOTES.TXT", "QVX")
        self.capture("IBM.TXT", "IBM")
        with open(os.path.join(self.folder, "EMPTY.TXT"), "wb") as f:
            f.write(b"NIL  NO DAYS\r\n\r\nDATE\r\n --\r\n")
        words = ["--format", "xlsx", "-o", "ALL.xlsx", "QUOTES.TXT", "MISSING.TXT", "IBM.TXT",
                 "EMPTY.TXT"]
        run = self.convert(*words)
        self.assertEqual(run.returncode, 1)
        self.assertEqual(run.stderr.decode(),
                         "tallyverse: QUOTES.TXT: 39 lines read, 1 line left out\n"
                         "tallyverse: MISSING.TXT: No such file or directory\n"
                         "tallyverse: IBM.TXT: 39 lines read, 1 line left out\n"
                         "tallyverse: EMPTY.TXT: no data line\n"
                         "tallyverse: 68 rows -> ALL.xlsx\n"
                         "tallyverse: 4 files, 68 rows, 2 failed\n")
        path = os.path.join(self.folder, "ALL.xlsx")
        workbook = openpyxl.load_workbook(path)
        self.assertEqual(workbook.sheetnames, ["All", "QVX", "QVX Chart", "IBM", "IBM Chart"])
        rows = example_rows(self.folder)
        self.check_sheet(workbook["All"], rows + rows, symbol=["QVX"] * 34 + ["IBM"] * 34)
        for symbol in ["QVX", "IBM"]:
            self.check_sheet(workbook[symbol], rows)
            self.check_chart(workbook, symbol + " Chart", symbol, rows)
        with open(path, "rb") as f:
            first = f.read()
        time.sleep(2.1)
        self.convert(*words)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), first)

    def test_a_damaged_capture_gives_the_same_rows_in_every_table(self):
        # A bad line, blank prices, volumes of 1,234 and 62a4, a high of
        # 2X 1/2, a short line and a blank line among two trading days: the
        # workbook, the CSV file and both tables of many take the two days.
        lines = ["DMG  DAMAGED HOLDINGS", "", "DATE        HIGH", " --------",
                 "01/03/84    23 1/2    22 3/4    23          6214",
                 "01/04/84    bad line",
                 "01/05/84                                    6214",
                 "01/06/84    23 1/2    22 3/4    23         1,234",
                 "01/09/84    24 1/2    23 7/8    24 1/4      62a4",
                 "01/10/84    2X 1/2    23 7/8    24 1/4      6214",
                 "01/11/84    23 1/8",
                 "",
                 "01/12/84    24        23 1/4    23 7/8      5198",
                 ""]
        with open(os.path.join(self.folder, "D.TXT"), "w", newline="") as f:
            f.write("\r\n".join(lines) + "\r\n")
        self.capture("QUOTES.TXT", "QVX")
        run = self.convert("--format", "csv", "--dates=text", "-o", "-", "D.TXT")
        self.assertEqual(run.returncode, 0, run.stderr)
        rows = list(csv.reader(run.stdout.decode().splitlines()))[1:]
        self.assertEqual(rows, [["01/03/84", "23.5", "22.75", "23", "6214"],
                                ["01/12/84", "24", "23.25", "23.875", "5198"]])
        left_out = ("8 lines left out (first: line 6), "
                    "6 damaged (first: line 6, High \"bad li\")")
        run = self.convert("--format", "xlsx", "D.TXT")
        self.assertEqual(run.stderr.decode(),
                         "tallyverse: D.TXT: 14 lines -> D.xlsx, " + left_out + "\n")
        workbook = openpyxl.load_workbook(os.path.join(self.folder, "D.xlsx"))
        self.check_sheet(workbook["DMG"], rows)
        self.check_chart(workbook, "Chart", "DMG", rows)
        example = example_rows(self.folder)
        for strict in [[], ["--strict"]]:
            with self.subTest(strict=strict):
                run = self.convert("--format", "xlsx", *strict, "-o", "ALL.xlsx", "D.TXT",
                                   "QUOTES.TXT")
                self.assertEqual(run.returncode, 1 if strict else 0, run.stderr)
                workbook = openpyxl.load_workbook(os.path.join(self.folder, "ALL.xlsx"))
                merged = self.convert("--format", "csv", "--dates=text", *strict, "-o", "-",
                                      "D.TXT", "QUOTES.TXT")
                table = list(csv.reader(merged.stdout.decode().splitlines()))[1:]
                if strict:
                    self.assertEqual(workbook.sheetnames, ["All", "QVX", "QVX Chart"])
                    self.check_sheet(workbook["All"], example, symbol="QVX")
                    self.assertEqual(table, [["QVX"] + r for r in example])
                else:
                    self.assertEqual(workbook.sheetnames,
                                     ["All", "DMG", "DMG Chart", "QVX", "QVX Chart"])
                    self.check_sheet(workbook["All"], rows + example,
                                     symbol=["DMG"] * 2 + ["QVX"] * 34)
                    self.check_sheet(workbook["DMG"], rows)
                    self.assertEqual(table, [["DMG"] + r for r in rows] +
                                     [["QVX"] + r for r in example])

    def test_iso_dates_in_csv_read_as_strptime_reads_them(self):
        # The dates of a capture as a CSV file has them by default (and with
        # --dates=iso), against Python's own reading of MM/DD/YY (%y: 69-99
        # are 19xx, 00-68 are 20xx); with --dates=text, as captured.
        dates = ["01/03/84", "02/29/84", "02/29/83", "02/29/00", "12/31/68", "01/01/69",
                 "13/01/84", "00/10/84", "01/00/84", "1/3/84", "JAN 3 84", "04/31/84"]
        lines = ["QVX  DATES", "", "DATE", " --"]
        lines += [date.ljust(8) + "    23        22        23          6214" for date in dates]
        with open(os.path.join(self.folder, "D.TXT"), "w", newline="") as f:
            f.write("\r\n".join(lines) + "\r\n")
        for option in [[], ["--dates=iso"], ["--dates=text"]]:
            run = self.convert("--format", "csv", *option, "-o", "-", "D.TXT")
            self.assertEqual(run.returncode, 0, run.stderr)
            read = list(csv.reader(run.stdout.decode().splitlines()))
            self.assertEqual(read[0], HEADER)
            for date, row in zip(dates, read[1:], strict=True):
                with self.subTest(option=option, date=date):
                    expected = calendar_date(date)
                    if expected and option != ["--dates=text"]:
                        self.assertEqual(row[0], expected.strftime("%Y-%m-%d"))
                    else:
                        self.assertEqual(row[0], date)


if __name__ == "__main__":
    if openpyxl is None:
        print("openpyxl is not installed (Debian: python3-openpyxl): skipped")
        sys.exit(77)
    DRIVER, TALLYVERSE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1])
