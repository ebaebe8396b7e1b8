/*
 * Runs LineEditor against a real ScreenModel and checks three things together: the result of each
 * press, the text collected and what the screen shows. Most cases go through typeKeys, which puts
 * a prompt on a fresh screen, presses a list of keys and hands back all three. The tests that need
 * another start position, or a look at the screen between keys, build their own screen and editor.
 * The editor takes its start from the cursor when it is constructed, so the screen is always set
 * up first.
 */
#include "runtime/keys/line_editor.h"

#include <gtest/gtest.h>

#include <vector>

namespace runtime {
namespace {

using Result = LineEditor::Result;

// Made with extendedKey because these texts begin with code 0: a plain literal such as "\0H" would
// become an empty std::string.
const std::string kLeft = extendedKey(ScanCode::Left), kRight = extendedKey(ScanCode::Right),
                  kEnd = extendedKey(ScanCode::End), kCtrlEnd = extendedKey(ScanCode::CtrlEnd),
                  kIns = extendedKey(ScanCode::Ins), kDel = extendedKey(ScanCode::Del),
                  kHome = extendedKey(ScanCode::Home), kUp = extendedKey(ScanCode::Up),
                  kDown = extendedKey(ScanCode::Down), kCtrlHome = extendedKey(ScanCode::CtrlHome),
                  kCtrlLeft = extendedKey(ScanCode::CtrlLeft),
                  kCtrlRight = extendedKey(ScanCode::CtrlRight), kF1 = extendedKey(ScanCode::F1),
                  kPgUp = extendedKey(ScanCode::PgUp);

// Cuts the blanks that fill up a screen row. Blanks typed at the end of a line are cut too, so
// only the comparison of the text can prove those were kept.
std::string trimmed(const ScreenModel& s, int row) {
  std::string t = s.rowText(row);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// Types each key on a fresh editor started at row 1, column 5 (after a
// four-character prompt "abc:"), and returns the editor's results.
struct Typed {
  // The screen is held by value, so each case starts on its own and can inspect it after the
  // editor is gone.
  ScreenModel screen;
  std::vector<Result> results;
  std::string text;
};
Typed typeKeys(const std::vector<std::string>& keys, int row = 1, int column = 5) {
  Typed t;
  t.screen.moveCursor(row, 1);
  t.screen.print("abc:");
  // For the default column 5 the cursor already stands there after the four characters of "abc:";
  // the move matters when a caller passes another column.
  t.screen.moveCursor(row, column);
  LineEditor editor(t.screen);
  for (const std::string& k : keys) t.results.push_back(editor.press(k));
  // Copied out here because the editor, which owns the text, ends with this function.
  t.text = editor.text();
  return t;
}

// One row per editing rule. As the line starts in column 5, the expected cursor column is 5 plus
// the position in the line: after "abc", Left, Left and "X" the position is 2 and the column 7.
TEST(LineEditor, KeysToLineAndScreen) {
  struct Row {
    const char* name;
    std::vector<std::string> keys;
    std::string line;  // the line returned
    std::string row1;  // row 1 afterwards, trailing blanks left out
    int cursorColumn;  // on row 1 (before Enter, which is not typed here)
  };
  const Row rows[] = {
      {"typing", {"h", "i"}, "hi", "abc:hi", 7},
      {"blanks kept", {" ", "x", " "}, " x ", "abc: x", 8},
      {"Backspace", {"a", "b", "c", "\x08"}, "ab", "abc:ab", 7},
      {"Backspace at the start does nothing", {"\x08", "a"}, "a", "abc:a", 6},
      {"Backspace in the middle", {"a", "b", "c", kLeft, "\x08"}, "ac", "abc:ac", 6},
      {"Del under the cursor", {"a", "b", "c", kLeft, kLeft, kDel}, "ac", "abc:ac", 6},
      {"Del at the end does nothing", {"a", kDel}, "a", "abc:a", 6},
      {"Left and Right stop at the ends", {"a", kLeft, kLeft, kRight, kRight, "b"}, "ab",
       "abc:ab", 7},
      {"overwriting is the start mode", {"a", "b", "c", kLeft, kLeft, "X"}, "aXc", "abc:aXc", 7},
      {"Ins switches to inserting", {"a", "c", kLeft, kIns, "b"}, "abc", "abc:abc", 7},
      {"Ins twice is overwriting", {"a", "c", kLeft, kIns, kIns, "b"}, "ab", "abc:ab", 7},
      {"End", {"a", "b", kLeft, kLeft, kEnd, "c"}, "abc", "abc:abc", 8},
      {"Ctrl-End erases to the end", {"a", "b", "c", kLeft, kLeft, kCtrlEnd}, "a", "abc:a", 6},
      {"Esc erases the line", {"a", "b", "\x1b", "z"}, "z", "abc:z", 6},
      {"Tab to column 9", {"\t", "x"}, "    x", "abc:    x", 10},
      {"Tab from column 9 to 17", {"a", "b", "c", "d", "\t"}, "abcd        ", "abc:abcd", 17},
      {"other extended keys do nothing", {"a", kF1, kPgUp, "b"}, "ab", "abc:ab", 7},
      {"a control character is typed", {"\x01"}, "\x01", "abc:\x01", 6},
      {"upper-half code typed", {"\x82"}, "\x82", "abc:\x82", 6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Typed t = typeKeys(r.keys);
    EXPECT_EQ(t.text, r.line);
    EXPECT_EQ(trimmed(t.screen, 1), r.row1);
    EXPECT_EQ(t.screen.cursorRow(), 1);
    EXPECT_EQ(t.screen.cursorColumn(), r.cursorColumn);
    // Keys that find nothing to do, such as Backspace at the start or Del at the end, must also
    // report Editing, since Refused is what makes a caller beep.
    for (Result result : t.results) EXPECT_EQ(result, Result::Editing);
  }
}

TEST(LineEditor, RefusedKeysChangeNothing) {
  const std::string refused[] = {kHome, kCtrlHome, kUp, kDown, kCtrlLeft, kCtrlRight, "\n"};
  for (const std::string& key : refused) {
    SCOPED_TRACE(testing::PrintToString(key));
    // Left puts the cursor between "a" and "b", in column 6, so a key that wrongly moved it in
    // either direction would show in the column.
    const Typed t = typeKeys({"a", "b", kLeft, key});
    EXPECT_EQ(t.results.back(), Result::Refused);
    EXPECT_EQ(t.text, "ab");
    EXPECT_EQ(trimmed(t.screen, 1), "abc:ab");
    EXPECT_EQ(t.screen.cursorColumn(), 6);
  }
}

// Covers the limit from four sides: appending, inserting, overwriting and a Tab that fits only in
// part.
TEST(LineEditor, AtMost255Characters) {
  std::vector<std::string> keys(255, "x");
  keys.push_back("y");  // the 256th
  Typed t = typeKeys(keys);
  EXPECT_EQ(t.results.back(), Result::Refused);
  EXPECT_EQ(t.text, std::string(255, 'x'));
  // Inserting into a full line is refused too; overwriting is not.
  keys = std::vector<std::string>(255, "x");
  // Left moves to the last character, index 254, and Ins makes "y" an insertion, which would be
  // the 256th character. Without Ins, as in the next case, "y" replaces that character and the
  // length stays 255.
  keys.insert(keys.end(), {kLeft, kIns, "y"});
  t = typeKeys(keys);
  EXPECT_EQ(t.results.back(), Result::Refused);
  EXPECT_EQ(t.text, std::string(255, 'x'));
  keys = std::vector<std::string>(255, "x");
  keys.insert(keys.end(), {kLeft, "y"});
  t = typeKeys(keys);
  EXPECT_EQ(t.results.back(), Result::Editing);
  EXPECT_EQ(t.text, std::string(254, 'x') + "y");
  // A Tab that does not fit types what fits, then is refused.
  keys = std::vector<std::string>(252, "x");
  // After 252 characters from column 5 the cursor is in column 17, so the Tab asks for 8 spaces.
  // Three of them bring the line to 255 and the fourth is refused.
  keys.push_back("\t");
  t = typeKeys(keys);
  EXPECT_EQ(t.results.back(), Result::Refused);
  EXPECT_EQ(t.text, std::string(252, 'x') + "   ");
}

TEST(LineEditor, EnterEndsTheLineWhereverTheCursorIs) {
  ScreenModel screen;
  screen.print("> ");
  LineEditor editor(screen);
  for (const char* k : {"a", "b", "c"}) editor.press(k);
  editor.press(kLeft);
  editor.press(kLeft);
  // The cursor is on "b" here. The text must still be the whole "abc", so Enter neither cuts the
  // line at the cursor nor splits it.
  EXPECT_EQ(editor.press("\r"), Result::Finished);
  EXPECT_EQ(editor.text(), "abc");
  EXPECT_EQ(screen.cursorRow(), 2);
  EXPECT_EQ(screen.cursorColumn(), 1);
}

TEST(LineEditor, LongLineWrapsAndScrolls) {
  // Started on row 24 at column 75: the line runs onto the next rows, which
  // scroll rows 1-24 up, as printing would.
  ScreenModel screen;
  screen.print("top");
  screen.moveCursor(24, 75);
  LineEditor editor(screen);
  // Columns 75 to 80 take the digits 0 to 5 and the next row takes 6 to 9. The scroll already
  // comes with the sixth digit, because the cursor then needs a cell on the row below.
  for (int i = 0; i < 10; ++i) editor.press(std::string(1, static_cast<char>('0' + i)));
  // rowText counts from 0, so substr(74) starts at column 75, where the line began.
  EXPECT_EQ(screen.rowText(23).substr(74), "012345");
  EXPECT_EQ(trimmed(screen, 24), "6789");
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 5);
  EXPECT_EQ(trimmed(screen, 1), "");  // "top" scrolled away
  // Moving left across the row boundary and deleting shifts the rest back.
  for (int i = 0; i < 6; ++i) editor.press(kLeft);
  // Six steps left from position 10 is position 4, the digit 4 in column 79 of row 23. Deleting it
  // pulls "6" up from the row below into column 80.
  editor.press(kDel);
  EXPECT_EQ(editor.text(), "012356789");
  EXPECT_EQ(screen.rowText(23).substr(74), "012356");
  EXPECT_EQ(trimmed(screen, 24), "789");
  EXPECT_EQ(screen.cursorRow(), 23);
  EXPECT_EQ(screen.cursorColumn(), 79);
  // The cursor is on row 23, but Enter goes on from the end of the text on row 24, so the new line
  // has to scroll and both rows of the line move up by one.
  EXPECT_EQ(editor.press("\r"), Result::Finished);
  EXPECT_EQ(screen.cursorRow(), 24);  // the line end scrolled once more
  EXPECT_EQ(screen.rowText(22).substr(74), "012356");
  EXPECT_EQ(trimmed(screen, 23), "789");
}

// The 80th character fills row 1 and the cursor wraps to row 2, column 1 at once. Enter then moves
// down from there, which leaves row 2 blank.
TEST(LineEditor, LineEndingInColumn80GoesTwoRowsDown) {
  ScreenModel screen;
  LineEditor editor(screen);
  for (int i = 0; i < 80; ++i) editor.press("z");
  EXPECT_EQ(screen.cursorRow(), 2);
  EXPECT_EQ(screen.cursorColumn(), 1);
  editor.press("\r");
  EXPECT_EQ(screen.cursorRow(), 3);
  EXPECT_EQ(editor.text(), std::string(80, 'z'));
}

TEST(LineEditor, EchoUsesTheCurrentAttribute) {
  ScreenModel screen;
  screen.setAttribute(0x1E);
  LineEditor editor(screen);
  editor.press("q");
  // The editor passes only a character code to writeCell, so the attribute in the cell has to come
  // from the one set on the screen.
  EXPECT_EQ(screen.cell(1, 1), (Cell{'q', 0x1E}));
}

}  // namespace
}  // namespace runtime
