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

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "filter/filter_options.h"
#include "runtime/text/control_codes.h"
#include "filter/copy_window.h"
#include "runtime/errors/errors.h"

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

// What the loop runs on: copy windows (filter/copy_window.h), made to hold
// what it needs by one call, and the echo. The program's are the open files
// and the console (filter::FileCopyWindows); the tests' are a source in
// memory.
template <class Windows>
concept CopyWindows = requires(Windows& windows, filter::CopyWindow& window,
                               filter::CopyNeed need, std::string_view text) {
  { windows.serve(window, need) } -> std::same_as<bool>;
  // Shows the text on the screen, with no line end; the window's polls end.
  windows.echo(window, text);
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

// The one-character texts of all 256 codes, in place for good, so that a
// pass hands the echo a text of its byte without keeping the byte in memory
// of its own.
//   oneCharacter(65) -> "A"
inline constexpr std::array<char, 256> kCharacters = [] {
  std::array<char, 256> codes{};
  for (std::size_t code = 0; code < codes.size(); ++code) codes[code] = static_cast<char>(code);
  return codes;
}();
constexpr std::string_view oneCharacter(std::uint8_t code) {
  return {&kCharacters[code], 1};
}

// Where a copy is: the position of the last byte taken (0 before the first
// pass) and the translated form of that byte, as the copy left it: where it
// ended, or where an error left it.
struct CopyState {
  std::int64_t position = 0;
  WorkText workText;
};

// The translation of an option set that neither drops nor expands bytes
// (neither the control filter, nor truncation, nor a CR rule): steps 4 and 5
// of `count` passes at once, one byte in and one out, as PassTable has them.
// Made for the processor at hand (wider vectors where it has them).
//   oneForOneOf({.toUpper = true})("ab\xe1", out, 3) -> out "AB\xe1"
// foldHigh: 154 folds to the code 26 that ends a copy, as 26 itself does.
struct OneForOne {
  void (*translate)(const std::uint8_t* from, char8_t* to, std::size_t count) = nullptr;
  bool foldHigh = false;
};
// No translate for an option set that drops or expands bytes.
OneForOne oneForOneOf(const FilterOptions& options);

// The first of count source bytes that is the code, or the code + 128 when
// alsoHigh, or nullptr.
//   firstOf(26, true, "ab\x9a\x1a", 4) -> the third byte
inline const std::uint8_t* firstOf(std::uint8_t code, bool alsoHigh, const std::uint8_t* from,
                                   std::size_t count) {
  // No bytes may be no source at all (a null pointer), which memchr may not
  // be given.
  if (count == 0) return nullptr;
  const auto* found = static_cast<const std::uint8_t*>(std::memchr(from, code, count));
  if (!alsoHigh) return found;
  const std::size_t before = found == nullptr ? count : static_cast<std::size_t>(found - from);
  const auto* high = static_cast<const std::uint8_t*>(std::memchr(from, code + 128, before));
  return high != nullptr ? high : found;
}

// The first of count source bytes whose pass makes code 26, or nullptr: the
// code 26, and 154 where it folds to 26 and is not dropped.
inline const std::uint8_t* firstEndMark(bool highEndMark, const std::uint8_t* from,
                                        std::size_t count) {
  return firstOf(runtime::kEndMark, highEndMark, from, count);
}

namespace detail {

// Where the loop goes on after a call: the step that needed it.
enum class Step : std::uint8_t {
  StopTest,        // its poll answered "no space"
  Pass,            // the byte of a pass
  LookAhead,       // the byte after a CR
  LookAheadAtEnd,  // the byte after a CR, past a plain source's end: no LF
  Store,           // the pass's byte into the output
  StoreLineFeed,   // the LF added after a CR
};

// The loop's state between calls: the window, with its source running from
// window.source (the byte after the last one taken, at position
// window.source + bias + 1) to `end`, which the loop brings in to the
// position limit, or in a plain copy to the source's end; the last pass's
// translated byte (kNoText before the first pass) and whether an LF was
// added to it; and the step to go on with.
struct Loop {
  static constexpr std::int16_t kNoText = -1;
  filter::CopyWindow window;
  const std::uint8_t* end = nullptr;
  std::intptr_t bias = 0;
  std::int16_t code = kNoText;
  bool expanded = false;
  Step step = Step::StopTest;

  std::int64_t position() const {
    return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(window.source) + bias);
  }
};

// The steps of the loop, from loop.step on, with no call at all, until one
// needs what the window does not hold (or, at a stop test, the copy ends:
// CopyNeed::Nothing). Each step is written once; the loop's variables are
// locals here, in registers, and go back to `loop` when it returns.
template <bool kLookAheads, bool kBursts, bool kPlain, bool kDisplay>
[[gnu::noinline]] filter::CopyNeed steps(const PassTable& table, const OneForOne& oneForOne,
                                          bool expandCr, bool compressCrLf, Loop& loop) {
  const std::uint8_t* next = loop.window.source;
  const std::uint8_t* end = loop.end;
  char8_t* out = loop.window.out;
  char8_t* const roomEnd = loop.window.roomEnd;
  runtime::platform::PollBudget polls = loop.window.polls;
  std::int16_t code = loop.code;
  bool expanded = kLookAheads && loop.expanded;
  filter::CopyNeed need = filter::CopyNeed::Nothing;
  Step step = Step::StopTest;
  std::int16_t taken = code;
  bool lineFeed = false;

  switch (loop.step) {
    case Step::StopTest:
      break;
    case Step::Pass:
      goto pass;
    // (Plain ifs, folded away without the look-aheads.)
    case Step::LookAhead:
      if (kLookAheads) goto lookAhead;
      break;
    case Step::LookAheadAtEnd:
      if (kLookAheads) goto lookedAhead;
      break;
    case Step::Store:
      goto store;
    case Step::StoreLineFeed:
      goto storeLineFeed;
  }

  for (;;) {
    if constexpr (kBursts) {
      // As many stop tests and passes at once as the window holds polls,
      // room (one byte a pass) and source bytes for; the word under the
      // polls is looked at once, before them: a key or a signal that comes
      // during a burst is seen at the next stop test, as it would be had it
      // come a burst later. The burst ends at the first code 26 among them,
      // the stop test after it ending the copy.
      const std::size_t passes =
          polls.count == 0 ? 0
                           : std::min(std::min(polls.count, static_cast<std::size_t>(roomEnd - out)),
                                      static_cast<std::size_t>(end - next));
      if (passes != 0 && code != runtime::kEndMark && polls.quiet()) {
        const std::uint8_t* const endMark = firstEndMark(oneForOne.foldHigh, next, passes);
        const std::size_t made =
            endMark == nullptr ? passes : static_cast<std::size_t>(endMark - next) + 1;
        // Nothing is stored for the code 26 that a plain copy does not
        // write, nor past the passes made: the room's other bytes are what
        // the record before left there, which the dialogue's last record
        // carries after its end mark.
        const std::size_t stored = endMark != nullptr && kPlain ? made - 1 : made;
        oneForOne.translate(next, out, stored);
        code = endMark != nullptr ? std::int16_t{runtime::kEndMark}
                                  : static_cast<std::int16_t>(out[made - 1]);
        polls.count -= made;
        next += made;
        out += stored;
        continue;
      }
    } else if constexpr (!kDisplay) {
      // An option set that drops or expands bytes, in bursts too: as many
      // source bytes at once as the window holds polls for (a written pass
      // takes one, a dropped byte none), room for (one byte a byte; each CR
      // expanded to CR LF brings the burst's end one byte nearer) and
      // source bytes for, less one for the look-ahead of a CR at the last
      // of them. The burst stops short of the first byte whose pass makes a
      // code 26, which the steps below take, and ends with its last written
      // pass: the bytes dropped after it belong to the next pass, taken
      // after its stop test.
      const auto source = static_cast<std::size_t>(end - next);
      const std::size_t lookAhead = kLookAheads ? 1 : 0;
      const auto room = static_cast<std::size_t>(roomEnd - out);
      const std::size_t bytes =
          source <= lookAhead ? 0 : std::min(std::min(polls.count, room), source - lookAhead);
      if (bytes != 0 && code != runtime::kEndMark && polls.quiet()) {
        const std::uint8_t* const first = next;
        const std::uint8_t* stop = next + bytes;
        if (const std::uint8_t* endMark = firstEndMark(table.highEndMark(), next, bytes)) {
          stop = endMark;
        }
        char8_t* const from = out;
        std::size_t lineFeeds = 0;            // added after a CR
        const char8_t* expandedTo = nullptr;  // the end of the last CR LF added
        for (;;) {
          // The bytes up to the next CR, then the CR.
          const std::uint8_t* const carriageReturn =
              kLookAheads ? firstOf(runtime::kCarriageReturn, table.highCarriageReturn(), next,
                                    static_cast<std::size_t>(stop - next))
                          : nullptr;
          const std::uint8_t* const runEnd = carriageReturn != nullptr ? carriageReturn : stop;
#pragma GCC unroll 4
          for (; next < runEnd; ++next) {
            const std::uint16_t burstCode = table.burstCode(*next);
            if (burstCode != PassTable::kBurstDropped) *out++ = static_cast<char8_t>(burstCode);
          }
          if (!kLookAheads || carriageReturn == nullptr) break;
          // Its look-ahead is the stored byte after it, in the window. The
          // bytes left before the burst's end fit the room left, one for
          // one; a CR LF needs one more.
          const bool lineFeedAfter = next[1] == runtime::kLineFeed;
          const bool expandsTo2 = expandCr && !lineFeedAfter;
          if (expandsTo2 && roomEnd - out < 2) break;
          *out++ = static_cast<char8_t>(runtime::kCarriageReturn);
          next += compressCrLf && lineFeedAfter ? 2 : 1;
          if (expandsTo2) {
            *out++ = static_cast<char8_t>(runtime::kLineFeed);
            ++lineFeeds;
            expandedTo = out;
            if (stop - next > roomEnd - out) stop = next + (roomEnd - out);
          }
          if (next >= stop) break;
        }
        // A CR or an LF is never dropped, so the bytes dropped at the end
        // are no LF stepped over.
        while (next != first && table[next[-1]] == PassTable::kDropped) --next;
        if (next != first) {
          polls.count -= static_cast<std::size_t>(out - from) - lineFeeds;
          expanded = kLookAheads && out == expandedTo;
          code = expanded ? std::int16_t{runtime::kCarriageReturn} : std::int16_t(out[-1]);
          continue;
        }
        // Dropped bytes only: the next pass takes them again, after its
        // stop test.
      }
    }

    // The stop test. The poll is made whatever the comparison found, so a
    // key pressed during the last pass is consumed even when the end mark
    // stops the copy (the call's caller ends it then). Only a text of one
    // character can be code 26: an added LF follows a CR.
    if (!polls.take()) {
      need = filter::CopyNeed::Poll;
      step = Step::StopTest;
      break;
    }
    if (code == runtime::kEndMark) {
      need = filter::CopyNeed::Nothing;
      break;
    }

  pass:
    // A pass. Dropped bytes loop here, so the stop test (and its key poll)
    // only runs between written passes.
    do {
      if (next == end) [[unlikely]] {
        need = filter::CopyNeed::Source;
        step = Step::Pass;
        goto leave;
      }
      taken = table[*next++];
    } while (taken == PassTable::kDropped);
    code = taken;
    expanded = false;

    // (A plain if: the steps after a call come back into it.)
    if (kLookAheads && taken == runtime::kCarriageReturn) {
    lookAhead:
      // The look-ahead sees the stored byte, before any translation.
      if (next == end) [[unlikely]] {
        need = filter::CopyNeed::Source;
        step = Step::LookAhead;
        goto leave;
      }
      lineFeed = *next == runtime::kLineFeed;
    lookedAhead:
      expanded = expandCr && !lineFeed;
      // A CR LF pair keeps its CR; the LF is stepped over, never read as a
      // pass's byte. Only one LF per CR goes: CR LF LF leaves CR LF.
      if (compressCrLf && lineFeed) ++next;
    }

    if constexpr (kDisplay) {
      // The echo, a call; on the screen both CR and LF start a new row, so
      // the expanded pair is echoed as its CR alone: one line break, as in
      // the source.
      need = filter::CopyNeed::Nothing;
      step = Step::Store;
      goto leave;
    }

  store:
    if (kPlain && taken == runtime::kEndMark) continue;
    if (out == roomEnd) [[unlikely]] {
      need = filter::CopyNeed::Room;
      step = Step::Store;
      break;
    }
    *out++ = static_cast<char8_t>(taken);
  storeLineFeed:
    if (kLookAheads && expanded) {
      if (out == roomEnd) [[unlikely]] {
        need = filter::CopyNeed::Room;
        step = Step::StoreLineFeed;
        break;
      }
      *out++ = static_cast<char8_t>(runtime::kLineFeed);
    }
  }
leave:
  // A step that ends the copy leaves step StopTest with need Nothing.
  loop.window.source = next;
  loop.window.out = out;
  loop.window.polls = polls;
  loop.code = code;
  loop.expanded = expanded;
  loop.step = step;
  return need;
}

// The state the caller sees, brought up to date before a call and at the end.
inline void keep(CopyState& state, const Loop& loop) {
  state.position = loop.position();
  if (loop.code >= 0) state.workText.set(static_cast<std::uint8_t>(loop.code), loop.expanded);
}

// The copy: the steps, and between them the calls they need.
template <bool kLookAheads, bool kBursts, bool kPlain, bool kDisplay, CopyWindows Windows,
          class Call>
void copySteps(const PassTable& table, const OneForOne& oneForOne, const FilterOptions& options,
               Windows& windows, Loop& loop, const Call& call) {
  constexpr std::int64_t lastPosition =
      kPlain ? std::numeric_limits<std::int64_t>::max() : std::int64_t{kLastPosition};
  for (;;) {
    const filter::CopyNeed need = steps<kLookAheads, kBursts, kPlain, kDisplay>(
        table, oneForOne, options.expandCr, options.compressCrLf, loop);
    switch (need) {
      case filter::CopyNeed::Nothing:
        if (kDisplay && loop.step == Step::Store) {
          windows.echo(loop.window, oneCharacter(static_cast<std::uint8_t>(loop.code)));
          break;
        }
        // A code 26 at the stop test, its poll made.
        call(filter::CopyNeed::Nothing);
        return;
      case filter::CopyNeed::Poll:
        if (call(filter::CopyNeed::Poll) || loop.code == runtime::kEndMark) {
          call(filter::CopyNeed::Nothing);
          return;
        }
        loop.step = Step::Pass;
        break;
      case filter::CopyNeed::Source: {
        // The dialogue's count is a 16-bit signed number: a read beyond
        // 32767 would need a position that no longer fits, which is error 5.
        const std::int64_t at = loop.position();
        if (at >= lastPosition) {
          call(filter::CopyNeed::Nothing);
          runtime::raise(runtime::ErrorCode::IllegalFunctionCall);
        }
        const bool held = call(filter::CopyNeed::Source);
        loop.bias =
            static_cast<std::intptr_t>(at) - reinterpret_cast<std::intptr_t>(loop.window.source);
        loop.end = kPlain ? loop.window.heldEnd : loop.window.sourceEnd;
        if (loop.end - loop.window.source > lastPosition - at) {
          loop.end = loop.window.source + (lastPosition - at);
        }
        // A plain copy ends at its source's end, the bytes dropped before it
        // taken; a look-ahead there sees no LF.
        if (kPlain && !held) {
          if (loop.step == Step::Pass) {
            call(filter::CopyNeed::Nothing);
            return;
          }
          loop.step = Step::LookAheadAtEnd;
        }
        break;
      }
      case filter::CopyNeed::Room:
        call(filter::CopyNeed::Room);
        break;
    }
  }
}

// The copy, from the caller's state on.
template <bool kLookAheads, bool kBursts, bool kPlain, bool kDisplay, CopyWindows Windows>
void copyPasses(const FilterOptions& options, const OneForOne& oneForOne, Windows& windows,
                CopyState& state) {
  const PassTable table(options);
  Loop loop;
  loop.bias = static_cast<std::intptr_t>(state.position);
  const auto call = [&](filter::CopyNeed need) {
    loop.window.position = loop.position();
    return windows.serve(loop.window, need);
  };
  // The state the caller sees is brought up to date where the copy ends,
  // and where an error leaves it.
  try {
    copySteps<kLookAheads, kBursts, kPlain, kDisplay>(table, oneForOne, options, windows, loop,
                                                       call);
  } catch (...) {
    keep(state, loop);
    throw;
  }
  keep(state, loop);
}

}  // namespace detail

