/*
 * Edits one input line in place on the screen, starting at the cursor position found on
 * construction. Each key given to press changes the text, the position or the insert mode, then
 * redraw writes the affected cells and puts the cursor back. Rows and columns are derived from
 * text indexes by place, which also scrolls and moves the remembered start row along, so both must
 * stay in step.
 */
#include "runtime/keys/line_editor.h"

#include <algorithm>
#include <optional>

#include "runtime/text/control_codes.h"
#include "runtime/keys/pc_keys.h"

namespace runtime {

LineEditor::LineEditor(ScreenModel& screen)
    : screen_(screen), startRow_(screen.cursorRow()), startColumn_(screen.cursorColumn()) {}

LineEditor::Result LineEditor::press(std::string_view key) {
  if (const std::optional<ScanCode> scan = scanCodeOf(key)) {
    const std::size_t oldLength = text_.size();
    using enum ScanCode;
    switch (*scan) {
      case Left:
        if (position_ > 0) --position_;
        break;
      case Right:
        if (position_ < text_.size()) ++position_;
        break;
      case End:
        position_ = text_.size();
        break;
      case CtrlEnd:
        text_.erase(position_);
        break;
      case Del:
        if (position_ < text_.size()) text_.erase(position_, 1);
        break;
      case Ins:
        inserting_ = !inserting_;
        break;
      case Home:
      case CtrlHome:
      case Up:
      case Down:
      case CtrlLeft:
      case CtrlRight:
        return Result::Refused;
      default:
        return Result::Editing;
    }
    // Deletions change nothing before the position, so drawing starts there; for plain moves this
    // rewrites the same characters and sets the cursor.
    redraw(std::min(position_, oldLength), oldLength);
    return Result::Editing;
  }
  if (key.size() != 1) return Result::Editing;
  const std::size_t oldLength = text_.size();
  switch (key[0]) {
    case kCarriageReturn: {
      int row = 0;
      int column = 0;
      // Enter takes the whole text even with the cursor in its middle, so the new line must start
      // from the text's end.
      place(text_.size(), row, column);
      screen_.moveCursor(row, column);
      screen_.newLine();
      return Result::Finished;
    }
    case kLineFeed:
      return Result::Refused;
    case kBackspace:
      if (position_ == 0) return Result::Editing;
      --position_;
      text_.erase(position_, 1);
      redraw(position_, oldLength);
      return Result::Editing;
    case kEscape:
      text_.clear();
      position_ = 0;
      redraw(0, oldLength);
      return Result::Editing;
    case kTab: {
      const int column = columnOf(position_);
      // On a tab stop the remainder is 0, which gives a full kTabWidth of blanks, never none.
      const int spaces = kTabWidth - (column - 1) % kTabWidth;
      return type(std::string(static_cast<std::size_t>(spaces), ' '));
    }
    default:
      return type(key);
  }
}

LineEditor::Result LineEditor::type(std::string_view characters) {
  const std::size_t oldLength = text_.size();
  const std::size_t from = position_;
  for (char c : characters) {
    // Overwriting adds no length, so it still works when the text is full.
    if (!inserting_ && position_ < text_.size()) {
      text_[position_] = c;
    } else if (text_.size() < kMaxLineLength) {
      text_.insert(position_, 1, c);
    } else {
      // Characters that fitted before the limit stay in the text and must be shown.
      redraw(from, oldLength);
      return Result::Refused;
    }
    ++position_;
  }
  redraw(from, oldLength);
  return Result::Editing;
}

int LineEditor::columnOf(std::size_t index) const {
  return static_cast<int>((static_cast<std::size_t>(startColumn_ - 1) + index) % kColumns) + 1;
}

void LineEditor::place(std::size_t index, int& row, int& column) {
  // With 80 columns, start column 79 and index 2, the offset is 80: one row down, column 1.
  const std::size_t offset = static_cast<std::size_t>(startColumn_ - 1) + index;
  row = startRow_ + static_cast<int>(offset / kColumns);
  column = static_cast<int>(offset % kColumns) + 1;
  // A line begun on the key line (row 25) stays there; one in the scrolling
  // area scrolls it, as printing would.
  const int bottom = startRow_ > kScrollRows ? kRows : kScrollRows;
  while (row > bottom) {
    screen_.scrollUp();
    --startRow_;
    --row;
  }
}

void LineEditor::redraw(std::size_t from, std::size_t oldLength) {
  // Cells of a longer old text are blanked: clearing "abc" writes three blanks.
  const std::size_t end = std::max(text_.size(), oldLength);
  // Placing the end first does any scrolling before cells are written.
  int row = 0;
  int column = 0;
  place(std::max(end, position_), row, column);
  for (std::size_t i = from; i < end; ++i) {
    place(i, row, column);
    if (row < 1) continue;  // scrolled away above row 1
    const char c = i < text_.size() ? text_[i] : ' ';
    screen_.writeCell(row, column, static_cast<std::uint8_t>(c));
  }
  place(position_, row, column);
  // If the cursor's own row has scrolled away, it rests in row 1.
  screen_.moveCursor(std::max(row, 1), column);
}

}  // namespace runtime
