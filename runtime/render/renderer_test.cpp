/*
 * Checks the renderer in two ways: by replaying its bytes into TestVt, a simulated terminal, and
 * comparing the result with the model, and by matching exact bytes where their number or order
 * matters. The Terminal helper draws a first screen in full and then carries the shown state from
 * one update to the next, so each update is a difference from the last. Several tests also look
 * for sequences TestVt does not know and for scrolls, which a comparison of cells alone could
 * miss.
 */
#include "runtime/render/renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string_view>

#include "runtime/testing/test_vt.h"

namespace runtime {
namespace {

using testing::TestVt;

// A terminal that has been taken over and shows `before`.
struct Terminal {
  // A terminal taller than the model shows only the model's 25 rows, a shorter one only as many as
  // it has.
  explicit Terminal(const ScreenModel& before, int columns = 80, int rows = 25)
      : vt(columns, rows), visible(std::min(rows, kRows)) {
    vt.feed(renderStart());
    vt.feed(renderUpdate(ShownScreen{}, before, visible));
    shown = {before, true, visible};
  }
  // Brings it to `after` and returns the bytes that took.
  std::string update(const ScreenModel& after) {
    std::string bytes = renderUpdate(shown, after, visible);
    vt.feed(bytes);
    // Replaced once the bytes are made, so that the next update starts from this screen and does
    // not ring its bells again.
    shown = {after, true, visible};
    return bytes;
  }
  TestVt vt;
  int visible;
  ShownScreen shown;
};

ScreenModel titled() {
  ScreenModel s;
  s.moveCursor(1, 34);
  s.print("Tallyverse");
  s.moveCursor(2, 34);
  s.print(std::string(10, '\xcd'));
  return s;
}

TEST(Renderer, BeforeAndAfterScreensReplayToTheModel) {
  struct Row {
    const char* name;
    std::function<void(ScreenModel&)> change;
  };
  const Row rows[] = {
      {"nothing", [](ScreenModel&) {}},
      {"one character",
       [](ScreenModel& s) {
         s.moveCursor(10, 10);
         s.print("x");
       }},
      {"column 80 of row 24",
       [](ScreenModel& s) {
         s.moveCursor(24, 80);
         s.writeCell(24, 80, 'E');
       }},
      {"column 80 of row 25", [](ScreenModel& s) { s.writeCell(25, 80, 219); }},
      {"two changes far apart on a row",
       [](ScreenModel& s) {
         // 67 equal cells lie between the two, far above kMergeGap, so the renderer makes two runs
         // with a cursor move each.
         s.writeCell(5, 2, 'a');
         s.writeCell(5, 70, 'b');
       }},
      {"two changes close together",
       [](ScreenModel& s) {
         // Columns 3 and 4 are equal, few enough to be rewritten, so one run covers columns 2-5.
         s.writeCell(5, 2, 'a');
         s.writeCell(5, 5, 'b');
       }},
      {"colours only",
       [](ScreenModel& s) {
         s.setAttribute(0x70);
         // The title's own codes are written back, so the cells differ in attribute alone.
         for (int c = 34; c <= 43; ++c) s.writeCell(1, c, s.cell(1, c).code);
       }},
      {"clear", [](ScreenModel& s) { s.clear(); }},
      {"clear in blue",
       [](ScreenModel& s) {
         s.setAttribute(0x17);
         s.clear();
       }},
      {"scroll",
       [](ScreenModel& s) {
         s.moveCursor(24, 1);
         s.newLine();
       }},
      {"every glyph",
       [](ScreenModel& s) {
         // Wraps every 80 codes: 0 lands on row 4 column 1, 80 on row 5 column 1, 255 on row 7
         // column 16.
         for (int code = 0; code < 256; ++code)
           s.writeCell(4 + code / 80, 1 + code % 80, static_cast<std::uint8_t>(code));
       }},
      {"every attribute",
       [](ScreenModel& s) {
         for (int a = 0; a < 256; ++a) {
           s.setAttribute(static_cast<std::uint8_t>(a));
           s.writeCell(10 + a / 80, 1 + a % 80, 'A');
         }
       }},
      {"cursor shown",
       [](ScreenModel& s) {
         s.moveCursor(12, 44);
         s.showCursor(true);
       }},
      {"cursor shown on row 25",
       [](ScreenModel& s) {
         s.moveCursor(25, 1);
         s.showCursor(true);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const ScreenModel before = titled();
    ScreenModel after = before;
    r.change(after);
    Terminal t(before);
    // A wrong first screen would make the check after the update worthless, so it ends the test.
    ASSERT_EQ(t.vt.differenceFrom(before), "");
    t.update(after);
    EXPECT_EQ(t.vt.differenceFrom(after), "");
    // The message is built only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(t.vt.unknown().empty()) << t.vt.unknown().front();
    // Column 80 and the scrolled model must reach the terminal as cells written in place, without
    // moving its rows.
    EXPECT_EQ(t.vt.scrolls(), 0);
  }
}

TEST(Renderer, CursorComesAndGoes) {
  ScreenModel s = titled();
  Terminal t(s);
  EXPECT_FALSE(t.vt.cursorVisible());
  s.moveCursor(3, 7);
  s.showCursor(true);
  t.update(s);
  EXPECT_TRUE(t.vt.cursorVisible());
  EXPECT_EQ(t.vt.cursorRow(), 3);
  EXPECT_EQ(t.vt.cursorColumn(), 7);
  // Writing elsewhere hides the cursor meanwhile and puts it back where the
  // model has it.
  s.writeCell(20, 20, 'w');
  const std::string bytes = t.update(s);
  // rfind from position 0 finds the sequence only at the very start, so this says the cursor is
  // hidden before any cell is written.
  EXPECT_EQ(bytes.rfind("\x1b[?25l", 0), 0u);
  EXPECT_EQ(bytes.substr(bytes.size() - 6), "\x1b[?25h");
  EXPECT_EQ(t.vt.differenceFrom(s), "");
  // Moving it alone is one cursor move.
  s.moveCursor(3, 8);
  EXPECT_EQ(t.update(s), "\x1b[3;8H");
  s.showCursor(false);
  t.update(s);
  EXPECT_FALSE(t.vt.cursorVisible());
}

TEST(Renderer, OnlyWhatChangedIsSent) {
  ScreenModel s = titled();
  Terminal t(s);
  EXPECT_EQ(t.update(s), "");
  s.writeCell(7, 9, 'q');
  // One cursor move, one colour, one glyph.
  EXPECT_EQ(t.update(s), "\x1b[7;9H\x1b[0;37;40mq");
  s.moveCursor(7, 1);
  s.print(std::string(80, '-'));
  const std::string row = t.update(s);
  // One run: 4 bytes of cursor move, 10 of colour and 80 glyphs make 94. Sending the colour a
  // second time would pass the limit.
  EXPECT_LT(row.size(), 100u);
  EXPECT_EQ(t.vt.differenceFrom(s), "");
}

TEST(Renderer, PaletteAndGlyphBytes) {
  struct Row {
    std::uint8_t attribute;
    const char* sgr;
  };
  const Row rows[] = {
      {0x07, "\x1b[0;37;40m"},    // white on black
      {0x70, "\x1b[0;30;47m"},    // reverse
      {0x0F, "\x1b[0;97;40m"},    // bright white
      {0x01, "\x1b[0;34;40m"},    // PC 1 is blue: ANSI 4
      {0x04, "\x1b[0;31;40m"},    // PC 4 is red: ANSI 1
      {0x06, "\x1b[0;33;40m"},    // brown: ANSI yellow
      {0x03, "\x1b[0;36;40m"},    // cyan: ANSI 6
      {0x0E, "\x1b[0;93;40m"},    // yellow: bright ANSI 3
      {0x1F, "\x1b[0;97;44m"},    // bright white on blue
      {0x8F, "\x1b[0;97;40;5m"},  // blinking
      {0xCE, "\x1b[0;93;41;5m"},  // blinking yellow on red
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.attribute));
    // For 0xCE, foreground 14 gives 90 + 3, background 4 gives 40 + 1, and the top bit adds ;5.
    EXPECT_EQ(sgrOf(r.attribute), r.sgr);
  }
  ScreenModel s;
  Terminal t(s);
  s.writeCell(1, 1, 214);
  // Code 214 is U+2553, three bytes in UTF-8, and the move leaves out column 1.
  EXPECT_EQ(t.update(s), "\x1b[1H\x1b[0;37;40m\xe2\x95\x93");
}

TEST(Renderer, WithoutColourAttributesBecomeReverseBoldAndBlink) {
  struct Row {
    std::uint8_t attribute;
    const char* sgr;
  };
  const Row rows[] = {
      {0x07, "\x1b[0m"},      // normal: the terminal's own colours
      {0x70, "\x1b[0;7m"},    // highlighted (0 on 7): reverse video
      {0x0F, "\x1b[0;1m"},    // bright white: bold
      {0x01, "\x1b[0m"},      // a dim colour on black is plain text
      {0x1F, "\x1b[0;1;7m"},  // bright on blue: bold, reverse
      {0x8F, "\x1b[0;1;5m"},  // blinking bright white
      {0x87, "\x1b[0;5m"},    // blinking white
      {0xF0, "\x1b[0;7;5m"},  // blinking highlight
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.attribute));
    EXPECT_EQ(sgrOf(r.attribute, ColourMode::Monochrome), r.sgr);
  }

