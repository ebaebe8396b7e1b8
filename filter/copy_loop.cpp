#include "filter/copy_loop.h"

#include <algorithm>
#include <cstring>

#include "runtime/errors/errors.h"

namespace filter {
namespace {

// The one-character texts of all 256 codes, in place for good, so that a
// pass hands the echo a text of its byte without keeping the byte in memory
// of its own.
//   oneCharacter(65) -> "A"
constexpr std::array<char, 256> kCharacters = [] {
  std::array<char, 256> codes{};
  for (std::size_t code = 0; code < codes.size(); ++code) codes[code] = static_cast<char>(code);
  return codes;
}();
constexpr std::string_view oneCharacter(std::uint8_t code) {
  return {&kCharacters[code], 1};
}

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

// Steps 4 and 5 of a pass on each byte, written so that the compiler makes
// vector code of it (no table: a table look-up is one load a byte).
template <bool kFold, bool kUpper>
inline void oneForOneBody(const std::uint8_t* from, char8_t* to, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t code = from[i];
    if constexpr (kFold) code = static_cast<std::uint8_t>(code & 0x7F);
    if constexpr (kUpper) {
      const bool lower = static_cast<std::uint8_t>(code - 'a') < 26;
      code = static_cast<std::uint8_t>(code - (lower ? 32 : 0));
    }
    to[i] = static_cast<char8_t>(code);
  }
}

// Each made twice where GCC can choose at run time: for AVX2, and for the
// SSE2 every x86-64 has.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define FILTER_WIDER_WHERE_THERE [[gnu::target_clones("avx2", "default")]]
#else
#define FILTER_WIDER_WHERE_THERE
#endif

FILTER_WIDER_WHERE_THERE void copyAsItIs(const std::uint8_t* from, char8_t* to, std::size_t count) {
  oneForOneBody<false, false>(from, to, count);
}
FILTER_WIDER_WHERE_THERE void upper(const std::uint8_t* from, char8_t* to, std::size_t count) {
  oneForOneBody<false, true>(from, to, count);
}
FILTER_WIDER_WHERE_THERE void foldHigh(const std::uint8_t* from, char8_t* to, std::size_t count) {
  oneForOneBody<true, false>(from, to, count);
}
FILTER_WIDER_WHERE_THERE void foldHighUpper(const std::uint8_t* from, char8_t* to,
                                            std::size_t count) {
  oneForOneBody<true, true>(from, to, count);
}

// No translate for an option set that drops or expands bytes.
OneForOne oneForOneOf(const FilterOptions& options) {
  if (options.filterControl || options.truncateHigh || options.expandCr || options.compressCrLf) {
    return {};
  }
  if (options.foldHigh) return {options.toUpper ? foldHighUpper : foldHigh, true};
  return {options.toUpper ? upper : copyAsItIs, false};
}

// The first of count source bytes that is the code, or the code + 128 when
// alsoHigh, or nullptr.
//   firstOf(26, true, "ab\x9a\x1a", 4) -> the third byte
const std::uint8_t* firstOf(std::uint8_t code, bool alsoHigh, const std::uint8_t* from,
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
const std::uint8_t* firstEndMark(bool highEndMark, const std::uint8_t* from, std::size_t count) {
  return firstOf(runtime::kEndMark, highEndMark, from, count);
}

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
      // room (one byte a pass) and source bytes for; the attention flag
      // under the polls is looked at once, before them: a key or a signal that comes
      // during a burst is seen at the next stop test, as it would be had it
      // come a burst later. The burst ends at the first code 26 among them,
      // the stop test after it ending the copy.
      const std::size_t passes =
          polls.count == 0
              ? 0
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
void keep(CopyState& state, const Loop& loop) {
  state.position = loop.position();
  if (loop.code >= 0) state.workText.set(static_cast<std::uint8_t>(loop.code), loop.expanded);
}

// The copy: the steps, and between them the calls they need.
template <bool kLookAheads, bool kBursts, bool kPlain, bool kDisplay, class Call>
void copySteps(const PassTable& table, const OneForOne& oneForOne, const FilterOptions& options,
               CopyWindows& windows, Loop& loop, const Call& call) {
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
template <bool kLookAheads, bool kBursts, bool kPlain, bool kDisplay>
void copyPasses(const FilterOptions& options, const OneForOne& oneForOne, CopyWindows& windows,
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

}  // namespace

void copyLoop(const FilterOptions& options, CopyWindows& windows, CopyState& state, CopyForm form) {
  const OneForOne oneForOne = options.display ? OneForOne{} : oneForOneOf(options);
  const auto made = [&]<bool kPlain, bool kDisplay>() {
    if (oneForOne.translate != nullptr) {
      copyPasses<false, true, kPlain, false>(options, oneForOne, windows, state);
    } else if (options.expandCr || options.compressCrLf) {
      copyPasses<true, false, kPlain, kDisplay>(options, oneForOne, windows, state);
    } else {
      copyPasses<false, false, kPlain, kDisplay>(options, oneForOne, windows, state);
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
