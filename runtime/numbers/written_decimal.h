// A decimal written plainly, known by its characters: blanks, an optional
// "-", at most kWrittenDigits digits with at most one point among them,
// blanks. Double precision holds such a decimal exactly and prints it with
// its own digits, so its number item is the sign (a blank or "-"), `digits`
// and a blank, as readNumberItem (number_text.h) gives it, found without
// reading the text as a number. `digits` lies in the text: from the first
// digit that is no leading zero to the last that is no trailing zero after
// the point, without the point when no fraction digit is left. Blanks only,
// or digits that are all zeros, are the value 0 (Kind::Zero); any other text
// is Kind::Other, for the reading.
//
//   writtenDecimal("    23.125") -> Digits, digits "23.125"
//   writtenDecimal("  -0.50")    -> Digits, negative, digits ".5"
//   writtenDecimal("    23.000") -> Digits, digits "23"
//   writtenDecimal("  0"), ("")  -> Zero;  ("1E20"), ("-"), ("\t1") -> Other
//
// Inline: a DIF file asks it of every cell, in the writer's loop.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace runtime {

struct WrittenDecimal {
  static constexpr std::size_t kWrittenDigits = 16;
  enum class Kind : std::uint8_t { Other, Zero, Digits };
  Kind kind = Kind::Other;
  bool negative = false;
  std::string_view digits;
};

namespace written_decimal {

constexpr bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The first character that is not a blank, or the end. Numbers in columns
// begin with a few blanks: a text of eight characters or more has its first
// eight looked at in one word (the first in the lowest byte), where a byte
// not zero is a character that is no blank.
[[gnu::always_inline]] inline const char* skipLeadingBlanks(const char* at, const char* end) {
  constexpr std::size_t kWord = sizeof(std::uint64_t);
  if constexpr (std::endian::native == std::endian::little) {
    if (static_cast<std::size_t>(end - at) >= kWord) {
      std::uint64_t word;
      std::memcpy(&word, at, kWord);
      const std::uint64_t others = word ^ (0x0101010101010101 * ' ');
      if (others != 0) return at + std::countr_zero(others) / 8;
      at += kWord;
    }
  }
  while (at != end && *at == ' ') ++at;
  return at;
}

}  // namespace written_decimal

[[gnu::always_inline]] inline WrittenDecimal writtenDecimal(std::string_view text) {
  using written_decimal::isDigit;
  using Kind = WrittenDecimal::Kind;
  WrittenDecimal written;
  const char* at = text.data();
  const char* const end = at + text.size();
  at = written_decimal::skipLeadingBlanks(at, end);
  if (at != end && *at == '-') {
    written.negative = true;
    ++at;
  }
  const char* const wholeFrom = at;
  while (at != end && isDigit(*at)) ++at;
  const char* const point = at;
  const char* fractionEnd = at;
  if (at != end && *at == '.') {
    ++at;
    while (at != end && isDigit(*at)) ++at;
    fractionEnd = at;
  }
  const char* const digitsEnd = at;
  while (at != end && *at == ' ') ++at;
  const bool pointWritten = point != fractionEnd;
  const auto digitCount = static_cast<std::size_t>(digitsEnd - wholeFrom) - (pointWritten ? 1 : 0);
  if (at != end || digitCount > WrittenDecimal::kWrittenDigits) return written;
  if (digitCount == 0) {
    // Blanks only are 0; a sign or a point with no digit is for the reading.
    if (!written.negative && !pointWritten) written.kind = Kind::Zero;
    return written;
  }
  const char* first = wholeFrom;
  while (first != point && *first == '0') ++first;
  const char* last = fractionEnd;
  if (pointWritten) {
    while (*(last - 1) == '0') --last;
    if (last == point + 1) last = point;  // no fraction digit left: nor the point
  }
  if (first == last) {
    written.kind = Kind::Zero;
    return written;
  }
  written.kind = Kind::Digits;
  written.digits = std::string_view(first, static_cast<std::size_t>(last - first));
  return written;
}

}  // namespace runtime
