/*
 * Keeps a grid of character cells and applies console output to it one code at a time. Text enters
 * through print, where fitLine may first end the line, and each byte then goes to put, which acts
 * on control codes and passes other codes to writeGlyph. Whatever runs past the last column
 * continues through advanceRow, which scrolls when no row is left below. Cells take the attribute
 * current when they are written or blanked, so setAttribute has to come before the text it
 * colours.
 */
#include "runtime/screen/screen_model.h"

#include <algorithm>
#include <cassert>

#include "runtime/text/control_codes.h"

namespace runtime {
namespace {

std::size_t index(int rowOrColumn) { return static_cast<std::size_t>(rowOrColumn - 1); }

}  // namespace

ScreenModel::ScreenModel() = default;

const Cell& ScreenModel::cell(int row, int column) const {
  assert(row >= 1 && row <= kRows && column >= 1 && column <= kColumns);
  return cells_[index(row)][index(column)];
}

std::string ScreenModel::rowText(int row) const {
  assert(row >= 1 && row <= kRows);
  std::string text;
  text.reserve(kColumns);
  for (const Cell& c : cells_[index(row)]) text.push_back(static_cast<char>(c.code));
  return text;
}

bool ScreenModel::sameRow(const ScreenModel& other, int row) const {
  assert(row >= 1 && row <= kRows);
  return cells_[index(row)] == other.cells_[index(row)];
}

bool operator==(const ScreenModel& a, const ScreenModel& b) {
  if (a.cells_ != b.cells_ || a.cursorShown_ != b.cursorShown_) return false;
  // A hidden cursor's place is ignored, and so is the bell count, so equal models may still differ
  // in bells to ring.
  return !a.cursorShown_ ||
         (a.cursorRow_ == b.cursorRow_ && a.cursorColumn_ == b.cursorColumn_);
}

void ScreenModel::clear() {
  for (auto& row : cells_) row.fill(Cell{kSpace, attribute_});
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

void ScreenModel::setAttribute(std::uint8_t attribute) { attribute_ = attribute; }

void ScreenModel::setKeyLine(bool on) {
  keyLineOn_ = on;
  // The programs assign nothing to the function keys, so the key line, when
  // on, has no labels to show: either way row 25 is blank.
  cells_[index(kRows)].fill(Cell{kSpace, attribute_});
}

void ScreenModel::moveCursor(int row, int column) {
  assert(row >= 1 && row <= kRows && column >= 1 && column <= kColumns);
  cursorRow_ = row;
  cursorColumn_ = column;
}

void ScreenModel::showCursor(bool shown) { cursorShown_ = shown; }

void ScreenModel::put(std::uint8_t code) {
  switch (code) {
    case kBell:
      ++bellCount_;
      return;
    case kTab:
      // At least one space: from column 9 the next tab column is 17.
      do {
        // A tab at the right edge stops too: the wrap leaves column 1, where 0 % kTabWidth is 0.
        writeGlyph(kSpace);
      } while ((cursorColumn_ - 1) % kTabWidth != 0);
      return;
    case kLineFeed:
    case kCarriageReturn:
      advanceRow();
      return;
    case kFormFeed:
      clear();
      return;
    case kCursorRight:
      if (cursorColumn_ == kColumns) {
        advanceRow();
      } else {
        ++cursorColumn_;
      }
      return;
    case kCursorLeft:
      if (cursorColumn_ > 1) {
        --cursorColumn_;
      } else if (cursorRow_ > 1) {
        --cursorRow_;
        cursorColumn_ = kColumns;
      }
      return;
    default:
      writeGlyph(code);
      return;
  }
}

void ScreenModel::print(std::string_view text) {
  fitLine(text.size());
  for (char c : text) put(static_cast<std::uint8_t>(c));
}

void ScreenModel::fitLine(std::size_t length) {
  const auto left = static_cast<std::size_t>(kColumns - cursorColumn_ + 1);
  // At column 75 six columns are left, so 8 codes start a new row. The column 1 test spares texts
  // longer than a row a needless blank line; they simply wrap.
  if (length > left && cursorColumn_ != 1) newLine();
}

void ScreenModel::newLine() { put(kCarriageReturn); }

void ScreenModel::tabTo(int column) {
  // The target stays within 1-80 (100 gives 20), so the loop below stops before writeGlyph could
  // wrap.
  const int target = (std::max(column, 1) - 1) % kColumns + 1;
  if (cursorColumn_ > target) newLine();
  while (cursorColumn_ < target) writeGlyph(kSpace);
}

void ScreenModel::writeCell(int row, int column, std::uint8_t code) {
  assert(row >= 1 && row <= kRows && column >= 1 && column <= kColumns);
  cells_[index(row)][index(column)] = Cell{code, attribute_};
}

void ScreenModel::scrollUp() {
  // Rows 2-24 land on rows 1-23; the ranges overlap, which a forward copy allows because the
  // destination starts first.
  std::copy(cells_.begin() + 1, cells_.begin() + kScrollRows, cells_.begin());
  cells_[index(kScrollRows)].fill(Cell{kSpace, attribute_});
}

void ScreenModel::advanceRow() {
  cursorColumn_ = 1;
  // Row 25 counts as well: a line end there scrolls the rows above and leaves the cursor on row
  // 24.
  if (cursorRow_ >= kScrollRows) {
    scrollUp();
    cursorRow_ = kScrollRows;
  } else {
    ++cursorRow_;
  }
}

void ScreenModel::writeGlyph(std::uint8_t code) {
  cells_[index(cursorRow_)][index(cursorColumn_)] = Cell{code, attribute_};
  if (cursorColumn_ == kColumns) {
    advanceRow();
  } else {
    ++cursorColumn_;
  }
}

}  // namespace runtime
