#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/files_state.h"
#include "runtime/text/control_codes.h"

// Reading an input file by lines: the line ends of the rules, the cut at
// 255 characters, the code 26 that ends a file, and lines handed out where
// the read ahead holds them.
namespace runtime {
namespace {

// How many of the count bytes at from come before the first code a line
// read looks at one by one: 0 (skipped), LF or CR (count when there is
// none). The bytes are looked at 16 at a time where the processor compares
// that many at once (the last 16 end at from + count, so nothing past the
// bytes is read); else each code is looked for with memchr, only as far as
// the code found before it.
std::size_t plainLength(const char* from, std::size_t count) {
#if defined(__SSE2__)
  constexpr std::size_t kStep = 16;
  if (count >= kStep) {
    const __m128i carriageReturns = _mm_set1_epi8(kCarriageReturn);
    const __m128i lineFeeds = _mm_set1_epi8(kLineFeed);
    const __m128i zeros = _mm_setzero_si128();
    // One bit for each of the 16 bytes at the place that is a line code.
    const auto codesAt = [&](const char* place) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(place));
      const __m128i codes = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturns), _mm_cmpeq_epi8(bytes, lineFeeds)),
          _mm_cmpeq_epi8(bytes, zeros));
      return static_cast<unsigned>(_mm_movemask_epi8(codes));
    };
    std::size_t at = 0;
    for (; at + kStep <= count; at += kStep) {
      if (const unsigned codes = codesAt(from + at)) {
        return at + static_cast<std::size_t>(std::countr_zero(codes));
      }
    }
    if (at == count) return count;
    // The last 16 bytes, of which those before at were looked at already.
    const std::size_t back = count - kStep;
    if (const unsigned codes = codesAt(from + back) >> (at - back)) {
      return at + static_cast<std::size_t>(std::countr_zero(codes));
    }
    return count;
  }
#endif
  for (const char code : {kCarriageReturn, kLineFeed, '\0'}) {
    if (const void* at = std::memchr(from, code, count)) {
      count = static_cast<std::size_t>(static_cast<const char*>(at) - from);
    }
  }
  return count;
}

}  // namespace

std::string_view Files::State::available(InputFile& open) {
  if (open.endMarkMet) return {};
  const std::size_t offset = cover(open, open.position);
  if (offset == open.windowEndMark && offset < open.windowLength) {
    open.endMarkMet = true;
    return {};
  }
  if (offset >= open.windowEndMark) return {};
  return {open.window.get() + offset, open.windowEndMark - offset};
}

int Files::State::peek(InputFile& open) {
  std::string_view bytes = available(open);
  return bytes.empty() ? -1 : static_cast<unsigned char>(bytes.front());
}

void Files::State::skipZeros(InputFile& open) {
  while (peek(open) == 0) ++open.position;
}

std::string Files::readLine(int number) {
  return std::string(readLineView(number));
}

std::string_view Files::readLineView(int number) {
  State::InputFile& open = state_->file<State::InputFile>(number);
  std::string_view bytes = state_->available(open);
  if (bytes.empty()) raise(ErrorCode::InputPastEnd);
  // Mostly the whole line is at hand: plain characters, then its line end
  // (CR, with a code 10 after it taken along, or under the rule of any line
  // end a code 10), with no code 0 right after the CR, and a byte of the
  // window after it all, so that the next look (atEnd) reads nothing anew.
  {
    const std::size_t plain = plainLength(bytes.data(), std::min(bytes.size(), kMaxLineLength));
    if (plain + 1 < bytes.size() && (plain != 0 || !open.afterLineFeed)) {
      const char code = bytes[plain];
      const char next = bytes[plain + 1];
      const bool lineFeedEnds =
          code == kLineFeed && state_->rules.lineEnds == FileRules::LineEnds::Any;
      if (lineFeedEnds || (code == kCarriageReturn && next != 0)) {
        const std::size_t used = plain + (lineFeedEnds || next != kLineFeed ? 1 : 2);
        if (used < bytes.size()) {
          open.position += used;
          open.afterLineFeed = false;
          return bytes.substr(0, plain);
        }
      }
    }
  }
  std::string& line = open.line;
  line.clear();
  // Taken a window's bytes at a time; open.position moves past what is used.
  for (; !bytes.empty(); bytes = state_->available(open)) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      // The bytes up to the next code 0, 10 or 13 (or to the cut) go into
      // the line as they are, in one piece.
      const std::size_t limit = std::min(bytes.size(), i + (kMaxLineLength - line.size()));
      const std::size_t plain = i + plainLength(bytes.data() + i, limit - i);
      if (plain > i) {
        line.append(bytes.data() + i, plain - i);
        open.afterLineFeed = false;
        i = plain;
      }
      if (i == bytes.size()) break;
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0) {
        ++i;
        continue;
      }
      // Under the rule of any line end, a code 10 ends the line by itself
      // (it is never stored, so no code 13 ever follows a stored one).
      if (byte == kLineFeed && state_->rules.lineEnds == FileRules::LineEnds::Any) {
        open.position += i + 1;
        return line;
      }
      if (byte == kCarriageReturn && !open.afterLineFeed) {
        // Mostly the byte after the CR is at hand, and no code 0: a code 10
        // there goes with the line end.
        if (i + 1 < bytes.size() && bytes[i + 1] != 0) {
          open.position += i + (bytes[i + 1] == kLineFeed ? 2 : 1);
          open.afterLineFeed = false;
          return line;
        }
        open.position += i + 1;
        state_->skipZeros(open);
        if (state_->peek(open) == kLineFeed) ++open.position;
        open.afterLineFeed = false;
        return line;
      }
      // The cut comes after the line end test, so that a line of exactly 255
      // characters takes its own line end with it. A lone code 10 as its last
      // character keeps its meaning for the next read.
      if (line.size() == kMaxLineLength) {
        open.position += i;
        return line;
      }
      line.push_back(static_cast<char>(byte));
      open.afterLineFeed = byte == kLineFeed;
      ++i;
    }
    open.position += bytes.size();
  }
  open.afterLineFeed = false;
  return line;
}

bool Files::atEnd(int number) {
  State::InputFile& open = state_->file<State::InputFile>(number);
  return state_->peek(open) < 0;
}

}  // namespace runtime
