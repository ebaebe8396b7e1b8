/*
 * Turns a grid of character cells into one SVG string, which svgOfScreen builds from front to
 * back. It writes the header, title, style and a black page, then cuts each row into runs of equal
 * attribute and passes them to appendRun, which appends to the same string. Later SVG elements
 * paint over earlier ones, so the page must come before the runs, and a run's box before its text.
 */
#include "tools/screens/svg_screen.h"

#include <array>

#include "runtime/text/cp437.h"

namespace screens {
namespace {

using runtime::Cell;
using runtime::kColumns;
using runtime::kRows;

// The text baseline in a 16-pixel cell: 12 pixels down leaves room for the
// descenders of g, p and y.
constexpr int kBaseline = 12;

// Codes 0 and 255 look like a space on the PC, so they are trimmed at the ends of a run like code
// 32 and written as a plain space inside it.
bool isBlank(std::uint8_t code) {
  return code == 32 || code == 0 || code == 255;
}

int foregroundOf(std::uint8_t attribute) {
  return attribute & 0x0F;
}
// Three bits only, since the top bit is the blink flag: 0x8F is colour 15 on 0, blinking, and 0x70
// is 0 on 7.
int backgroundOf(std::uint8_t attribute) {
  return (attribute >> 4) & 0x07;
}
bool blinks(std::uint8_t attribute) {
  return (attribute & 0x80) != 0;
}

void appendEscaped(std::string& out, std::uint8_t code) {
  switch (code) {
    case '&':
      out += "&amp;";
      return;
    case '<':
      out += "&lt;";
      return;
    case '>':
      out += "&gt;";
      return;
    default:
      // Blanks inside a run stay blanks (the root keeps white space).
      out += isBlank(code) ? std::string_view(" ") : runtime::glyphUtf8(code);
  }
}

// Each byte is taken as one code page 437 code, so a title beyond ASCII has to be in that code
// page, not UTF-8.
void appendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) appendEscaped(out, static_cast<std::uint8_t>(c));
}

// One run of cells [first, last] (columns from 1) of one attribute on a row.
void appendRun(std::string& out, const std::array<Cell, kColumns>& row, int rowNumber, int first,
               int last) {
  // The first cell speaks for the whole run, so the caller must pass cells of one attribute.
  const std::uint8_t attribute = row[static_cast<std::size_t>(first - 1)].attribute;
  const int y = (rowNumber - 1) * kCellHeight;
  if (backgroundOf(attribute) != 0) {
    out += "<rect x=\"" + std::to_string((first - 1) * kCellWidth) + "\" y=\"" + std::to_string(y) +
           "\" width=\"" + std::to_string((last - first + 1) * kCellWidth) + "\" height=\"" +
           std::to_string(kCellHeight) + "\" fill=\"" +
           std::string(pcColourHex(backgroundOf(attribute))) + "\"/>\n";
  }
  // The box above keeps the full width; only the text is trimmed. For " A " in columns 22 to 24
  // both ends meet at 23, giving x 198 and length 9. In a run of blanks `from` passes `to`, and no
  // text is written.
  int from = first;
  int to = last;
  while (from <= to && isBlank(row[static_cast<std::size_t>(from - 1)].code)) ++from;
  while (to >= from && isBlank(row[static_cast<std::size_t>(to - 1)].code)) --to;
  if (from > to) return;
  out += "<text x=\"" + std::to_string((from - 1) * kCellWidth) + "\" y=\"" +
         std::to_string(y + kBaseline) + "\" textLength=\"" +
         std::to_string((to - from + 1) * kCellWidth) +
         "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" +
         std::string(pcColourHex(foregroundOf(attribute))) + "\"";
  if (blinks(attribute)) out += " class=\"blink\"";
  out += ">";
  for (int column = from; column <= to; ++column) {
    appendEscaped(out, row[static_cast<std::size_t>(column - 1)].code);
  }
  out += "</text>\n";
}

}  // namespace

std::string_view pcColourHex(int colour) {
  // The colours of the PC's colour text mode: each channel 0, 0xAA or 0xFF
  // with 0x55 added for the bright half, and brown's green halved.
  static constexpr std::array<std::string_view, 16> kPalette{
      "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
      "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
  // The mask keeps the index within the table, so 16 wraps to 0.
  return kPalette[static_cast<std::size_t>(colour & 15)];
}

std::string svgOfScreen(const ScreenCells& cells, std::string_view title) {
  const int width = kColumns * kCellWidth;
  const int height = kRows * kCellHeight;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + std::to_string(height) +
                    "\" xml:space=\"preserve\" font-family=\"'DejaVu Sans Mono', Consolas, "
                    "'Liberation Mono', monospace\" font-size=\"14\">\n";
  out += "<title>";
  appendEscaped(out, title);
  out += "</title>\n";
  out +=
      "<style>text{white-space:pre}.blink{animation:blink 1s step-end infinite}"
      "@keyframes blink{50%{opacity:0}}</style>\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"" + std::string(pcColourHex(0)) + "\"/>\n";
  for (int row = 1; row <= kRows; ++row) {
    const std::array<Cell, kColumns>& cellsOfRow = cells[static_cast<std::size_t>(row - 1)];
    int first = 1;
    // Goes one column past the row so that the last run is written too; the bound is tested first,
    // so that cell is never read. If columns 1 to 3 differ from the rest, column 4 writes 1 to 3
    // and column 81 writes 4 to 80.
    for (int column = 2; column <= kColumns + 1; ++column) {
      if (column <= kColumns && cellsOfRow[static_cast<std::size_t>(column - 1)].attribute ==
                                    cellsOfRow[static_cast<std::size_t>(first - 1)].attribute) {
        continue;
      }
      appendRun(out, cellsOfRow, row, first, column - 1);
      first = column;
    }
  }
  out += "</svg>\n";
  return out;
}

}  // namespace screens
