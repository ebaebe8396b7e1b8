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
// Steps 2 to 6 are one table per copy (PassTable). Without the echo, and
// with ports that hand out what a pass needs (RunPorts: the source bytes
// they hold, the room in the output's record, keyboard polls known to find
// no key), the loop makes runs of stop tests and passes with no call at all
// (runPasses), some 20 instructions a byte; a pass the run cannot make is
// made the ordinary way, one call for each step. An option set that neither
// drops nor expands bytes (none, toUpper, foldHigh) makes its runs in bursts
// of vector code instead (burstPasses), under 2 instructions a byte.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "filter/filter_options.h"
#include "runtime/control_codes.h"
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

  constexpr explicit PassTable(const FilterOptions& options) {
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
  constexpr std::int16_t operator[](std::uint8_t raw) const { return codes_[raw]; }

 private:
  std::array<std::int16_t, 256> codes_{};
};

// What the loop needs from the world around it: four calls, made directly
// (a pass runs once per source byte, so nothing stands between the loop and
// them). The program's ports are the open files and the console
// (filter.h, copyOpenFiles); the tests' are a source in memory.
template <class Ports>
concept CopyPorts = requires(Ports& ports, std::int64_t position, std::string_view text) {
  // The byte at a 1-based position of the source; code 0 past its end.
  { ports.readByte(position) } -> std::same_as<std::uint8_t>;
  // Whether the source holds a byte at that position (a plain copy ends
  // where it holds none).
  { ports.sourceHas(position) } -> std::same_as<bool>;
  // One keyboard poll that never waits, and whether the key it took is a
  // space. Any other key it took is thrown away.
  { ports.pollSpace() } -> std::same_as<bool>;
  // Shows the text on the screen, with no line end.
  ports.echo(text);
  // Appends the text to the output, with no line end.
  ports.write(text);
};

// The translated form of one byte: one character, or two (CR LF) after an
// expansion; empty before the first pass.
class WorkText {
 public:
  // The byte, and after an expansion the LF that follows it. The length is
  // stored once: GCC 12 at -O1 and above (its dead store elimination, pass
  // dse3) drops a first store of 1 that a second store of 2 overwrites on
  // one path only, when the other path leaves by an exception, which is how
  // the copy loop gives its state back at an error (the position limit).
  void set(std::uint8_t code, bool lineFeed = false) {
    bytes_[0] = char(code);
    if (lineFeed) bytes_[1] = runtime::kLineFeed;
    length_ = lineFeed ? 2 : 1;
  }
  std::string_view text() const { return {bytes_, length_}; }
  // The code of its first character (0 while it is empty).
  std::uint8_t code() const { return static_cast<std::uint8_t>(bytes_[0]); }

 private:
  char bytes_[2] = {};
  std::size_t length_ = 0;
};

// The one-character texts of all 256 codes, in place for good, so that a
// pass hands the ports a text of its byte without keeping the byte in
// memory of its own.
//   oneCharacter(65) -> "A"
inline constexpr std::array<char, 256> kCharacters = [] {
  std::array<char, 256> codes{};
  for (std::size_t code = 0; code < codes.size(); ++code) codes[code] = static_cast<char>(code);
  return codes;
}();
constexpr std::string_view oneCharacter(std::uint8_t code) { return {&kCharacters[code], 1}; }
inline constexpr std::string_view kCrLf = "\r\n";

// The loop's state: the position of the last byte taken (0 before the first
// pass) and the translated form of that byte.
struct CopyState {
  std::int64_t position = 0;
  WorkText workText;
};

// What ports may offer on top of the four calls: a run of passes made with
// no call at all, on what they hand out for it (CopyRun): the source bytes
// they hold, the room left in the output's record, and keyboard polls they
// know will find no key. The loop makes such runs only when nothing is
// echoed.
struct CopyRun {
  // The source bytes of positions first to last: bytes[n - first] is the
  // byte at position n. Empty when last < first. Those after sourceLast are
  // the zeros past the source's end.
  const std::uint8_t* bytes = nullptr;
  std::int64_t first = 1;
  std::int64_t last = 0;
  std::int64_t sourceLast = std::numeric_limits<std::int64_t>::max();
  // Where the next bytes of the output go, roomSize of them at most. char8_t,
  // so that a byte stored there is known to change nothing else.
  char8_t* room = nullptr;
  std::size_t roomSize = 0;
  // The polls that may answer "no key" while *raised stays 0.
  const volatile std::sig_atomic_t* raised = nullptr;
  unsigned polls = 0;
};