// Runs stop test and passes until the stop test ends the copy (or, in a
// plain copy, the source's end), and returns. Errors of the windows, and
// error 5 at the position limit, leave by exception; the state is where the
// copy was, either way.
//   source "ab" 26, no options -> written "ab" 26, state.position 3
template <CopyWindows Windows>
void copyLoop(const FilterOptions& options, Windows& windows, CopyState& state,
              CopyForm form = CopyForm::Dialogue) {
  const OneForOne oneForOne = options.display ? OneForOne{} : oneForOneOf(options);
  const auto made = [&]<bool kPlain, bool kDisplay>() {
    if (oneForOne.translate != nullptr) {
      detail::copyPasses<false, true, kPlain, false>(options, oneForOne, windows, state);
    } else if (options.expandCr || options.compressCrLf) {
      detail::copyPasses<true, false, kPlain, kDisplay>(options, oneForOne, windows, state);
    } else {
      detail::copyPasses<false, false, kPlain, kDisplay>(options, oneForOne, windows, state);
    }
  };
  const bool plain = form == CopyForm::Plain;
  if (plain && options.display) {
    made.template operator()<true, true>();
  } else if (plain) {
    made.template operator()<true, false>();
  } else if (options.display) {
    made.template operator()<false, true>();
  } else {
    made.template operator()<false, false>();
  }
}

}  // namespace filter