  // A drive-screen row, a bright title and a blinking word, replayed.
  ScreenModel s;
  s.setAttribute(0x0F);
  s.moveCursor(1, 34);
  s.print("Tallyverse");
  s.setAttribute(0x70);
  s.moveCursor(14, 22);
  s.print(" A ");
  s.setAttribute(0x8F);
  s.moveCursor(8, 1);
  s.print("WORKING");
  s.setAttribute(0x07);
  s.moveCursor(8, 8);
  s.print(" to convert");
  TestVt vt(80, 25);
  vt.feed(renderStart());
  // The Terminal helper draws in colour, so this screen goes to a TestVt of its own.
  vt.feed(renderUpdate(ShownScreen{}, s, kRows, ColourMode::Monochrome));
  EXPECT_TRUE(vt.unknown().empty());
  struct Look {
    int row, column;
    bool bold, reverse, blink;
  };
  // Cells inside and beside the marked stretches, so that a bold, reverse or blink that runs on
  // too far shows up: columns 22-24 of row 14 are reversed, column 25 is not.
  const Look looks[] = {
      {1, 34, true, false, false},  {1, 33, false, false, false},  {14, 22, false, true, false},
      {14, 24, false, true, false}, {14, 25, false, false, false}, {8, 1, true, false, true},
      {8, 9, false, false, false},
  };
  for (const Look& l : looks) {
    SCOPED_TRACE(std::to_string(l.row) + "," + std::to_string(l.column));
    const testing::VtCell& cell = vt.at(l.row, l.column);
    EXPECT_EQ(cell.foreground, -1) << "no colour";
    EXPECT_EQ(cell.background, -1) << "no colour";
    EXPECT_EQ(cell.bold, l.bold);
    EXPECT_EQ(cell.reverse, l.reverse);
    EXPECT_EQ(cell.blink, l.blink);
  }
  EXPECT_EQ(vt.rowText(14).substr(21, 3), " A ");
}

