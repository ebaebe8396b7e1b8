// A small VT/xterm interpreter for tests: it replays what the renderer sent
// and holds what a real terminal would then show, so that a test can compare
// it with the screen model, glyphs and colours included.
//
//   TestVt vt(80, 25);
//   vt.feed(terminal.output());
//   EXPECT_EQ(vt.differenceFrom(console.screen()), "");
//
// It knows what an xterm does with the sequences the renderer uses (cursor
// position and moves, erase, SGR colours and blink, auto-wrap and cursor
// modes, BEL, CR, LF) and keeps a list of every sequence it does not know,
// so a test notices one. Auto-wrap is on at the start, as on a real terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/screen/screen_model.h"

namespace runtime::testing {

struct VtCell {
  char32_t glyph = U' ';
  int foreground = -1;  // ANSI 0-15, or -1 for the terminal's default
  int background = -1;  // ANSI 0-7, or -1
  bool blink = false;
  bool bold = false;     // SGR 1, as the renderer marks bright text without colour
  bool reverse = false;  // SGR 7, as it marks highlighted text without colour
};

class TestVt {
 public:
  TestVt(int columns, int rows);

  void feed(std::string_view bytes);
  // The window made another size, as xterm takes it: rows that would leave
  // the cursor below the bottom are lost at the top (the rest move up),
  // others at the bottom; new rows come blank at the bottom; columns are cut
  // or added on the right.
  void resize(int rows, int columns);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  // Rows and columns from 1.
  const VtCell& at(int row, int column) const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool cursorVisible() const { return cursorVisible_; }
  bool autoWrap() const { return autoWrap_; }
  int bells() const { return bells_; }
  // Times the whole screen scrolled (a line feed on the last row, or a wrap).
  int scrolls() const { return scrolls_; }
  // Sequences it did not understand, as received.
  const std::vector<std::string>& unknown() const { return unknown_; }

  // A cell read back as the model would hold it: the code whose glyph it
  // shows and the attribute of its colours (the defaults count as 7 on 0).
  Cell modelCell(int row, int column) const;
  // The first 80 columns of a row as code-page-437 bytes.
  std::string rowText(int row) const;

  // "" when the first `rows` rows show what the model holds, cells and
  // cursor (shown or not, and where); else a description of the first
  // difference.
  std::string differenceFrom(const ScreenModel& model, int rows = kRows) const;

 private:
  void print(char32_t glyph);
  void lineFeed();
  void controlSequence(std::string_view sequence);
  void selectGraphicRendition(const std::vector<int>& parameters);
  void erase(int fromRow, int fromColumn, int toRow, int toColumn);
  VtCell& cellAt(int row, int column);

  int columns_;
  int rows_;
  std::vector<VtCell> cells_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool wrapPending_ = false;
  bool autoWrap_ = true;
  bool cursorVisible_ = true;
  VtCell pen_;
  int bells_ = 0;
  int scrolls_ = 0;
  std::vector<std::string> unknown_;
  std::string pending_;  // an incomplete sequence or character
};

}  // namespace runtime::testing
