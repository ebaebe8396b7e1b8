/*
 * A small terminal emulator for tests: it interprets the bytes a program sends and keeps the
 * resulting cells, cursor and modes. feed splits the stream into control characters, escape
 * sequences and UTF-8 glyphs, which change the state through print, lineFeed and controlSequence.
 * Colours and styles collect in pen_, which print copies into each cell it writes. Input it has no
 * rule for goes to unknown_, so a test can insist that there was none. For comparison with a
 * ScreenModel, modelCell turns a cell back into a character code and a PC attribute.
 */
#include "runtime/testing/test_vt.h"

#include <algorithm>
#include <cassert>

#include "runtime/text/cp437.h"

namespace runtime::testing {
namespace {

// ANSI colour to PC colour: the inverse of the renderer's palette mapping.
int pcColor(int ansi) {
  // The two orders differ by swapping the bits for red and blue: ANSI 1 (red) is PC 4, ANSI 4
  // (blue) is PC 1, and ANSI 3 is PC 6.
  static constexpr int kPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kPc[ansi & 7];
}

// A parameter left out is -1, which keeps it apart from a written 0: "1;31" gives {1, 31} and ";5"
// gives {-1, 5}. The result always has at least one entry, even for an empty body, and the erase
// commands rely on that when they read p[0].
std::vector<int> parameters(std::string_view body) {
  std::vector<int> out{};
  int value = -1;
  for (char c : body) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
    } else if (c == ';') {
      out.push_back(value);
      value = -1;
    }
  }
  out.push_back(value);
  return out;
}

// A written 0 takes the fallback just as a missing parameter does, so a cursor move by 0 moves by
// 1.
int param(const std::vector<int>& p, std::size_t i, int fallback) {
  return i < p.size() && p[i] > 0 ? p[i] : fallback;
}

}  // namespace

TestVt::TestVt(int columns, int rows)
    : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

