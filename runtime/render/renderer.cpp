/*
 * Turns screen contents into the escape sequences that bring a terminal to show them. The
 * functions write nothing themselves: they return bytes for the caller to send. The string from
 * renderStart switches auto-wrap off, clears the screen and hides the cursor; renderUpdate then
 * yields the difference between the shown and the wanted screen, and renderEnd undoes the modes
 * and places the cursor below the last used row. Nothing is remembered here between calls, so the
 * caller's ShownScreen has to match what the terminal received.
 */
#include "runtime/render/renderer.h"

#include <algorithm>
#include <array>
#include <optional>

#include "runtime/text/control_codes.h"
#include "runtime/text/cp437.h"

namespace runtime {
namespace {

constexpr std::string_view kCsi = "\x1b[";
constexpr std::string_view kAutoWrapOff = "\x1b[?7l";
constexpr std::string_view kAutoWrapOn = "\x1b[?7h";
constexpr std::string_view kCursorHide = "\x1b[?25l";
constexpr std::string_view kCursorShow = "\x1b[?25h";
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kClearAll = "\x1b[H\x1b[2J";

// Equal cells between two changed runs of a row are rewritten rather than
// skipped when they are this few: a cursor move costs 6-8 bytes.
constexpr int kMergeGap = 4;

void appendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

// Rows and columns count from 1. Column 1 is the terminal's default and is left out to save bytes:
// (5, 1) gives "\x1b[5H", (5, 10) gives "\x1b[5;10H".
void moveTo(std::string& out, int row, int column) {
  out += kCsi;
  appendNumber(out, row);
  if (column != 1) {
    out += ';';
    appendNumber(out, column);
  }
  out += 'H';
}

// A space on a coloured background is visible, so the attribute must be plain 0x07 too.
bool blank(const Cell& c) {
  return (c.code == 32 || c.code == 0 || c.code == 255) && c.attribute == 0x07;
}

}  // namespace

int ansiColor(int pcColor) {
  // PC: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 white.
  // ANSI: 0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white.
  static constexpr std::array<int, 8> kAnsi{0, 4, 2, 6, 1, 5, 3, 7};
  // The mask drops the intensity bit, so sgrOf can pass a foreground of 0-15 and add the
  // brightness itself through base 90.
  return kAnsi[static_cast<std::size_t>(pcColor & 7)];
}

ColourMode colourModeFor(std::optional<std::string_view> noColor) {
  // The convention (no-color.org): present and not empty.
  return noColor && !noColor->empty() ? ColourMode::Monochrome : ColourMode::Colour;
}

bool drawsOn(std::optional<std::string_view> term) {
  return term && !term->empty() && *term != "dumb";
}

// Each sequence starts with 0, so blink, bold or inverse from the previous cell cannot linger. In
// colour, 0x1E is foreground 14 on background 1 and gives "\x1b[0;93;44m"; in monochrome it gives
// "\x1b[0;1;7m".
std::string sgrOf(std::uint8_t attribute, ColourMode mode) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  const bool blink = (attribute & 0x80) != 0;
  std::string s{kCsi};
  if (mode == ColourMode::Monochrome) {
    s += '0';
    if (foreground >= 8) s += ";1";
    if (background != 0) s += ";7";
    if (blink) s += ";5";
    s += 'm';
    return s;
  }
  s += "0;";
  appendNumber(s, (foreground >= 8 ? 90 : 30) + ansiColor(foreground));
  s += ';';
  appendNumber(s, 40 + ansiColor(background));
  if (blink) s += ";5";
  s += 'm';
  return s;
}

std::string renderUpdate(const ShownScreen& shown, const ScreenModel& wanted, int rows,
                         ColourMode mode) {
  std::string out;
  const bool everything = !shown.known || shown.rows != rows;
  const int lastRow = std::clamp(rows, 0, kRows);
  // Empty at the start of each update, so the first cell written always sets its colours.
  std::optional<std::uint8_t> attribute;  // what the terminal has in force, if known
  bool wrote = false;
  const bool wasVisible =
      shown.known && shown.screen.cursorShown() && shown.screen.cursorRow() <= shown.rows;
  // A shown cursor is hidden while cells are written, so that it is not
  // seen running across the screen on a slow terminal.
  bool hidden = false;

  for (int row = 1; row <= lastRow; ++row) {
    if (!everything && shown.screen.sameRow(wanted, row)) continue;
    auto differs = [&](int column) {
      return everything || shown.screen.cell(row, column) != wanted.cell(row, column);
    };
    int column = 1;
    while (column <= kColumns) {
      if (!differs(column)) {
        ++column;
        continue;
      }
      // A run of changed cells, taking in short stretches of equal ones.
      int end = column;
      // With a change at column 10, one at 15 joins the run (15 - 10 = 5, four equal cells
      // between), while one at 16 starts a run of its own.
      for (int probe = column + 1; probe <= kColumns && probe - end <= kMergeGap + 1; ++probe) {
        if (differs(probe)) end = probe;
      }
      if (wasVisible && !hidden) {
        out += kCursorHide;
        hidden = true;
      }
      moveTo(out, row, column);
      for (int c = column; c <= end; ++c) {
        const Cell& cell = wanted.cell(row, c);
        if (attribute != cell.attribute) {
          out += sgrOf(cell.attribute, mode);
          attribute = cell.attribute;
        }
        out += glyphUtf8(cell.code);
      }
      wrote = true;
      column = end + 1;
    }
  }

  const bool cursorVisible = wanted.cursorShown() && wanted.cursorRow() <= lastRow;
  if (cursorVisible) {
    // Writing cells drags the terminal's cursor along, so it is placed again even when its wanted
    // position is unchanged.
    const bool moved = !wasVisible || wrote || shown.screen.cursorRow() != wanted.cursorRow() ||
                       shown.screen.cursorColumn() != wanted.cursorColumn();
    if (moved) moveTo(out, wanted.cursorRow(), wanted.cursorColumn());
    if (!wasVisible || hidden) out += kCursorShow;
  } else if ((wasVisible && !hidden) || !shown.known) {
    out += kCursorHide;
  }

  // The counts are running totals, and the difference is the bells still to ring. The test also
  // keeps a lower count from wrapping round in append's unsigned length.
  if (wanted.bellCount() > shown.screen.bellCount()) {
    out.append(wanted.bellCount() - shown.screen.bellCount(), kBell);
  }
  return out;
}

std::string renderStart() {
  std::string out{kAutoWrapOff};
  // Colours are reset before clearing, since many terminals erase with the background in force.
  out += kReset;
  out += kClearAll;
  out += kCursorHide;
  return out;
}

std::string renderEnd(const ScreenModel& shown, int rows, int terminalRows) {
  int lastUsed = 0;
  for (int row = 1; row <= std::min(rows, kRows); ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (!blank(shown.cell(row, column))) {
        lastUsed = row;
        break;
      }
    }
  }
  std::string out{kReset};
  out += kAutoWrapOn;
  out += kCursorShow;
  // Last used row 10 puts the cursor on row 11. With row 24 of 24 used there is no row below, so
  // the line feed at the bottom scrolls one free.
  const int target = lastUsed + 1;
  if (target <= terminalRows) {
    moveTo(out, target, 1);
  } else {
    moveTo(out, terminalRows, 1);
    out += "\r\n";
  }
  return out;
}

}  // namespace runtime
