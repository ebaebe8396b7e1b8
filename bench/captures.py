#!/usr/bin/env python3
"""Realistic quote captures for the benchmarks (not a test).

    captures.py FOLDER COUNT MIN_DAYS MAX_DAYS [SEED [SYMBOLS]]

Writes COUNT captures R00001.TXT ... into FOLDER, each of a number of trading
days drawn evenly from MIN_DAYS to MAX_DAYS: the four header lines of a
capture (the symbol and the company, a blank line, the column titles and
their rule), one line per weekday from a start between 1978 and 1990 with
prices in eighths that wander from day to day and a volume, and the lines the
terminal session ends with, then the end mark (code 26). With SYMBOLS the
captures share that many symbols (drawn from a list made from the seed), so
that their days overlap as a folder of captures a week or a month does. The
same arguments give the same bytes.
"""

import datetime
import os
import random
import sys

FRACTIONS = ["    ", " 1/8", " 1/4", " 3/8", " 1/2", " 5/8", " 3/4", " 7/8"]
HEADER = (
    "{symbol}  {company}  DAILY HISTORICAL QUOTES\r\n"
    "\r\n"
    "DATE        HIGH      LOW       CLOSE     VOLUME (100S)\r\n"
    " --------  --------  --------  --------  --------\r\n"
)
ENDING = (
    "\r\n\r\n\x1b[0m  END OF QUOTES - DOW JONES NEWS/RETRIEVAL  DISCONNECTED\r\n"
    "NO CARRIER\r\n\x1a"
)
WORDS = ["AMALGAMATED", "NORTHERN", "PACIFIC", "TEXWEST", "QUILLVALE", "UNITED",
         "CONSOLIDATED", "ATLANTIC", "GENERAL", "MIDLAND"]
KINDS = ["INDUSTRIES", "EXPRESS CORP", "STEEL", "OIL CO", "MILLS", "RAILWAY", "FOODS"]


def price(eighths):
    """'   119 1/4' for 955 eighths: the whole part in six columns, then the fraction."""
    return "%6d%s" % (eighths // 8, FRACTIONS[eighths % 8])


def capture(rng, symbols):
    symbol = (rng.choice(symbols) if symbols else
              "".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ") for _ in range(3)))
    company = rng.choice(WORDS) + " " + rng.choice(KINDS)
    lines = [HEADER.format(symbol=symbol, company=company)]
    day = datetime.date(1978, 1, 2) + datetime.timedelta(days=rng.randrange(13 * 365))
    close = rng.randrange(40, 1200)  # eighths: $5 to $150
    days = rng.randint(MIN_DAYS, MAX_DAYS)
    while days > 0:
        if day.weekday() < 5:
            close = max(8, close + rng.randint(-12, 12))
            high = close + rng.randint(0, 10)
            low = max(1, close - rng.randint(0, 10))
            volume = rng.randrange(100, 60000)
            lines.append("%s%s%s%s%10d\r\n" % (day.strftime("%m/%d/%y"), price(high), price(low),
                                               price(close), volume))
            days -= 1
        day += datetime.timedelta(days=1)
    lines.append(ENDING)
    return "".join(lines)


if __name__ == "__main__":
    if len(sys.argv) not in (5, 6, 7):
        sys.exit(__doc__)
    folder = sys.argv[1]
    count, MIN_DAYS, MAX_DAYS = (int(a) for a in sys.argv[2:5])
    rng = random.Random(int(sys.argv[5]) if len(sys.argv) >= 6 else 1984)
    symbols = []
    if len(sys.argv) == 7:
        symbols = sorted({"".join(rng.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ")
                                  for _ in range(rng.randint(1, 4)))
                          for _ in range(2 * int(sys.argv[6]))})[:int(sys.argv[6])]
    os.makedirs(folder, exist_ok=True)
    for n in range(1, count + 1):
        with open(os.path.join(folder, "R%05d.TXT" % n), "w", encoding="latin-1",
                  newline="") as out:
            out.write(capture(rng, symbols))
