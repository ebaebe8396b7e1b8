// The editing of one typed line, as a state machine over key texts (those of
// key_decoder.h) that echoes on the screen model. The line starts where the
// cursor stands; it may run past column 80 onto the next rows, scrolling rows
// 1-24 when it reaches below row 24.
//
//   LineEditor editor(screen);                  // cursor at 1,44
//   editor.press("a");                          // Editing: "a" at 1,44, cursor 1,45
//   editor.press(extendedKey(ScanCode::Left));  // Editing: cursor 1,44
//   editor.press(extendedKey(ScanCode::Home));  // Refused: nothing changes, caller beeps
//   editor.press("\r");                         // Finished: text() == "a", cursor 2,1
//
// Keys: Enter ends the line wherever the cursor is; Backspace deletes left of
// the cursor, Del under it; Left, Right and End move; Ctrl-End erases to the
// end, Esc the whole line; Ins switches between overwriting (at the start)
// and inserting; Tab types spaces up to the next tab column (kTabWidth,
// control_codes.h). Home, Ctrl-Home, Up, Down, Ctrl-Left, Ctrl-Right, a line
// feed and a character past the 255th (kMaxLineLength) are refused. Other
// extended keys (the function keys, PgUp, ...) do nothing. Every other
// one-character key is typed, its glyph echoed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/text/control_codes.h"
#include "runtime/keys/pc_keys.h"
#include "runtime/screen/screen_model.h"

namespace runtime {

class LineEditor {
 public:
  enum class Result { Editing, Refused, Finished };

  explicit LineEditor(ScreenModel& screen);

  Result press(std::string_view key);
  // The line as typed so far.
  const std::string& text() const { return text_; }
  bool inserting() const { return inserting_; }

 private:
  Result type(std::string_view characters);
  void erase(std::size_t from, std::size_t count);
  // Echoes the line from `from` on, blanking what an earlier, longer line
  // left behind, and puts the cursor at position_.
  void redraw(std::size_t from, std::size_t oldLength);
  // Screen row and column of a place in the line, scrolling the screen when
  // the place is below row 24.
  void place(std::size_t index, int& row, int& column);
  int columnOf(std::size_t index) const;

  ScreenModel& screen_;
  std::string text_;
  std::size_t position_ = 0;
  bool inserting_ = false;
  int startRow_;     // may go above row 1 when the line scrolls
  int startColumn_;
};

}  // namespace runtime