template <class Ports>
concept RunPorts = CopyPorts<Ports> &&
    requires(Ports& ports, std::int64_t position, std::size_t written, unsigned polls) {
  // What a run from this position (the last byte taken) may use. With no
  // polls in it, no run is made (and endRun is not called).
  { ports.beginRun(position) } -> std::same_as<CopyRun>;
  // The run is over: it stored `written` bytes in the room and made `polls`
  // of the polls (each answered "no key").
  ports.endRun(written, polls);
};

// Where a run of passes stopped: before a stop test; after a stop test,
// before its pass; or with the copy at its end (a code 26 at the stop test).
enum class RunEnd { BeforeStopTest, BeforePass, Ended };

// The loop's place between steps: the position of the last byte taken, and
// workText as its code (kNoText while it is empty) and whether an LF was
// added to it.
struct LoopPlace {
  static constexpr std::int16_t kNoText = -1;
  std::int64_t position = 0;
  std::int16_t code = kNoText;
  bool expanded = false;
};

struct RunDone {
  RunEnd end = RunEnd::BeforeStopTest;
  LoopPlace place;
  std::size_t written = 0;  // bytes stored in the room
  unsigned polls = 0;       // polls made, each "no key"
};

// Stop tests and passes, exactly as the loop makes them, on what the run
// holds, with no call, until it holds too little for the next step. A pass
// needs one poll, at most two bytes of room and its bytes in the run; the
// run ends before the stop test of a pass it cannot make, or, when its
// source bytes run out (or the position limit comes) part way through a
// pass, before that pass, which the loop then makes again from its first
// step (dropped bytes stay taken, as a dropped byte goes back to step 1).
// Steps 2-6 are the table; the look-ahead of a CR (kLookAheads: expandCr or
// compressCrLf is set) reads the raw byte. The run reads no position past
// lastPosition (the limit, or the source's end: the loop meets them), and
// writes a code 26 only when writeEndMark is set.
template <bool kLookAheads>
[[gnu::noinline]] RunDone runPasses(const PassTable& table, bool expandCr, bool compressCrLf,
                                    bool writeEndMark, const CopyRun& run,
                                    std::int64_t lastPosition, LoopPlace place) {
  // The bytes from position + 1 to the last the run may read.
  const std::int64_t last = std::min(run.last, lastPosition);
  const std::uint8_t* next = nullptr;
  const std::uint8_t* end = nullptr;
  if (last > place.position && place.position + 1 >= run.first) {
    next = run.bytes + (place.position + 1 - run.first);
    end = next + (last - place.position);
  }
  const std::uint8_t* const start = next;
  char8_t* out = run.room;
  char8_t* const roomEnd = run.room + run.roomSize;
  const volatile std::sig_atomic_t* const raised = run.raised;
  std::int16_t c = place.code;
  bool lf = place.expanded;
  RunEnd stop = RunEnd::BeforeStopTest;
  // Passes with a poll and room for them set aside, and the polls not set
  // aside yet.
  std::size_t passes = 0;
  std::size_t pollsLeft = run.polls;
  for (;;) {
    if (passes == 0) {
      passes = std::min(pollsLeft, static_cast<std::size_t>(roomEnd - out) / 2);
      if (passes == 0) break;
      pollsLeft -= passes;
    }
    // The stop test: a word raised means a key may wait, which only a poll
    // that asks can tell.
    if (*raised != 0) break;
    --passes;
    if (c == runtime::kEndMark) {
      stop = RunEnd::Ended;
      break;
    }
    // The pass: the first byte the table does not drop.
    std::int16_t taken = PassTable::kDropped;
    while (next != end) {
      taken = table[*next++];
      if (taken != PassTable::kDropped) break;
    }
    // The run's bytes ran out first: the loop makes the pass again from its
    // first step, the dropped bytes staying taken. workText is still the
    // last pass's.
    if (taken == PassTable::kDropped) [[unlikely]] {
      stop = RunEnd::BeforePass;
      break;
    }
    if constexpr (kLookAheads) {
      if (taken == runtime::kCarriageReturn) {
        // With no byte after it in the run, the CR is put back for the loop.
        if (next == end) {
          --next;
          stop = RunEnd::BeforePass;
          break;
        }
        const bool nextIsLineFeed = *next == runtime::kLineFeed;
        lf = expandCr && !nextIsLineFeed;
        if (compressCrLf && nextIsLineFeed) ++next;
        c = taken;
        *out++ = static_cast<char8_t>(runtime::kCarriageReturn);
        if (lf) *out++ = static_cast<char8_t>(runtime::kLineFeed);
        continue;
      }
    }
    c = taken;
    lf = false;
    // Nothing is stored for the code 26 that a plain copy does not write:
    // the room's bytes past those stored are the record's own.
    if (writeEndMark || taken != runtime::kEndMark) *out++ = static_cast<char8_t>(taken);
  }
  RunDone done;
  done.end = stop;
  done.place = {place.position + (next - start), c, lf};
  done.written = static_cast<std::size_t>(out - run.room);
  done.polls = run.polls - static_cast<unsigned>(pollsLeft + passes);
  return done;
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
// No translate for an option set that drops or expands bytes.
OneForOne oneForOneOf(const FilterOptions& options);

// The first of count source bytes that a one-for-one translation makes code
// 26 of, or nullptr.
inline const std::uint8_t* firstEndMark(const OneForOne& oneForOne, const std::uint8_t* from,
                                        std::size_t count) {
  // No bytes may be no source at all (a null pointer), which memchr may not
  // be given.
  if (count == 0) return nullptr;
  const auto* endMark =
      static_cast<const std::uint8_t*>(std::memchr(from, runtime::kEndMark, count));
  if (!oneForOne.foldHigh) return endMark;
  const std::size_t before = endMark == nullptr ? count : static_cast<std::size_t>(endMark - from);
  const auto* folded =
      static_cast<const std::uint8_t*>(std::memchr(from, runtime::kEndMark + 128, before));
  return folded != nullptr ? folded : endMark;
}

// Stop tests and passes as runPasses makes them, for an option set that
// neither drops nor expands (translate: oneForOneOf), in bursts: each burst
// takes as many passes as the run holds source bytes, room (one byte a pass)
// and polls for, translates them at once and ends at the first code 26 among
// them, the stop test after it ending the copy. The raised word is looked at
// once a burst, before it: a key or a signal that raises it during a burst is
// seen at the next one, as it would be had it come a burst later.
[[gnu::noinline]] inline RunDone burstPasses(const OneForOne& oneForOne, bool writeEndMark,
                                             const CopyRun& run, std::int64_t lastPosition,
                                             LoopPlace place) {
  const std::int64_t last = std::min(run.last, lastPosition);
  const std::uint8_t* next = nullptr;
  const std::uint8_t* end = nullptr;
  if (last > place.position && place.position + 1 >= run.first) {
    next = run.bytes + (place.position + 1 - run.first);
    end = next + (last - place.position);
  }
  const std::uint8_t* const start = next;
  char8_t* out = run.room;
  char8_t* const roomEnd = run.room + run.roomSize;
  std::int16_t c = place.code;
  RunEnd stop = RunEnd::BeforeStopTest;
  std::size_t polls = 0;  // made, each "no key"
  for (;;) {
    // Stop tests that may be made, each with room for the pass after it.
    const std::size_t tests =
        std::min<std::size_t>(run.polls - polls, static_cast<std::size_t>(roomEnd - out));
    if (tests == 0 || *run.raised != 0) break;
    // The first stop test of the burst; those within it follow passes that
    // wrote no code 26.
    if (c == runtime::kEndMark) {
      ++polls;
      stop = RunEnd::Ended;
      break;
    }
    const std::size_t passes = std::min(tests, static_cast<std::size_t>(end - next));
    // Nothing is stored past the passes made: the room's other bytes are
    // what the record before left there, which the dialogue's last record
    // carries after its end mark.
    const std::uint8_t* const endMark = firstEndMark(oneForOne, next, passes);
    const std::size_t made =
        endMark == nullptr ? passes : static_cast<std::size_t>(endMark - next) + 1;
    const std::size_t stored = endMark != nullptr && !writeEndMark ? made - 1 : made;
    oneForOne.translate(next, out, stored);
    polls += made;
    next += made;
    if (endMark != nullptr) {
      c = runtime::kEndMark;
    } else if (made != 0) {
      c = static_cast<std::int16_t>(out[made - 1]);
    }
    out += stored;
    // The source bytes ran out with a stop test still to make: it is made,
    // and the loop makes the pass.
    if (endMark == nullptr && passes < tests) {
      ++polls;
      stop = RunEnd::BeforePass;
      break;
    }
  }
  RunDone done;
  done.end = stop;
  done.place = {place.position + (next - start), c, false};
  done.written = static_cast<std::size_t>(out - run.room);
  done.polls = static_cast<unsigned>(polls);
  return done;
}

// Runs stop test and passes until the stop test ends the copy (or, in a
// plain copy, the source's end), and returns. Errors of the ports, and
// error 5 at the position limit, leave by exception.
//   source "ab" 26, no options -> written "ab" 26, state.position 3
template <CopyPorts Ports>
void copyLoop(const FilterOptions& options, Ports& ports, CopyState& state,
              CopyForm form = CopyForm::Dialogue) {
  const PassTable table(options);
  const bool expandCr = options.expandCr;
  const bool compressCrLf = options.compressCrLf;
  const bool display = options.display;
  const bool plain = form == CopyForm::Plain;
  const std::int64_t lastPosition =
      plain ? std::numeric_limits<std::int64_t>::max() : std::int64_t{kLastPosition};
  const OneForOne oneForOne = oneForOneOf(options);
  // The state is worked on in locals, which the calls of the ports cannot
  // reach, and goes back to the caller however the loop ends.
  LoopPlace place;
  place.position = state.position;
  if (!state.workText.text().empty()) place.code = state.workText.code();
  place.expanded = state.workText.text().size() == 2;
  std::int64_t& position = place.position;
  std::int16_t& code = place.code;
  bool& expanded = place.expanded;
  struct GiveBack {
    CopyState& state;
    const LoopPlace& place;
    ~GiveBack() {
      state.position = place.position;
      if (place.code == LoopPlace::kNoText) return;
      state.workText.set(static_cast<std::uint8_t>(place.code), place.expanded);
    }
  } giveBack{state, place};

  // The byte after the last one taken. The dialogue's count is a 16-bit
  // signed number: a read beyond 32767 would need a position that no longer
  // fits, which is error 5.
  const auto nextByte = [&ports, &position, lastPosition] {
    if (position >= lastPosition) runtime::raise(runtime::ErrorCode::IllegalFunctionCall);
    return ports.readByte(position + 1);
  };

  for (;;) {
    bool stopTested = false;
    if constexpr (RunPorts<Ports>) {
      // A run with no poll to make has nothing to do.
      const CopyRun run = display ? CopyRun{} : ports.beginRun(position);
      if (run.polls != 0) {
        const std::int64_t last = plain ? run.sourceLast : lastPosition;
        const RunDone done =
            oneForOne.translate != nullptr ? burstPasses(oneForOne, !plain, run, last, place)
            : expandCr || compressCrLf
                ? runPasses<true>(table, expandCr, compressCrLf, !plain, run, last, place)
                : runPasses<false>(table, false, false, !plain, run, last, place);
        place = done.place;
        ports.endRun(done.written, done.polls);
        if (done.end == RunEnd::Ended) return;
        stopTested = done.end == RunEnd::BeforePass;
      }
    }

    if (!stopTested) {
      // The stop test. The poll is made whatever the comparison found, so a
      // key pressed during the last pass is consumed even when the end mark
      // stops the copy. Only a text of one character can be code 26: an
      // added LF follows a CR.
      const bool endMark = code == runtime::kEndMark;
      const bool space = ports.pollSpace();
      if (endMark || space) return;
    }

    // A pass. Dropped bytes loop here, so the stop test (and its key poll)
    // only runs between written passes.
    std::int16_t taken = PassTable::kDropped;
    do {
      // A plain copy ends at the source's end, the bytes dropped before it
      // taken.
      if (plain && !ports.sourceHas(position + 1)) return;
      const std::uint8_t raw = nextByte();
      ++position;
      taken = table[raw];
    } while (taken == PassTable::kDropped);
    code = taken;

    expanded = false;
    if (code == runtime::kCarriageReturn) {
      expanded = expandCr && nextByte() != runtime::kLineFeed;
      // A CR LF pair keeps its CR; the LF is stepped over, never read as a
      // pass's byte. Only one LF per CR goes: CR LF LF leaves CR LF.
      if (compressCrLf && nextByte() == runtime::kLineFeed) ++position;
    }

    const std::string_view character = oneCharacter(static_cast<std::uint8_t>(code));
    if (display) {
      // On the screen both CR and LF start a new row, so the expanded pair
      // is echoed as its CR alone: one line break, as in the source.
      ports.echo(character);
    }
    if (plain && code == runtime::kEndMark) continue;
    ports.write(expanded ? kCrLf : character);
  }
}

}  // namespace filter
