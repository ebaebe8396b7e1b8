// The control codes of the PC character set (code page 437) that this system
// acts on, and the limits that go with them, in one place. On the screen
// (screen/screen_model.h) a code below 32 that is not listed here shows its
// glyph; in files only the end mark has a meaning of its own.
//
//   console.printText(std::string(3, kBell));          // three bells
//   if (line.front() == kEscape) ...                    // the escape-led end line
//   files.writeText(2, std::string(1, kEndMark));       // an explicit end mark
#pragma once

#include <cstddef>

namespace runtime {

inline constexpr char kBell = 7;             // sounds the bell; nothing is written
inline constexpr char kBackspace = 8;        // the Backspace key
inline constexpr char kTab = 9;              // spaces up to the next tab column
inline constexpr char kLineFeed = 10;        // LF: on the screen, to the next row
inline constexpr char kFormFeed = 12;        // on the screen, clears it
inline constexpr char kCarriageReturn = 13;  // CR: the Enter key and the screen's line end
inline constexpr char kEndMark = 26;         // the end of a text file
inline constexpr char kEscape = 27;          // the Esc key; terminals start sequences with it
inline constexpr char kCursorRight = 28;     // on the screen, one column right
inline constexpr char kCursorLeft = 29;      // on the screen, one column left
inline constexpr char kSpace = 32;

// Tab columns are 1 more than a multiple of this: 9, 17, 25, ...
inline constexpr int kTabWidth = 8;

// The most characters a text line holds: a typed line, or a line read from a
// file (a longer one is cut there).
inline constexpr std::size_t kMaxLineLength = 255;

}  // namespace runtime
