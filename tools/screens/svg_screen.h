// A text screen as an SVG picture: 80x25 cells of code-page-437 glyphs in the
// PC palette, each cell 9 by 16 pixels, as the PC's text mode draws them.
// Rows and columns count from 1.
//
//   ScreenCells cells;                           // 25 rows of blanks, 7 on 0
//   cells[0][33] = {'T', 0x0F};                  // row 1, column 34
//   svgOfScreen(cells, "The title")
//     -> "<svg xmlns=... width=\"720\" height=\"400\" ...>" with one black
//        background, a <title>, and a <text> for the bright "T" at x=297
//
// A run of cells of one attribute on a row is one <text> (blanks at its ends
// left out) stretched to the run's width, so that every glyph stands in its
// cell whatever monospace font draws it; a background other than black is
// one <rect> per run. Blinking text blinks (a CSS animation). The output
// depends on nothing but the cells, so a picture can be compared byte for
// byte with one made before.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/screen/screen_model.h"

namespace screens {

using ScreenCells = std::array<std::array<runtime::Cell, runtime::kColumns>, runtime::kRows>;

inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;

// The 16 colours of the PC palette as "#rrggbb".
//   pcColourHex(1) -> "#0000aa" (blue);  pcColourHex(6) -> "#aa5500" (brown)
std::string_view pcColourHex(int colour);

// The picture; `title` becomes its <title> (what a reader of the image hears).
std::string svgOfScreen(const ScreenCells& cells, std::string_view title);

}  // namespace screens
