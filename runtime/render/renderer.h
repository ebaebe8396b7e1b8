// The renderer: what the terminal shows and what the model shows, in; the
// bytes that bring an xterm-compatible terminal (tmux, xterm, GNOME Terminal,
// the Linux console) from the one to the other, out. No I/O.
//
//   ShownScreen shown;                      // just started: nothing known
//   std::string bytes = renderUpdate(shown, model, 25);   // every cell
//   shown = {model, true, 25};
//   model.print("x");
//   renderUpdate(shown, model, 25);         // "\x1b[1H\x1b[0;37;40mx"
//
// The terminal runs with its own auto-wrap off (renderStart), so writing
// column 80 of the last row never scrolls it, and the cursor is placed
// explicitly before every run of cells. Code-page-437 codes go out as their
// Unicode glyphs in UTF-8. The PC palette is mapped onto the terminal's 16
// colours (the two number them differently: PC 1 is blue, ANSI 1 is red);
// foregrounds 8-15 use the bright colours 90-97, the blink bit SGR 5.
//
// Without colour (NO_COLOR set), the same screens in the terminal's default
// colours: a cell on a coloured background in reverse video, a bright
// foreground in bold, blinking kept.
//
//   renderUpdate(shown, model, 25, ColourMode::Monochrome)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/screen/screen_model.h"

namespace runtime {

// How attributes reach the terminal: as the PC palette, or without colour.
enum class ColourMode { Colour, Monochrome };

// The mode for the value of the environment variable NO_COLOR (nothing when
// it is not set). Chosen once, when a program takes the terminal over.
//   colourModeFor(std::nullopt) -> Colour;  colourModeFor("") -> Colour;
//   colourModeFor("1") -> Monochrome;       colourModeFor("0") -> Monochrome
ColourMode colourModeFor(std::optional<std::string_view> noColor);

// Whether a terminal of type TERM (nothing when it is not set) takes the
// renderer's sequences. Unset, empty and "dumb" cannot place the cursor.
//   drawsOn(std::nullopt) -> false;  drawsOn("") -> false;  drawsOn("dumb") -> false;
//   drawsOn("xterm-256color") -> true;  drawsOn("linux") -> true
bool drawsOn(std::optional<std::string_view> term);

// What the terminal is known to show.
struct ShownScreen {
  ScreenModel screen;
  // False when anything may be on the terminal: at the start, or after it
  // was resized. Every cell is then drawn.
  bool known = false;
  // Rows of the model the terminal shows: 25, or 24 on a 24-row terminal
  // (row 25 is the key line, kept blank, so nothing is lost).
  int rows = kRows;
};

// The ANSI colour (0-7) of a PC colour (0-7).
//   ansiColor(1) -> 4 (blue);  ansiColor(4) -> 1 (red);  ansiColor(6) -> 3 (brown, ANSI yellow)
int ansiColor(int pcColor);

// The SGR sequence of an attribute, from the reset on.
//   sgrOf(0x07) -> "\x1b[0;37;40m";  sgrOf(0x1F) -> "\x1b[0;97;44m";  sgrOf(0x8F) ->
//   "\x1b[0;97;40;5m"
// Without colour: reverse video for a background other than black, bold for
// a bright foreground, blink kept.
//   sgrOf(0x07, Monochrome) -> "\x1b[0m";  sgrOf(0x70, Monochrome) -> "\x1b[0;7m"
//   sgrOf(0x0F, Monochrome) -> "\x1b[0;1m";  sgrOf(0x8F, Monochrome) -> "\x1b[0;1;5m"
std::string sgrOf(std::uint8_t attribute, ColourMode mode = ColourMode::Colour);

// The bytes that bring the terminal from shown to wanted, showing `rows`
// rows of the model: the cells that differ, then the cursor (hidden, or shown
// at the model's cursor), then one BEL for each bell rung since shown.
std::string renderUpdate(const ShownScreen& shown, const ScreenModel& wanted, int rows,
                         ColourMode mode = ColourMode::Colour);

// Taking the terminal over: auto-wrap off, colours reset, the whole terminal
// cleared once, the cursor hidden.
std::string renderStart();

// Giving it back: colours reset, auto-wrap on, the cursor shown, on column 1
// of the row after the last row with anything on it, so that what the
// program showed last stays readable with the shell's prompt below it. On a
// terminal whose last row is taken, a line feed makes room.
//   terminalRows is the terminal's own height (it may be above 25).
std::string renderEnd(const ScreenModel& shown, int rows, int terminalRows);

}  // namespace runtime