VtCell& TestVt::cellAt(int row, int column) {
  assert(row >= 1 && row <= rows_ && column >= 1 && column <= columns_);
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

const VtCell& TestVt::at(int row, int column) const {
  return const_cast<TestVt*>(this)->cellAt(row, column);
}

// Bytes may arrive cut at any place. A sequence or UTF-8 character that is not complete yet stays
// in pending_ and is read again from its start when the next bytes come.
void TestVt::feed(std::string_view bytes) {
  pending_.append(bytes);
  std::size_t i = 0;
  while (i < pending_.size()) {
    const auto c = static_cast<unsigned char>(pending_[i]);
    if (c == 0x1b) {
      if (i + 1 >= pending_.size()) break;
      if (pending_[i + 1] == '[') {
        std::size_t j = i + 2;
        while (j < pending_.size() && !(pending_[j] >= 0x40 && pending_[j] <= 0x7e)) ++j;
        if (j >= pending_.size()) break;
        // The part passed on leaves out the ESC and the bracket but keeps the final byte: for ESC
        // [ 2 J, i is 0 and j is 3, which gives the 2 characters "2J". It is therefore never
        // empty.
        controlSequence(std::string_view(pending_).substr(i + 2, j - i - 1));
        i = j + 1;
      } else {
        unknown_.push_back(pending_.substr(i, 2));
        i += 2;
      }
      continue;
    }
    if (c < 0x20 || c == 0x7f) {
      switch (c) {
        case '\a':
          ++bells_;
          break;
        case '\r':
          cursorColumn_ = 1;
          wrapPending_ = false;
          break;
        case '\n':
          // Moves down without going back to column 1; that takes a carriage return.
          lineFeed();
          break;
        case '\b':
          if (cursorColumn_ > 1) --cursorColumn_;
          wrapPending_ = false;
          break;
        default:
          unknown_.push_back(std::string(1, static_cast<char>(c)));
          break;
      }
      ++i;
      continue;
    }
    const Utf8Step step = decodeUtf8(std::string_view(pending_).substr(i));
    if (step.status == Utf8Status::Incomplete) break;
    if (step.status == Utf8Status::Invalid) {
      // Only one byte is given up, so decoding can pick up again at the very next one.
      unknown_.push_back(pending_.substr(i, 1));
      ++i;
      continue;
    }
    print(step.character);
    i += step.length;
  }
  pending_.erase(0, i);
}

// Lines are cut or extended but never rewrapped. Rows go from the top only as far as needed to
// keep the cursor on the screen: from 25 rows to 20 with the cursor on row 25, the top 5 go and
// the cursor lands on row 20; with it on row 3, the bottom 5 go instead.
void TestVt::resize(int rows, int columns) {
  const int lostAtTop = std::max(0, cursorRow_ - rows);
  std::vector<VtCell> cells(static_cast<std::size_t>(rows * columns));
  for (int row = 1; row <= rows && row + lostAtTop <= rows_; ++row) {
    for (int column = 1; column <= std::min(columns, columns_); ++column) {
      cells[static_cast<std::size_t>((row - 1) * columns + (column - 1))] =
          cellAt(row + lostAtTop, column);
    }
  }
  // The old cells and sizes may only be replaced after the copying, since cellAt works out its
  // index from them.
  cells_ = std::move(cells);
  rows_ = rows;
  columns_ = columns;
  cursorRow_ -= lostAtTop;
  cursorColumn_ = std::min(cursorColumn_, columns);
  wrapPending_ = false;
}

void TestVt::lineFeed() {
  wrapPending_ = false;
  if (cursorRow_ < rows_) {
    ++cursorRow_;
    return;
  }
  // On the last row the cursor stays and the contents move up one row. The new bottom row takes
  // the pen's background, as erased cells do.
  std::move(cells_.begin() + columns_, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns_, cells_.end(), VtCell{U' ', -1, pen_.background, false});
  ++scrolls_;
}

// The 80th glyph on a row of 80 leaves the cursor on column 80 with a wrap pending, and only the
// 81st moves to the next row. So the bottom right cell can be filled without scrolling. With
// auto-wrap off, further glyphs overwrite the last column.
void TestVt::print(char32_t glyph) {
  if (wrapPending_ && autoWrap_) {
    cursorColumn_ = 1;
    lineFeed();
  }
  wrapPending_ = false;
  VtCell& cell = cellAt(cursorRow_, cursorColumn_);
  cell = pen_;
  cell.glyph = glyph;
  if (cursorColumn_ < columns_) {
    ++cursorColumn_;
  } else if (autoWrap_) {
    // xterm keeps the cursor on the last column with a wrap pending.
    wrapPending_ = true;
  }
}

// Both ends are included and the range runs in reading order: from 2,5 to 4,3 clears row 2 from
// column 5, all of row 3, and row 4 up to column 3. The cursor stays where it is.
void TestVt::erase(int fromRow, int fromColumn, int toRow, int toColumn) {
  for (int r = fromRow; r <= toRow; ++r) {
    const int first = r == fromRow ? fromColumn : 1;
    const int last = r == toRow ? toColumn : columns_;
    for (int c = first; c <= last; ++c) {
      // Erasing fills with the current background (xterm's BCE).
      cellAt(r, c) = VtCell{U' ', -1, pen_.background, false};
    }
  }
}

void TestVt::controlSequence(std::string_view sequence) {
  const char final = sequence.back();
  std::string_view body = sequence.substr(0, sequence.size() - 1);
  const bool privateMode = !body.empty() && body[0] == '?';
  const std::vector<int> p = parameters(privateMode ? body.substr(1) : body);
  bool understood = true;
  if (privateMode) {
    const bool set = final == 'h';
    // Just one mode per sequence is understood; a list of several goes to unknown_ as a whole.
    if ((final == 'h' || final == 'l') && p.size() == 1 && p[0] == 7) {
      autoWrap_ = set;
      if (!set) wrapPending_ = false;
    } else if ((final == 'h' || final == 'l') && p.size() == 1 && p[0] == 25) {
      cursorVisible_ = set;
    } else {
      understood = false;
    }
  } else {
    // A change of colour keeps a pending wrap, so text that changes colour at the right edge still
    // goes on in the next row. Every other sequence handled here drops it.
    wrapPending_ = final == 'm' && wrapPending_;
    switch (final) {
      case 'H':
      case 'f':
        cursorRow_ = std::clamp(param(p, 0, 1), 1, rows_);
        cursorColumn_ = std::clamp(param(p, 1, 1), 1, columns_);
        break;
      case 'A':
        cursorRow_ = std::max(1, cursorRow_ - param(p, 0, 1));
        break;
      case 'B':
        cursorRow_ = std::min(rows_, cursorRow_ + param(p, 0, 1));
        break;
      case 'C':
        cursorColumn_ = std::min(columns_, cursorColumn_ + param(p, 0, 1));
        break;
      case 'D':
        cursorColumn_ = std::max(1, cursorColumn_ - param(p, 0, 1));
        break;
      case 'G':
        cursorColumn_ = std::clamp(param(p, 0, 1), 1, columns_);
        break;
      case 'd':
        cursorRow_ = std::clamp(param(p, 0, 1), 1, rows_);
        break;
      case 'J': {
        // A missing parameter is -1 and counts as mode 0, from the cursor to the end.
        const int mode = std::max(p[0], 0);
        if (mode == 0)
          erase(cursorRow_, cursorColumn_, rows_, columns_);
        else if (mode == 1)
          erase(1, 1, cursorRow_, cursorColumn_);
        else if (mode == 2)
          erase(1, 1, rows_, columns_);
        else
          understood = false;
        break;
      }
      case 'K': {
        const int mode = std::max(p[0], 0);
        if (mode == 0)
          erase(cursorRow_, cursorColumn_, cursorRow_, columns_);
        else if (mode == 1)
          erase(cursorRow_, 1, cursorRow_, cursorColumn_);
        else if (mode == 2)
          erase(cursorRow_, 1, cursorRow_, columns_);
        else
          understood = false;
        break;
      }
      case 'm':
        selectGraphicRendition(p);
        break;
      default:
        understood = false;
        break;
    }
  }
  if (!understood) unknown_.push_back("\x1b[" + std::string(sequence));
}

void TestVt::selectGraphicRendition(const std::vector<int>& p) {
  // The values work from left to right on the same pen, so "0;1;34" resets it, then sets bold,
  // then blue. An empty list arrives as a single -1 and so resets too.
  for (int value : p) {
    if (value <= 0) {
      pen_ = VtCell{};
    } else if (value == 1) {
      pen_.bold = true;
    } else if (value == 7) {
      pen_.reverse = true;
    } else if (value == 5) {
      pen_.blink = true;
    } else if (value == 25) {
      pen_.blink = false;
    } else if (value >= 30 && value <= 37) {
      pen_.foreground = value - 30;
    } else if (value == 39) {
      pen_.foreground = -1;
    } else if (value >= 40 && value <= 47) {
      pen_.background = value - 40;
    } else if (value == 49) {
      pen_.background = -1;
    } else if (value >= 90 && value <= 97) {
      // Bright colours are kept as 8-15: 94 becomes 12, which modelCell turns into PC colour 1 + 8
      // = 9.
      pen_.foreground = value - 90 + 8;
    } else {
      unknown_.push_back("SGR " + std::to_string(value));
    }
  }
}

Cell TestVt::modelCell(int row, int column) const {
  const VtCell& c = at(row, column);
  // A glyph without a code of its own is read back as a question mark.
  const std::uint8_t code = codeOfGlyph(c.glyph).value_or(static_cast<std::uint8_t>('?'));
  const int foreground = c.foreground < 0 ? 7 : pcColor(c.foreground & 7) + (c.foreground & 8);
  const int background = c.background < 0 ? 0 : pcColor(c.background);
  // Default colours give 0 x 16 + 7 = 7. The background is at most 7, so colours reach 127 and
  // blink adds the top bit, which still fits a byte. Bold and reverse do not enter into it.
  const auto attribute =
      static_cast<std::uint8_t>(background * 16 + foreground + (c.blink ? 128 : 0));
  return Cell{code, attribute};
}

std::string TestVt::rowText(int row) const {
  std::string text;
  // A terminal narrower than kColumns gives a shorter text, and the columns beyond kColumns of a
  // wider one are left out.
  for (int column = 1; column <= std::min(columns_, kColumns); ++column) {
    text.push_back(static_cast<char>(modelCell(row, column).code));
  }
  return text;
}

// Reports the first mismatch in reading order, cells before cursor, and an empty string when there
// is none. Only the first `rows` rows are compared. The terminal must be at least kColumns wide,
// as every model column is looked up on it.
std::string TestVt::differenceFrom(const ScreenModel& model, int rows) const {
  for (int row = 1; row <= std::min(rows, rows_); ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      Cell want = model.cell(row, column);
      // Code 0 and a blank look alike.
      if (want.code == 0) want.code = 32;
      const Cell got = modelCell(row, column);
      if (got != want) {
        return "row " + std::to_string(row) + " column " + std::to_string(column) +
               ": terminal shows code " + std::to_string(got.code) + " attribute " +
               std::to_string(got.attribute) + ", model holds code " + std::to_string(want.code) +
               " attribute " + std::to_string(want.attribute);
      }
    }
  }
  // A model cursor below the compared rows counts as hidden, so the terminal must not show one
  // then. The position is checked only when both show it.
  const bool modelCursor = model.cursorShown() && model.cursorRow() <= rows;
  if (modelCursor != cursorVisible_) {
    return std::string("cursor ") + (cursorVisible_ ? "shown" : "hidden") + " on the terminal, " +
           (modelCursor ? "shown" : "hidden") + " in the model";
  }
  if (modelCursor && (model.cursorRow() != cursorRow_ || model.cursorColumn() != cursorColumn_)) {
    return "cursor at " + std::to_string(cursorRow_) + "," + std::to_string(cursorColumn_) +
           " on the terminal, " + std::to_string(model.cursorRow()) + "," +
           std::to_string(model.cursorColumn()) + " in the model";
  }
  return "";
}

}  // namespace runtime::testing
