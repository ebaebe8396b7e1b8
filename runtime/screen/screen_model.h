// The screen model: 25 rows of 80 cells, each a code-page-437 code and an
// attribute, the cursor and whether it is shown, and the current attribute.
// Rows and columns count from 1. The model knows no escape sequences and does
// no I/O; the renderer (render/) turns it into terminal bytes.
//
// Equality means "looks the same on screen".
#pragma once

#include <array>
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
  void clear();                              // blank all rows in the current attribute, cursor 1,1
  void setAttribute(std::uint8_t attribute);
  void setKeyLine(bool on);
  void moveCursor(int row, int column);      // caller has checked the range
  void showCursor(bool shown);
  // One character by the character rules (7 bell, 9 tab, 10 and 13 new row,
  // 12 clear, 28 right, 29 left, every other code its glyph).
  void put(std::uint8_t code);
  // The text by the character rules, with the line-fit rule applied first.
  void print(std::string_view text);
  void newLine();                            // the screen's line end
  void tabTo(int column);

 private:
  void advanceRow();                         // next row, scrolling rows 1-24 from row 24 or 25
  void scrollUp();

  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorShown_ = false;
  bool keyLineOn_ = false;
  std::uint8_t attribute_ = 0x07;
  std::uint64_t bellCount_ = 0;
};

}  // namespace runtime
