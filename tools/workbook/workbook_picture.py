#!/usr/bin/python3
"""A picture of a workbook the converter wrote, for the README.

    workbook_picture.py WORKBOOK.xlsx PICTURE.svg

Reads the workbook's own parts (the standard library's zipfile and XML
parser, nothing else): the first sheet's cells with their number formats and
fonts, its frozen row, and the chart of the chart sheet after it, whose
series name the cells they draw. Draws the sheet's first rows as a
spreadsheet shows them (dates in their yyyy-mm-dd format, numbers as numbers,
the header in bold above the frozen line) and, beside them, the chart: one
high-low line per day and a mark at its close, over every row the chart
names. The picture depends on nothing but the workbook, so a test can
compare it byte for byte with the one in docs/ (check_picture.sh).
"""
import datetime
import posixpath
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {
    "m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
    "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "p": "http://schemas.openxmlformats.org/package/2006/relationships",
    "c": "http://schemas.openxmlformats.org/drawingml/2006/chart",
}
REL_ID = "{%s}id" % NS["r"]

SHOWN_ROWS = 12  # data rows of the table drawn
ROW_HEIGHT = 22
TABLE_X = 16
TABLE_Y = 44
CHART_X = 520
CHART_WIDTH = 420
CHART_HEIGHT = 290
FONT = "font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"13\""


def parts_of(archive, folder, rels_path):
    """Relationship id -> the part it names, resolved from the folder."""
    rels = ET.fromstring(archive.read(rels_path))
    return {rel.get("Id"): posixpath.normpath(posixpath.join(folder, rel.get("Target")))
            for rel in rels.findall("p:Relationship", NS)}


def column_index(reference):
    letters = re.match(r"\$?([A-Z]+)", reference).group(1)
    index = 0
    for letter in letters:
        index = index * 26 + ord(letter) - ord("A") + 1
    return index - 1


def row_number(reference):
    return int(re.search(r"\$?(\d+)$", reference).group(1))


class Styles:
    def __init__(self, archive):
        root = ET.fromstring(archive.read("xl/styles.xml"))
        formats = {int(f.get("numFmtId")): f.get("formatCode")
                   for f in root.findall("m:numFmts/m:numFmt", NS)}
        bold_fonts = [f.find("m:b", NS) is not None for f in root.findall("m:fonts/m:font", NS)]
        self.cells = [(formats.get(int(xf.get("numFmtId", "0")), "General"),
                       bold_fonts[int(xf.get("fontId", "0"))])
                      for xf in root.findall("m:cellXfs/m:xf", NS)]

    def of(self, index):
        return self.cells[index] if index < len(self.cells) else ("General", False)


def shown(value, number_format):
    """A cell's value as a spreadsheet shows it."""
    if number_format == "yyyy-mm-dd":
        day = datetime.date(1899, 12, 30) + datetime.timedelta(days=int(float(value)))
        return day.isoformat()
    return value


def read_sheet(archive, path, styles, shared):
    """The cells as {(row, column): (text, value, bold)} and the frozen rows."""
    root = ET.fromstring(archive.read(path))
    cells = {}
    for cell in root.iter("{%s}c" % NS["m"]):
        reference = cell.get("r")
        number_format, bold = styles.of(int(cell.get("s", "0")))
        kind = cell.get("t", "n")
        if kind == "inlineStr":
            text = "".join(t.text or "" for t in cell.iter("{%s}t" % NS["m"]))
            value = None
        elif kind == "s":
            text = shared[int(cell.find("m:v", NS).text)]
            value = None
        else:
            v = cell.find("m:v", NS)
            if v is None:
                continue
            text = shown(v.text, number_format)
            value = float(v.text)
        cells[(row_number(reference), column_index(reference))] = (text, value, bold)
    pane = root.find("m:sheetViews/m:sheetView/m:pane", NS)
    frozen = int(float(pane.get("ySplit", "0"))) if pane is not None else 0
    return cells, frozen


