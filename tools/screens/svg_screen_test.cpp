/*
 * Checks the SVG text by searching it for expected pieces, not by comparing whole pictures. The
 * first test places one text at a time on a blank screen through put and at, and looks for the
 * elements it should give. The second draws an untouched screen and checks that nothing but the
 * page and its title appears.
 */
#include "tools/screens/svg_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace screens {
namespace {

using runtime::Cell;

// Returns a reference so that put can assign the cell. Nothing checks the range: rows and columns
// start at 1 and must lie on the screen.
Cell& at(ScreenCells& cells, int row, int column) {
  return cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

void put(ScreenCells& cells, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    at(cells, row, column + static_cast<int>(i)) = {static_cast<std::uint8_t>(text[i]), attribute};
  }
}

TEST(SvgScreen, RunsOfOneAttributeAreDrawnInTheirCells) {
  struct Row {
    const char* name;
    int row, column;
    std::string_view text;
    std::uint8_t attribute;
    std::string wanted;  // a piece of the picture
  };
  // The numbers follow from 9 by 16 cells: row 4, column 34 gives x = 33 * 9 = 297 and y = 3 * 16
  // + 12 = 60, and ten letters are 90 wide.
  const Row rows[] = {
      {"normal text at row 1, column 1", 1, 1, "Filter", 0x07,
       "<text x=\"0\" y=\"12\" textLength=\"54\" lengthAdjust=\"spacingAndGlyphs\" "
       "fill=\"#aaaaaa\">Filter</text>"},
      {"bright text: x and y from the cell", 4, 34, "Tallyverse", 0x0F,
       "<text x=\"297\" y=\"60\" textLength=\"90\" lengthAdjust=\"spacingAndGlyphs\" "
       "fill=\"#ffffff\">Tallyverse</text>"},
      {"highlighted: a white box behind black text, blanks included", 14, 22, " A ", 0x70,
       "<rect x=\"189\" y=\"208\" width=\"27\" height=\"16\" fill=\"#aaaaaa\"/>\n"
       "<text x=\"198\" y=\"220\" textLength=\"9\" lengthAdjust=\"spacingAndGlyphs\" "
       "fill=\"#000000\">A</text>"},
      {"blinking", 8, 1, "WORKING", 0x8F, "fill=\"#ffffff\" class=\"blink\">WORKING</text>"},
      {"line-drawing glyphs of code page 437", 6, 7, "\xd6\xc4\xb7", 0x07, ">╓─╖</text>"},
      {"signs XML reserves", 2, 1, "<&>", 0x07, ">&lt;&amp;&gt;</text>"},
      {"blanks inside a run stay", 3, 1, "a  b", 0x07,
       "textLength=\"36\" "
       "lengthAdjust=\"spacingAndGlyphs\" fill=\"#aaaaaa\">a  b</text>"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A new screen for each case, so a piece left by an earlier one cannot match.
    ScreenCells cells;
    put(cells, r.row, r.column, r.text, r.attribute);
    const std::string svg = svgOfScreen(cells, "t");
    EXPECT_NE(svg.find(r.wanted), std::string::npos) << svg;
  }
}

TEST(SvgScreen, ABlankScreenIsOnlyItsBlackBackground) {
  const std::string svg = svgOfScreen(ScreenCells{}, "Fish & chips");
  // Only the boxes of runs begin with an x, so this search passes over the page's own rect, which
  // is checked last.
  EXPECT_EQ(svg.find("<text"), std::string::npos);
  EXPECT_EQ(svg.find("<rect x="), std::string::npos);
  EXPECT_NE(svg.find("width=\"720\" height=\"400\""), std::string::npos);
  EXPECT_NE(svg.find("<title>Fish &amp; chips</title>"), std::string::npos);
  EXPECT_NE(svg.find("<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>"), std::string::npos);
}

}  // namespace
}  // namespace screens
