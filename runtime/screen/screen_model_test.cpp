/*
 * Drives the screen model through short scripts and compares the cursor, chosen rows and the bell
 * count with what is expected. The tests of character rules, wrapping, line fit and tabs are
 * tables of Script entries, each run by check on its own copy of a starting screen, so no entry
 * depends on another. Wrapping starts from numberedScreen, where moved rows can be told apart; the
 * other tables start blank. The remaining tests call the model directly, for attributes, the key
 * line and equality.
 */
#include "runtime/screen/screen_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace runtime {
namespace {

// Strips only code 32 at the end, so a code 0 glyph stays visible to the tests. Attributes play no
// part: blanks of any attribute are dropped.
std::string trimmed(const ScreenModel& s, int row) {
  std::string t = s.rowText(row);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// A screen filled with "row N" on each row 1-25, so scrolling shows.
ScreenModel numberedScreen() {
  // writeCell leaves the cursor alone, so the screen is handed back with the cursor still at 1,1
  // and nothing scrolled, even though row 25 has been written.
  ScreenModel s;
  for (int row = 1; row <= kRows; ++row) {
    const std::string label = "row " + std::to_string(row);
    for (std::size_t i = 0; i < label.size(); ++i) {
      s.writeCell(row, static_cast<int>(i) + 1, static_cast<std::uint8_t>(label[i]));
    }
  }
  return s;
}

struct Expected {
  int row;
  std::string text;  // trailing blanks left out
};

// One table entry: the steps to run and the state they must leave. Only the rows listed are
// compared, so an empty list checks just the cursor and the bells. An entry that gives no bell
// count asserts that none rang.
struct Script {
  const char* name;
  std::function<void(ScreenModel&)> steps;
  int cursorRow;
  int cursorColumn;
  std::vector<Expected> rows;
  std::uint64_t bells = 0;
};

// Takes the screen by value, so the steps change a private copy. The two traces put the script's
// name and the row into a failure message, which would otherwise point only at this shared code.
void check(const Script& script, ScreenModel screen) {
  SCOPED_TRACE(script.name);
  script.steps(screen);
  EXPECT_EQ(screen.cursorRow(), script.cursorRow);
  EXPECT_EQ(screen.cursorColumn(), script.cursorColumn);
  for (const Expected& e : script.rows) {
    SCOPED_TRACE("row " + std::to_string(e.row));
    EXPECT_EQ(trimmed(screen, e.row), e.text);
  }
  EXPECT_EQ(screen.bellCount(), script.bells);
}

TEST(ScreenModel, CharacterRules) {
  // Some strings are split, as in "\x0c" "c", because a hex escape takes in every hex digit that
  // follows: written as one literal, "\x0cc" would be the single code 0xCC.
  const Script scripts[] = {
      // glyphs, including the control codes that have no rule of their own
      {"plain text", [](ScreenModel& s) { s.print("abc"); }, 1, 4, {{1, "abc"}}},
      {"codes 1, 8, 27 and 127 are glyphs",
       [](ScreenModel& s) { s.print("\x01\x08\x1b\x7f"); }, 1, 5, {{1, "\x01\x08\x1b\x7f"}}},
      {"code 0 is a glyph", [](ScreenModel& s) { s.put(0); }, 1, 2, {{1, std::string(1, '\0')}}},
      // 7: the bell writes nothing and leaves the cursor
      {"bell", [](ScreenModel& s) { s.print("ab\a\ac"); }, 1, 4, {{1, "abc"}}, 2},
      // 9: spaces to the next column 1 more than a multiple of 8, at least one
      {"tab from column 1", [](ScreenModel& s) { s.print("\tx"); }, 1, 10, {{1, "        x"}}},
      {"tab from column 4", [](ScreenModel& s) { s.print("abc\tx"); }, 1, 10, {{1, "abc     x"}}},
      {"tab from column 9 goes to 17",
       [](ScreenModel& s) { s.print("12345678\tx"); }, 1, 18, {{1, "12345678        x"}}},
      {"tab from column 78 wraps",
       [](ScreenModel& s) { s.moveCursor(1, 78); s.put(9); }, 2, 1, {}},
      // 10 and 13: column 1 of the next row
      {"13 then 10 moves two rows", [](ScreenModel& s) { s.print("ab\r\ncd"); }, 3, 3,
       {{1, "ab"}, {2, ""}, {3, "cd"}}},
      {"10 alone", [](ScreenModel& s) { s.print("ab\ncd"); }, 2, 3, {{1, "ab"}, {2, "cd"}}},
      // 12 clears
      {"12 clears the screen", [](ScreenModel& s) { s.print("ab\r\x0c" "c"); }, 1, 2,
       {{1, "c"}, {2, ""}}},
      // 28 and 29 move without writing
      {"28 right", [](ScreenModel& s) { s.print("a\x1c" "b"); }, 1, 4, {{1, "a b"}}},
      {"28 from column 80", [](ScreenModel& s) { s.moveCursor(3, 80); s.put(28); }, 4, 1, {}},
      {"29 left overwrites", [](ScreenModel& s) { s.print("ab\x1d" "c"); }, 1, 3, {{1, "ac"}}},
      {"29 from column 1 to column 80 above",
       [](ScreenModel& s) { s.moveCursor(5, 1); s.put(29); }, 4, 80, {}},
      {"29 stops at row 1 column 1", [](ScreenModel& s) { s.put(29); }, 1, 1, {}},
  };
  for (const Script& script : scripts) check(script, ScreenModel{});
}

// The numbered rows show both what moved and what did not: after one scroll row 1 reads "row 2",
// while "row 25" stays put. The padding of 73 spaces puts the "z" in column 80, after the six
// characters of the label.
TEST(ScreenModel, WrapAndScroll) {
  const std::string eighty(80, 'x');
  const Script scripts[] = {
      {"column 80 wraps at once", [&](ScreenModel& s) { s.print(eighty); }, 2, 1,
       {{1, eighty}, {2, "row 2"}}},
      // the wrap and the line end each make a row
      {"80 characters and a line end: two rows down",
       [&](ScreenModel& s) { s.print(eighty); s.newLine(); }, 3, 1, {{1, eighty}}},
      {"line end on row 24 scrolls rows 1-24, row 25 stays",
       [](ScreenModel& s) { s.moveCursor(24, 1); s.newLine(); }, 24, 1,
       {{1, "row 2"}, {23, "row 24"}, {24, ""}, {25, "row 25"}}},
      {"wrap on row 24 scrolls",
       [](ScreenModel& s) { s.moveCursor(24, 80); s.put('z'); }, 24, 1,
       {{23, "row 24" + std::string(73, ' ') + "z"}, {24, ""}, {25, "row 25"}}},
      {"line end on row 25 scrolls rows 1-24 and goes to row 24",
       [](ScreenModel& s) { s.moveCursor(25, 1); s.newLine(); }, 24, 1,
       {{1, "row 2"}, {24, ""}, {25, "row 25"}}},
      {"writing column 80 of row 25 scrolls rows 1-24",
       [](ScreenModel& s) { s.moveCursor(25, 80); s.put('z'); }, 24, 1,
       {{24, ""}, {25, "row 25" + std::string(73, ' ') + "z"}}},
      {"no scroll above row 24", [](ScreenModel& s) { s.moveCursor(23, 1); s.newLine(); }, 24, 1,
       {{1, "row 1"}, {24, "row 24"}}},
  };
  for (const Script& script : scripts) check(script, numberedScreen());
}

// Covers both sides of the limit. From column 76, five characters fit, fill the row and wrap to
// 2,1; six do not, so row 1 stays blank and the text ends with the cursor at 2,7.
TEST(ScreenModel, LineFit) {
  const Script scripts[] = {
      {"fits exactly: no line end", [](ScreenModel& s) { s.moveCursor(1, 76); s.print("abcde"); },
       2, 1, {{1, std::string(75, ' ') + "abcde"}, {2, ""}}},
      {"one too long: line end first",
       [](ScreenModel& s) { s.moveCursor(1, 76); s.print("abcdef"); }, 2, 7,
       {{1, ""}, {2, "abcdef"}}},
      {"column 1: a long text just wraps", [](ScreenModel& s) { s.print(std::string(85, 'y')); },
       2, 6, {{1, std::string(80, 'y')}, {2, "yyyyy"}}},
      {"empty text never moves", [](ScreenModel& s) { s.moveCursor(1, 80); s.print(""); }, 1, 80,
       {}},
      {"control codes count in the length",
       [](ScreenModel& s) { s.moveCursor(1, 79); s.print("a\a\a"); }, 2, 2, {{2, "a"}}, 2},
      {"the rule on its own", [](ScreenModel& s) { s.moveCursor(3, 70); s.fitLine(12); }, 4, 1, {}},
  };
  for (const Script& script : scripts) check(script, ScreenModel{});
}

// A target equal to the cursor's column must do nothing, while one to its left costs a row.
// Targets outside 1-80 are brought into range first, so 81 from column 5 means column 1 of the
// next row.
TEST(ScreenModel, TabTo) {
  const Script scripts[] = {
      {"forward", [](ScreenModel& s) { s.print("ab"); s.tabTo(10); s.print("x"); }, 1, 11,
       {{1, "ab       x"}}},
      {"already there: nothing", [](ScreenModel& s) { s.moveCursor(1, 10); s.tabTo(10); }, 1, 10,
       {}},
      {"past it: line end first", [](ScreenModel& s) { s.moveCursor(1, 12); s.tabTo(10); }, 2,
       10, {}},
      {"column 81 is column 1", [](ScreenModel& s) { s.moveCursor(1, 5); s.tabTo(81); }, 2, 1,
       {}},
      {"column 90 is column 10", [](ScreenModel& s) { s.tabTo(90); }, 1, 10, {}},
      {"column 80", [](ScreenModel& s) { s.tabTo(80); }, 1, 80, {}},
      {"below 1 counts as 1", [](ScreenModel& s) { s.moveCursor(1, 3); s.tabTo(0); }, 2, 1, {}},
  };
  for (const Script& script : scripts) check(script, ScreenModel{});
}

TEST(ScreenModel, AttributeFormula) {
  struct Row {
    int foreground, background;
    std::uint8_t attribute;
  };
  // For 23 on 4 the sum is 4 x 16 + 7 + 128 = 199, which is 0xC7.
  const Row rows[] = {
      {7, 0, 0x07},  {0, 7, 0x70},  {15, 0, 0x0F},  {15, 1, 0x1F},
      {16, 0, 0x80}, {31, 0, 0x8F}, {23, 4, 0xC7},  {7, 8, 0x07},  // background mod 8
      {0, 15, 0x70}, {31, 15, 0xFF},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.foreground) + " on " + std::to_string(r.background));
    EXPECT_EQ(attributeOf(r.foreground, r.background), r.attribute);
  }
}

