// The copy loop: the source byte by byte through the chosen translations to
// the output, with an optional echo, until the stop test ends it.
//
// Stop test, before every pass: compare workText with code 26, then poll the
// keyboard once whatever the comparison found (the key is consumed); leave on
// code 26 or a space. Any other key is thrown away.
//
// Pass, in this fixed order:
//   1 position + 1, read the raw byte there
//   2 truncateHigh and raw > 127: dropped, back to 1
//   3 workText = raw;  4 foldHigh: foldLow;  5 toUpper: foldUpper
//   6 filterControl and code < 26 and not CR or LF: dropped, back to 1
//   7 expandCr and CR: look at the raw byte at position + 1; not LF -> CR LF
//   8 compressCrLf and CR: raw byte at position + 1 is LF -> skip it
//   9 display: echo (CR LF from step 7 as one line break)
//  10 write workText;  11 to the stop test
// A dropped byte goes straight to the next pass: no stop test, no key poll,
// no output. The look-aheads see the stored byte, before any translation.
//
// Worked example (filterControl, toUpper, compressCrLf):
//   source 97 98 13 10 99 9 100 26 -> written 65 66 13 67 68 26
//
// Positions count from 1 in a 16-bit signed count: 32767 is the last byte
// that can be read, and a pass or look-ahead that would read 32768 raises
// error 5 ("Illegal function call").
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "filter/filter_options.h"

namespace filter {

inline constexpr std::uint8_t kEndMark = 26;
inline constexpr std::uint8_t kCr = 13;
inline constexpr std::uint8_t kLf = 10;
inline constexpr std::uint8_t kSpace = 32;
inline constexpr int kLastPosition = std::numeric_limits<std::int16_t>::max();  // 32767

// The high-byte folding rule: the code modulo 128.
//   foldLow(225) -> 97;  foldLow(154) -> 26;  foldLow(65) -> 65
constexpr std::uint8_t foldLow(std::uint8_t code) {
  return static_cast<std::uint8_t>(code % 128);
}

// What the loop needs from the world around it.
class CopyPorts {
 public:
  virtual ~CopyPorts() = default;
  // The byte at a 1-based position of the source; code 0 past its end.
  virtual std::uint8_t readByte(int position) = 0;
  // One keyboard poll that never waits: "" when no key waits.
  virtual std::string pollKey() = 0;
  // Shows the text on the screen, with no line end.
  virtual void echo(std::string_view text) = 0;
  // Appends the text to the output, with no line end.
  virtual void write(std::string_view text) = 0;
};

// The loop's state: the position of the last byte taken (0 before the first
// pass) and the translated form of that byte (empty before the first pass).
struct CopyState {
  std::int16_t position = 0;
  std::string workText;
};

// Runs stop test and passes until the stop test ends the copy, and returns.
// Errors of the ports, and error 5 at the position limit, leave by exception.
void copyLoop(const FilterOptions& options, CopyPorts& ports, CopyState& state);

}  // namespace filter