def chart_ranges(archive, chartsheet_path):
    """The chart of a chart sheet: its kind, and each series' name, values and categories
    as (first row, last row, column) of its sheet."""
    folder = posixpath.dirname(chartsheet_path)
    rels = parts_of(archive, folder, posixpath.join(folder, "_rels",
                                                    posixpath.basename(chartsheet_path) + ".rels"))
    drawing = next(iter(rels.values()))
    drawing_folder = posixpath.dirname(drawing)
    drawing_rels = parts_of(archive, drawing_folder,
                            posixpath.join(drawing_folder, "_rels",
                                           posixpath.basename(drawing) + ".rels"))
    chart = ET.fromstring(archive.read(next(iter(drawing_rels.values()))))
    plot = chart.find("c:chart/c:plotArea", NS)
    kind = next(child.tag.split("}")[1] for child in plot if child.tag.endswith("Chart"))
    series = []
    for ser in plot.iter("{%s}ser" % NS["c"]):
        def span(tag):
            ref = ser.find(tag + "//c:f", NS).text
            cells = ref.split("!")[1].split(":")
            return row_number(cells[0]), row_number(cells[-1]), column_index(cells[0])
        series.append({"name": span("c:tx"), "values": span("c:val"), "dates": span("c:cat")})
    high_low = plot.find(".//c:hiLowLines", NS) is not None
    return kind, high_low, series


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def number(value):
    return ("%.2f" % value).rstrip("0").rstrip(".")


def draw_table(out, cells, frozen, columns):
    widths = [104] + [76] * (columns - 1)
    last_row = min(max(r for r, _ in cells), SHOWN_ROWS + frozen)
    total = sum(widths)
    height = last_row * ROW_HEIGHT
    out.append(f'<rect x="{TABLE_X}" y="{TABLE_Y}" width="{total}" height="{height}" '
               'fill="#ffffff" stroke="#b0b0b0"/>')
    for row in range(1, last_row + 1):
        y = TABLE_Y + row * ROW_HEIGHT
        colour = "#404040" if row == frozen else "#d8d8d8"
        out.append(f'<line x1="{TABLE_X}" y1="{y}" x2="{TABLE_X + total}" y2="{y}" '
                   f'stroke="{colour}" stroke-width="{2 if row == frozen else 1}"/>')
        x = TABLE_X
        for column in range(columns):
            text, value, bold = cells.get((row, column), ("", None, False))
            weight = ' font-weight="bold"' if bold else ""
            if value is None:
                at, anchor = x + 6, "start"
            else:
                at, anchor = x + widths[column] - 6, "end"
            out.append(f'<text x="{at}" y="{y - 6}" text-anchor="{anchor}"{weight}>'
                       f'{escape(text)}</text>')
            x += widths[column]
    x = TABLE_X
    for width in widths[:-1]:
        x += width
        out.append(f'<line x1="{x}" y1="{TABLE_Y}" x2="{x}" y2="{TABLE_Y + height}" '
                   'stroke="#d8d8d8"/>')
    more = max(r for r, _ in cells) - last_row
    if more > 0:
        out.append(f'<text x="{TABLE_X + 6}" y="{TABLE_Y + height + 18}" fill="#606060">'
                   f'\u2026 {more} more rows</text>')
    return TABLE_Y + height + 24


