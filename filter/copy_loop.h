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
//
// That is the dialogue's copy (CopyForm::Dialogue). A script's copy
// (CopyForm::Plain) ends where the source does: at its first code 26, as the
// dialogue's, or at its physical end, which ends the copy as a code 26
// would (a look-ahead there sees no LF), with no position limit; and the
// code 26 that ends it is not written, being the source's end mark and not
// its text (a plain output has no end mark).
//   Plain, no options: source "ab" 26 "c" -> written "ab";  "ab" -> "ab"
//
// Steps 2 to 6 are one table per copy (PassTable). The loop runs on a copy
// window (filter/copy_window.h): the source bytes it holds, the room in the
// output and the keyboard polls known to find no key, which the loop uses
// with no call; one call (serve) makes the window hold what the next step
// needs. With the echo off, the loop makes as many passes at once as the
// window holds: an option set that neither drops nor expands bytes (none,
// toUpper, foldHigh) in vector code (OneForOne), any other a table look-up a
// byte, from CR to CR where a CR rule looks ahead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "filter/copy_window.h"
#include "filter/filter_options.h"
#include "runtime/text/control_codes.h"

namespace filter {

inline constexpr int kLastPosition = std::numeric_limits<std::int16_t>::max();  // 32767

// The dialogue's copy, or a script's (above).
enum class CopyForm { Dialogue, Plain };

// The high-byte folding rule: the code modulo 128.
//   foldLow(225) -> 97;  foldLow(154) -> 26;  foldLow(65) -> 65
constexpr std::uint8_t foldLow(std::uint8_t code) {
  return static_cast<std::uint8_t>(code % 128);
}

// Steps 2 to 6 of a pass for one option set, as a table made once for the
// copy: the translated code of each raw byte, or kDropped.
//   PassTable({.toUpper = true, .foldHigh = true})[225] -> 65
//   PassTable({.filterControl = true})[9] -> kDropped
class PassTable {
 public:
  static constexpr std::int16_t kDropped = -1;
  // The same table for the loop's bursts (burstCode): a code below 256 is
  // written as it is, kBurstDropped is a dropped byte.
  static constexpr std::uint16_t kBurstDropped = 0x100;

  constexpr explicit PassTable(const FilterOptions& options) {
    build(options);
    for (std::size_t raw = 0; raw < 256; ++raw) {
      burst_[raw] = codes_[raw] == kDropped ? kBurstDropped : std::uint16_t(codes_[raw]);
    }
    highEndMark_ = codes_[runtime::kEndMark + 128] == runtime::kEndMark;
    highCarriageReturn_ = codes_[runtime::kCarriageReturn + 128] == runtime::kCarriageReturn;
  }
  constexpr std::int16_t operator[](std::uint8_t raw) const { return codes_[raw]; }
  constexpr std::uint16_t burstCode(std::uint8_t raw) const { return burst_[raw]; }
  // Whether 154 makes a code 26 (folded, not dropped) as 26 does, and 141 a
  // CR as 13 does.
  constexpr bool highEndMark() const { return highEndMark_; }
  constexpr bool highCarriageReturn() const { return highCarriageReturn_; }

 private:
  constexpr void build(const FilterOptions& options) {
    for (int raw = 0; raw < 256; ++raw) {
      auto code = static_cast<std::uint8_t>(raw);
      // Truncation tests the raw byte; the control filter the byte after
      // folding and upper-casing (129 folds to 1 and is dropped, 138 folds
      // to LF and passes).
      if (options.truncateHigh && code > 127) {
        codes_[static_cast<std::size_t>(raw)] = kDropped;
        continue;
      }
      if (options.foldHigh) code = foldLow(code);
      if (options.toUpper) code = foldUpper(code);
      const bool control = code < runtime::kEndMark && code != runtime::kCarriageReturn &&
                           code != runtime::kLineFeed;
      codes_[static_cast<std::size_t>(raw)] =
          options.filterControl && control ? kDropped : std::int16_t{code};
    }
  }

  std::array<std::int16_t, 256> codes_{};
  std::array<std::uint16_t, 256> burst_{};
  bool highEndMark_ = false;
  bool highCarriageReturn_ = false;
};

// The translated form of one byte: one character, or two (CR LF) after an
// expansion; empty before the first pass.
class WorkText {
 public:
  // The byte, and after an expansion the LF that follows it.
  void set(std::uint8_t code, bool lineFeed) {
    bytes_[0] = char(code);
    bytes_[1] = lineFeed ? runtime::kLineFeed : '\0';
    length_ = lineFeed ? 2 : 1;
  }
  std::string_view text() const { return {bytes_, length_}; }

 private:
  char bytes_[2] = {};
  std::size_t length_ = 0;
};

// Where a copy is: the position of the last byte taken (0 before the first
// pass) and the translated form of that byte, as the copy left it: where it
// ended, or where an error left it.
struct CopyState {
  std::int64_t position = 0;
  WorkText workText;
};

// Runs stop test and passes until the stop test ends the copy (or, in a
// plain copy, the source's end), and returns. Errors of the windows, and
// error 5 at the position limit, leave by exception; the state is where the
// copy was, either way.
//   source "ab" 26, no options -> written "ab" 26, state.position 3
void copyLoop(const FilterOptions& options, CopyWindows& windows, CopyState& state,
              CopyForm form = CopyForm::Dialogue);

}  // namespace filter
