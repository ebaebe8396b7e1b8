// The screen model: 25 rows of 80 cells, each a code-page-437 code and an
// attribute, the cursor and whether it is shown, and the current attribute.
// Rows and columns count from 1. The model knows no escape sequences and does
// no I/O; the renderer (render/) turns it into terminal bytes.
//
// Equality means "looks the same on screen": the cells, whether the cursor is
// shown and, when it is, where it stands.
//
//   ScreenModel screen;
//   screen.print("abc");        // row 1 "abc", cursor 1,4
//   screen.put(13);             // cursor 2,1
//   screen.put(7);              // bellCount() 1, cursor still 2,1
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace runtime {

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kScrollRows = 24;  // rows 1-24 scroll; row 25 is the key line

struct Cell {
  std::uint8_t code = 32;
  std::uint8_t attribute = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The attribute byte of a foreground 0-31 and a background 0-15:
// (background mod 8) x 16 + (foreground mod 16), plus 128 when foreground >= 16.
//   attributeOf(7, 0) -> 0x07;  attributeOf(0, 7) -> 0x70;  attributeOf(31, 0) -> 0x8F
constexpr std::uint8_t attributeOf(int foreground, int background) {
  return static_cast<std::uint8_t>((background % 8) * 16 + (foreground % 16) +
                                   (foreground >= 16 ? 128 : 0));
}

class ScreenModel {
 public:
  ScreenModel();

  // --- what the screen shows -------------------------------------------
  const Cell& cell(int row, int column) const;
  // The 80 codes of a row as bytes (attributes left out).
  std::string rowText(int row) const;
  // Whether a row holds the same cells in both.
  bool sameRow(const ScreenModel& other, int row) const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool cursorShown() const { return cursorShown_; }
  std::uint8_t attribute() const { return attribute_; }
  bool keyLineOn() const { return keyLineOn_; }
  // Bells rung since the model was made; the renderer compares it with what
  // it has sent so far.
  std::uint64_t bellCount() const { return bellCount_; }

  friend bool operator==(const ScreenModel& a, const ScreenModel& b);

  // --- operations (the console's primitives) -----------------------------
  // Blanks all rows in the current attribute, cursor to 1,1.
  void clear();
  void setAttribute(std::uint8_t attribute);
  // On or off, row 25 is blanked. While the key line is on it is not ours to
  // write: locate cannot reach it (checked by the console).
  void setKeyLine(bool on);
  // Caller has checked the range: row 1-25, column 1-80.
  void moveCursor(int row, int column);
  void showCursor(bool shown);
  // One character by the character rules: 7 bell, 9 tab, 10 and 13 new row,
  // 12 clear, 28 right, 29 left, every other code its glyph.
  void put(std::uint8_t code);
  // The text by the character rules, with the line-fit rule applied first.
  //   cursor 1,75, print("abcdefgh") -> line end first, "abcdefgh" on row 2
  void print(std::string_view text);
  // The line-fit rule alone: a line end when a text of this length does not
  // fit in the columns left and the cursor is not in column 1.
  void fitLine(std::size_t length);
  // The screen's line end: a single code 13.
  void newLine();
  // Spaces up to column ((n - 1) mod 80) + 1; a line end first when the
  // cursor is already past it. n below 1 counts as 1.
  //   cursor 1,5, tabTo(10) -> 5 spaces, cursor 1,10
  //   cursor 1,12, tabTo(10) -> cursor 2,10
  void tabTo(int column);

  // Writes one code at a place in the current attribute, leaving the cursor
  // and the character rules out of it (the line editor's echo). Caller has
  // checked the range.
  void writeCell(int row, int column, std::uint8_t code);
  // Rows 1-24 up by one, row 24 blanked in the current attribute; row 25 and
  // the cursor stay.
  void scrollUp();

 private:
  // Cursor to column 1 of the next row, scrolling rows 1-24 from row 24 or 25.
  void advanceRow();
  void writeGlyph(std::uint8_t code);

  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorShown_ = false;
  bool keyLineOn_ = false;
  std::uint8_t attribute_ = 0x07;
  std::uint64_t bellCount_ = 0;
};

}  // namespace runtime