def draw_chart(out, cells, kind, high_low, series, top):
    high, low, close = (s["values"] for s in series)
    first, last, date_column = series[0]["dates"]
    days = list(range(first, last + 1))
    values = [cells[(r, c)][1] for (a, b, c) in (high, low) for r in range(a, b + 1)
              if cells.get((r, c), (None, None))[1] is not None]
    floor, ceiling = int(min(values)) - 1, int(max(values)) + 2
    left, bottom = CHART_X + 44, top + CHART_HEIGHT - 40
    width, height = CHART_WIDTH - 60, CHART_HEIGHT - 70

    def y_of(value):
        return bottom - (value - floor) / (ceiling - floor) * height

    out.append(f'<rect x="{CHART_X}" y="{top}" width="{CHART_WIDTH}" height="{CHART_HEIGHT}" '
               'fill="#ffffff" stroke="#b0b0b0"/>')
    names = ", ".join(cells[(r, c)][0] for r, _, c in (s["name"] for s in series))
    out.append(f'<text x="{CHART_X + CHART_WIDTH / 2:.0f}" y="{top + 20}" text-anchor="middle" '
               f'font-weight="bold">{escape(names)}</text>')
    for price in range(floor, ceiling + 1):
        y = y_of(price)
        out.append(f'<line x1="{left}" y1="{y:.1f}" x2="{left + width}" y2="{y:.1f}" '
                   'stroke="#ececec"/>')
        out.append(f'<text x="{left - 6}" y="{y + 4:.1f}" text-anchor="end">{price}</text>')
    step = width / len(days)
    for index, row in enumerate(days):
        x = left + step * (index + 0.5)
        h, l, c = (cells.get((row, s[2]), (None, None))[1] for s in (high, low, close))
        if high_low and h is not None and l is not None:
            out.append(f'<line x1="{x:.1f}" y1="{y_of(h):.1f}" x2="{x:.1f}" y2="{y_of(l):.1f}" '
                       'stroke="#1f4e9a" stroke-width="2"/>')
        if c is not None:
            out.append(f'<line x1="{x - 4:.1f}" y1="{y_of(c):.1f}" x2="{x + 4:.1f}" '
                       f'y2="{y_of(c):.1f}" stroke="#c0392b" stroke-width="2"/>')
        if index % 11 == 0:
            out.append(f'<text x="{x:.1f}" y="{bottom + 18}" text-anchor="middle">'
                       f'{escape(cells[(row, date_column)][0])}</text>')
    out.append(f'<line x1="{left}" y1="{bottom}" x2="{left + width}" y2="{bottom}" '
               'stroke="#404040"/>')
    out.append(f'<text x="{CHART_X + CHART_WIDTH / 2:.0f}" y="{top + CHART_HEIGHT - 8}" '
               f'text-anchor="middle" fill="#606060">{escape(kind)}: a high-low line per day, '
               'the close marked</text>')


def picture(path):
    with zipfile.ZipFile(path) as archive:
        book = ET.fromstring(archive.read("xl/workbook.xml"))
        rels = parts_of(archive, "xl", "xl/_rels/workbook.xml.rels")
        sheets = [(s.get("name"), rels[s.get(REL_ID)])
                  for s in book.findall("m:sheets/m:sheet", NS)]
        shared = []
        if "xl/sharedStrings.xml" in archive.namelist():
            root = ET.fromstring(archive.read("xl/sharedStrings.xml"))
            shared = ["".join(t.text or "" for t in si.iter("{%s}t" % NS["m"]))
                      for si in root.findall("m:si", NS)]
        styles = Styles(archive)
        name, sheet_path = next(s for s in sheets if "/worksheets/" in s[1])
        cells, frozen = read_sheet(archive, sheet_path, styles, shared)
        chart_name, chart_path = next(s for s in sheets if "/chartsheets/" in s[1])
        kind, high_low, series = chart_ranges(archive, chart_path)
    columns = max(c for _, c in cells) + 1
    out = []
    bottom = draw_table(out, cells, frozen, columns)
    draw_chart(out, cells, kind, high_low, series, TABLE_Y)
    tabs_y = max(bottom, TABLE_Y + CHART_HEIGHT + 12)
    x = TABLE_X
    for index, (sheet, _) in enumerate(sheets):
        width = 14 + 9 * len(sheet)
        fill = "#ffffff" if index == 0 else "#e4e4e4"
        out.append(f'<rect x="{x}" y="{tabs_y}" width="{width}" height="22" fill="{fill}" '
                   'stroke="#b0b0b0"/>')
        out.append(f'<text x="{x + 7}" y="{tabs_y + 16}">{escape(sheet)}</text>')
        x += width + 4
    total_height = tabs_y + 36
    total_width = CHART_X + CHART_WIDTH + 16
    title = f"The workbook of {path.split('/')[-1]}: sheet {name} and its chart sheet {chart_name}"
    head = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{total_width}" '
            f'height="{total_height}" viewBox="0 0 {total_width} {total_height}">',
            f"<title>{escape(title)}</title>",
            f'<rect width="{total_width}" height="{total_height}" fill="#f4f4f4"/>',
            f'<text x="{TABLE_X}" y="28" {FONT} font-weight="bold">{escape(title)}</text>',
            f"<g {FONT} fill=\"#202020\">"]
    return "\n".join(head + out + ["</g>", "</svg>", ""])


def main(words):
    if len(words) != 2:
        print("usage: workbook_picture.py WORKBOOK.xlsx PICTURE.svg", file=sys.stderr)
        return 2
    with open(words[1], "w", encoding="utf-8", newline="\n") as f:
        f.write(picture(words[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