// Each value is tried both as NO_COLOR and as TERM, which judge it apart: "dumb" switches colour
// off like any other text, but is no terminal to draw on.
TEST(Renderer, TheEnvironmentChoosesColourAndTerminal) {
  struct Row {
    std::optional<std::string_view> value;
    ColourMode colour;  // as NO_COLOR
    bool draws;         // as TERM
  };
  const Row rows[] = {
      {std::nullopt, ColourMode::Colour, false}, {"", ColourMode::Colour, false},
      {"dumb", ColourMode::Monochrome, false},   {"1", ColourMode::Monochrome, true},
      {"0", ColourMode::Monochrome, true},       {"xterm-256color", ColourMode::Monochrome, true},
      {"linux", ColourMode::Monochrome, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value ? std::string(*r.value) : "(unset)");
    EXPECT_EQ(colourModeFor(r.value), r.colour);
    EXPECT_EQ(drawsOn(r.value), r.draws);
  }
}

TEST(Renderer, BellsGoOutAfterTheCells) {
  ScreenModel s;
  Terminal t(s);
  s.print("a\a\a");
  const std::string bytes = t.update(s);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\a\a");
  EXPECT_EQ(t.vt.bells(), 2);
  // The shown screen now holds the same bell count, so nothing rings twice.
  EXPECT_EQ(t.update(s).find('\a'), std::string::npos);
}

