#!/usr/bin/env python3
"""The peer of tallyverse --format xlsx in the benchmarks (not a test).

    openpyxl_peer.py OUTPUT_FOLDER CAPTURE...

Writes each capture as a workbook OUTPUT_FOLDER/NAME.xlsx with openpyxl in
write_only mode (its fastest, rows streamed as they come): a sheet named by
the capture's symbol holding the header row Date, High, Low, Close, Volume
and the capture's rows, dates as dates shown yyyy-mm-dd, prices and volumes as
numbers. The rows are those of the converter's workbooks; the chart sheet
the converter adds is left out (openpyxl's charts are built in memory), so
the peer does a little less work than the converter.
"""

import datetime
import os
import sys

from openpyxl import Workbook
from openpyxl.cell import WriteOnlyCell
from openpyxl.styles import Font

FRACTIONS = {"    ": 0.0, " 1/8": 0.125, " 1/4": 0.25, " 3/8": 0.375,
             " 1/2": 0.5, " 5/8": 0.625, " 3/4": 0.75, " 7/8": 0.875}


def figure(field):
    """'   119 1/4' -> 119.25: the whole part, then the eighths."""
    return int(field[:6]) + FRACTIONS[field[6:10]]


def rows(lines):
    for line in lines:
        try:
            day = datetime.datetime.strptime(line[:8], "%m/%d/%y")
            yield (day, figure(line[8:18]), figure(line[18:28]), figure(line[28:38]),
                   int(line[38:48]))
        except (ValueError, KeyError):
            continue


def convert(path, folder):
    with open(path, encoding="latin-1", newline="") as capture:
        lines = capture.read().split("\r\n")
    book = Workbook(write_only=True)
    sheet = book.create_sheet(lines[0].split()[0] if lines[0].split() else "Sheet")
    bold = Font(bold=True)
    header = []
    for title in ("Date", "High", "Low", "Close", "Volume"):
        cell = WriteOnlyCell(sheet, value=title)
        cell.font = bold
        header.append(cell)
    sheet.append(header)
    for day, high, low, close, volume in rows(lines[4:]):
        date = WriteOnlyCell(sheet, value=day)
        date.number_format = "yyyy-mm-dd"
        sheet.append([date, high, low, close, volume])
    name = os.path.splitext(os.path.basename(path))[0] + ".xlsx"
    book.save(os.path.join(folder, name))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    for capture_path in sys.argv[2:]:
        convert(capture_path, sys.argv[1])