TEST(ScreenModel, CharactersKeepTheirAttributeAndBlanksTakeTheCurrentOne) {
  ScreenModel s;
  s.setAttribute(0x70);
  s.print("a");
  s.setAttribute(0x1F);
  // "b" goes to column 2 and the tab then fills columns 3 to 8, so column 8 is the last cell the
  // tab writes.
  s.print("b\t");
  EXPECT_EQ(s.cell(1, 1), (Cell{'a', 0x70}));
  EXPECT_EQ(s.cell(1, 2), (Cell{'b', 0x1F}));
  EXPECT_EQ(s.cell(1, 8), (Cell{' ', 0x1F}));  // tab spaces
  s.setAttribute(0x40);
  s.moveCursor(24, 1);
  // The scroll drops the old row 1, so the checks on "a" and "b" have to come before it.
  s.newLine();
  EXPECT_EQ(s.cell(24, 1), (Cell{' ', 0x40}));  // scrolled-in row
  EXPECT_EQ(s.cell(25, 1), (Cell{' ', 0x07}));  // row 25 untouched
  s.setAttribute(0x20);
  s.clear();
  EXPECT_EQ(s.cell(1, 1), (Cell{' ', 0x20}));
  EXPECT_EQ(s.cell(25, 80), (Cell{' ', 0x20}));
  EXPECT_EQ(s.cursorRow(), 1);
  EXPECT_EQ(s.cursorColumn(), 1);
}

TEST(ScreenModel, KeyLineIsBlankedEitherWay) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "on" : "off");
    // A new screen for each pass, so that the blanking done by the first cannot make the second
    // succeed.
    ScreenModel s = numberedScreen();
    s.setKeyLine(on);
    EXPECT_EQ(trimmed(s, 25), "");
    EXPECT_EQ(trimmed(s, 24), "row 24");
    EXPECT_EQ(s.keyLineOn(), on);
  }
}

TEST(ScreenModel, EqualityIsWhatTheScreenShows) {
  ScreenModel a;
  ScreenModel b;
  b.moveCursor(5, 5);   // a hidden cursor does not show
  b.setAttribute(0x70);  // nor does the current attribute
  EXPECT_EQ(a, b);
  a.showCursor(true);
  // Both cursors now show, a's at 1,1 and b's at 5,5, so the same difference in position that was
  // ignored above counts.
  b.showCursor(true);
  EXPECT_NE(a, b);
  // The current attributes still differ here, yet the screens are equal again.
  b.moveCursor(1, 1);
  EXPECT_EQ(a, b);
  b.print("x");
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace runtime
