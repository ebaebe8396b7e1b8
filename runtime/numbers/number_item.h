// The number item of a text in one step, for a caller that prints each
// number it reads (a DIF cell): what numberItem(readNumber(text).value)
// gives (number_text.h), as its sign position and its digits, the item
// being the sign ("-" or a blank), the digits and one trailing blank.
//
// One rule finds most items without reading the text as a number: a decimal
// written plainly (blanks, an optional "-", at most 16 digits with at most
// one point among them, blanks) is held exactly by double precision and
// printed with its own digits, so its item is its sign and its own digits, a
// view of the text (writtenDecimal). Every other text is read and printed,
// its digits put in a room the caller gives (readNumberItem).
//
//   NumberItemRoom room;
//   readNumberItem("    23.125", room)  -> Number, digits "23.125"  (of the text)
//   readNumberItem("  -0.50", room)     -> Number, negative, digits ".5"
//   readNumberItem("1E20", room, 'E')   -> Number, digits "1E+20"   (in the room)
//   readNumberItem("  0", room)         -> Zero, digits "0"         (item " 0 ")
//   readNumberItem("9E99", room)        -> Overflow
//
// Inline: a DIF file asks it of every cell, in the writer's loop.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace runtime {

struct NumberItem {
  enum class Kind : std::uint8_t {
    Unread,    // writtenDecimal only: no decimal written plainly, for the reading
    Zero,      // the value 0, whose item is " 0 "
    Number,    // any other value
    Overflow,  // too large for the number format (readNumber's overflow): no item
  };
  Kind kind = Kind::Unread;
  bool negative = false;
  // Zero: "0". Number: the digits of the item, a point or the exponent
  // among them, as numberText prints them after the sign position. Kept as
  // a size and a pointer, so that the whole answer is two machine words
  // (handed back in registers).
  std::uint8_t size = 0;
  const char* data = nullptr;

  std::string_view digits() const { return {data, size}; }
};

// Where the digits of an item that are not the text's own are put: the
// longest are 17 digits, a point, a letter, a sign and two exponent digits.
using NumberItemRoom = std::array<char, 24>;

namespace number_item {

// The answer Zero: the item " 0 ".
inline constexpr NumberItem kZero{NumberItem::Kind::Zero, false, 1, "0"};
// A decimal written plainly has at most so many digits, leading and trailing
// zeros among them: double precision prints 16 digits, so every such decimal
// comes back from it as written.
inline constexpr std::size_t kWrittenDigits = 16;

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

// readNumberItem's way for a text that is no decimal written plainly: the
// text read (readNumber) and its value printed (numberItem), the digits put
// in the room. Never Unread.
NumberItem readAndPrint(std::string_view text, NumberItemRoom& room, char exponentLetter);

}  // namespace number_item

// The item of a decimal written plainly: blanks, an optional "-", at most
// kWrittenDigits digits with at most one point among them, blanks. Its
// digits lie in the text: from the first digit that is no leading zero to
// the last that is no trailing zero after the point, without the point when
// no fraction digit is left. Blanks only, or digits that are all zeros, are
// Zero; any other text is Unread, for the reading.
//   writtenDecimal("    23.125") -> Number, digits "23.125"
//   writtenDecimal("  -0.50")    -> Number, negative, digits ".5"
//   writtenDecimal("    23.000") -> Number, digits "23"
//   writtenDecimal("  0"), ("")  -> Zero;  ("1E20"), ("-"), ("\t1") -> Unread
[[gnu::always_inline]] inline NumberItem writtenDecimal(std::string_view text) {
  using number_item::isDigit;
  using Kind = NumberItem::Kind;
  NumberItem written;
  const char* at = text.data();
  const char* const end = at + text.size();
  at = number_item::skipLeadingBlanks(at, end);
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
  if (at != end || digitCount > number_item::kWrittenDigits) return written;
  if (digitCount == 0) {
    // Blanks only are 0; a sign or a point with no digit is for the reading.
    if (!written.negative && !pointWritten) return number_item::kZero;
    return written;
  }
  const char* first = wholeFrom;
  while (first != point && *first == '0') ++first;
  const char* last = fractionEnd;
  if (pointWritten) {
    while (*(last - 1) == '0') --last;
    if (last == point + 1) last = point;  // no fraction digit left: nor the point
  }
  if (first == last) return number_item::kZero;
  written.kind = Kind::Number;
  written.size = static_cast<std::uint8_t>(last - first);
  written.data = first;
  return written;
}

// The item of any text, as numberItem(readNumber(text).value,
// exponentLetter) prints it: a decimal written plainly by its own digits,
// every other text read and printed into the room. The digits are good while
// both the text and the room are. Never Unread.
[[gnu::always_inline]] inline NumberItem readNumberItem(std::string_view text, NumberItemRoom& room,
                                                        char exponentLetter = 'D') {
  const NumberItem written = writtenDecimal(text);
  if (written.kind != NumberItem::Kind::Unread) return written;
  return number_item::readAndPrint(text, room, exponentLetter);
}

}  // namespace runtime