TEST(Renderer, TakingOverAndGivingBack) {
  const std::string start = renderStart();
  EXPECT_NE(start.find("\x1b[?7l"), std::string::npos) << "auto-wrap off";
  EXPECT_NE(start.find("\x1b[2J"), std::string::npos) << "whole terminal cleared";
  // Leaving an alternate screen would bring back the earlier display and take the program's last
  // words away.
  EXPECT_EQ(start.find("\x1b[?1049"), std::string::npos) << "no alternate screen";
  EXPECT_EQ(start.find("\x1b[?47"), std::string::npos) << "no alternate screen";

  struct Row {
    const char* name;
    int lastRowUsed;  // 0: nothing on the screen
    int terminalRows;
    int cursorRow;
    int scrolls;
  };
  const Row rows[] = {
      {"blank screen", 0, 25, 1, 0},
      {"last words on row 12", 12, 25, 13, 0},
      {"row 24 used on a 25-row terminal", 24, 25, 25, 0},
      {"row 25 used: a line feed makes room", 25, 25, 25, 1},
      {"row 24 used on a 24-row terminal", 24, 24, 24, 1},
      {"tall terminal", 25, 40, 26, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ScreenModel s;
    if (r.lastRowUsed > 0) {
      s.moveCursor(r.lastRowUsed, 1);
      s.print("Exiting at 12:34:56");
    }
    // The model's cursor is put away from the expected rows, since renderEnd must go by the cells
    // and not by it.
    s.moveCursor(3, 3);
    const int visible = std::min(r.terminalRows, kRows);
    Terminal t(s, 80, r.terminalRows);
    t.vt.feed(renderEnd(s, visible, r.terminalRows));
    EXPECT_TRUE(t.vt.autoWrap());
    EXPECT_TRUE(t.vt.cursorVisible());
    EXPECT_EQ(t.vt.cursorRow(), r.cursorRow);
    EXPECT_EQ(t.vt.cursorColumn(), 1);
    EXPECT_EQ(t.vt.scrolls(), r.scrolls);
    if (r.lastRowUsed > 0) {
      // When the line feed scrolled the terminal, the text moved up with it: row 25 is then read
      // on row 24.
      EXPECT_EQ(t.vt.rowText(r.lastRowUsed - r.scrolls).substr(0, 19), "Exiting at 12:34:56");
    }
    // Text typed now is in the terminal's default colours.
    t.vt.feed("$");
    EXPECT_EQ(t.vt.at(t.vt.cursorRow(), 1).foreground, -1);
    EXPECT_EQ(t.vt.at(t.vt.cursorRow(), 1).background, -1);
  }
}

TEST(Renderer, TerminalSizes) {
  ScreenModel s = titled();
  s.writeCell(24, 80, 'e');
  s.writeCell(25, 1, 'k');  // not shown on a 24-row terminal
  struct Row {
    int columns, rows;
  };
  for (const Row r : {Row{80, 25}, Row{80, 24}, Row{132, 50}}) {
    SCOPED_TRACE(std::to_string(r.columns) + "x" + std::to_string(r.rows));
    Terminal t(s, r.columns, r.rows);
    // Only the visible rows are compared, or the k on row 25 would count as a difference at 24
    // rows.
    EXPECT_EQ(t.vt.differenceFrom(s, t.visible), "");
    EXPECT_EQ(t.vt.scrolls(), 0);
    if (r.rows == 24) {
      EXPECT_EQ(t.vt.rowText(24).back(), 'e');
    }
    if (r.columns > 80) {
      // The model ends at column 80; the rest of a wider terminal stays as the clear left it.
      EXPECT_EQ(t.vt.at(1, 81).glyph, U' ');
    }
  }
}

TEST(Renderer, RandomChangesReplayToTheModel) {
  // A fixed seed, so that a failing round fails again in the next run.
  std::mt19937 random(20240611);
  ScreenModel s;
  Terminal t(s);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const int changes = static_cast<int>(random() % 40);
    for (int i = 0; i < changes; ++i) {
      s.setAttribute(static_cast<std::uint8_t>(random() % 256));
      const int row = static_cast<int>(random() % kRows) + 1;
      const int column = static_cast<int>(random() % kColumns) + 1;
      s.writeCell(row, column, static_cast<std::uint8_t>(random() % 256));
    }
    if (random() % 10 == 0) s.scrollUp();
    s.moveCursor(static_cast<int>(random() % kRows) + 1, static_cast<int>(random() % kColumns) + 1);
    s.showCursor(random() % 2 == 0);
    t.update(s);
    // Stops at the first bad round, as the terminal would carry its error into the rounds after
    // it.
    ASSERT_EQ(t.vt.differenceFrom(s), "");
  }
  EXPECT_EQ(t.vt.scrolls(), 0);
  EXPECT_TRUE(t.vt.unknown().empty());
}

}  // namespace
}  // namespace runtime
