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

#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "filter/filter_options.h"
#include "runtime/control_codes.h"
#include "runtime/errors/errors.h"

namespace filter {

inline constexpr int kLastPosition = std::numeric_limits<std::int16_t>::max();  // 32767

// The high-byte folding rule: the code modulo 128.
//   foldLow(225) -> 97;  foldLow(154) -> 26;  foldLow(65) -> 65
constexpr std::uint8_t foldLow(std::uint8_t code) {
  return static_cast<std::uint8_t>(code % 128);
}

// What the loop needs from the world around it: four calls, made directly
// (a pass runs once per source byte, so nothing stands between the loop and
// them). The program's ports are the open files and the console
// (filter.h, copyOpenFiles); the tests' are a source in memory.
template <class Ports>
concept CopyPorts = requires(Ports& ports, int position, std::string_view text) {
  // The byte at a 1-based position of the source; code 0 past its end.
  { ports.readByte(position) } -> std::same_as<std::uint8_t>;
  // One keyboard poll that never waits: "" when no key waits.
  { ports.pollKey() } -> std::same_as<std::string>;
  // Shows the text on the screen, with no line end.
  ports.echo(text);
  // Appends the text to the output, with no line end.
  ports.write(text);
};

// The translated form of one byte: one character, or two (CR LF) after an
// expansion; empty before the first pass. Held in place, since it is set
// once per source byte.
class WorkText {
 public:
  void set(std::uint8_t code) {
    bytes_[0] = char(code);
    length_ = 1;
  }
  void appendLineFeed() {
    bytes_[1] = runtime::kLineFeed;
    length_ = 2;
  }
  std::string_view text() const { return {bytes_, length_}; }
  // Whether it is the one-character text of this code.
  bool is(std::uint8_t code) const { return length_ == 1 && bytes_[0] == char(code); }

 private:
  char bytes_[2] = {};
  std::size_t length_ = 0;
};

// The loop's state: the position of the last byte taken (0 before the first
// pass) and the translated form of that byte.
struct CopyState {
  std::int16_t position = 0;
  WorkText workText;
};

// Runs stop test and passes until the stop test ends the copy, and returns.
// Errors of the ports, and error 5 at the position limit, leave by exception.
//   source "ab" 26, no options -> written "ab" 26, state.position 3
template <CopyPorts Ports>
void copyLoop(const FilterOptions& options, Ports& ports, CopyState& state) {
  // The byte after the last one taken. The count is a 16-bit signed number:
  // a read beyond 32767 would need a position that no longer fits, which is
  // error 5.
  const auto nextByte = [&ports, &state] {
    if (state.position >= kLastPosition) runtime::raise(runtime::ErrorCode::IllegalFunctionCall);
    return ports.readByte(state.position + 1);
  };

  for (;;) {
    // The stop test. The poll is made whatever the comparison found, so a
    // key pressed during the last pass is consumed even when the end mark
    // stops the copy.
    const bool endMark = state.workText.is(runtime::kEndMark);
    const std::string key = ports.pollKey();
    if (endMark || (key.size() == 1 && key.front() == runtime::kSpace)) return;

    // A pass. Dropped bytes loop here, so the stop test (and its key poll)
    // only runs between written passes.
    std::uint8_t code = 0;
    for (;;) {
      const std::uint8_t raw = nextByte();
      ++state.position;
      if (options.truncateHigh && raw > 127) continue;
      code = raw;
      if (options.foldHigh) code = foldLow(code);
      if (options.toUpper) code = foldUpper(code);
      // The control filter sees the byte after folding: 129 folds to 1 and
      // is dropped, 138 folds to LF and passes.
      const bool control = code < runtime::kEndMark && code != runtime::kCarriageReturn &&
                           code != runtime::kLineFeed;
      if (options.filterControl && control) continue;
      break;
    }

    state.workText.set(code);
    if (code == runtime::kCarriageReturn) {
      if (options.expandCr && nextByte() != runtime::kLineFeed) state.workText.appendLineFeed();
      // A CR LF pair keeps its CR; the LF is stepped over, never read as a
      // pass's byte. Only one LF per CR goes: CR LF LF leaves CR LF.
      if (options.compressCrLf && nextByte() == runtime::kLineFeed) ++state.position;
    }

    if (options.display) {
      // On the screen both CR and LF start a new row, so the expanded pair
      // is echoed as its CR alone: one line break, as in the source.
      ports.echo(state.workText.text().substr(0, 1));
    }
    ports.write(state.workText.text());
  }
}

}  // namespace filter
