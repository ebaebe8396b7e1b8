#include "runtime/numbers/decimal_scan.h"

#include "runtime/errors/errors.h"
#include "runtime/numbers/wide_word.h"

namespace runtime {

namespace {

constexpr int kNoCharacter = -1;
// An exponent's value stops growing here.
constexpr std::int64_t kExponentLimit = 32767;
// The "&" forms hold 16 bits; 0x8000 and above are the negative numbers.
constexpr std::uint32_t kRadixLimit = 0xFFFF;
constexpr std::int32_t kRadixModulus = 0x10000;
constexpr std::uint32_t kRadixSignBit = 0x8000;

// Blanks, tabs and line feeds are skipped wherever they stand.
constexpr std::uint64_t kSkippedCodes =
    std::uint64_t{1} << ' ' | std::uint64_t{1} << '\t' | std::uint64_t{1} << '\n';
bool isSkipped(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code <= ' ' && ((kSkippedCodes >> code) & 1) != 0;
}

// Hands out the characters of the text that count: blanks, tabs and line
// feeds are skipped wherever they stand, and lower case reads as upper case.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  int peek() {
    while (position_ < text_.size()) {
      const char c = text_[position_];
      if (!isSkipped(c)) break;
      ++position_;
    }
    if (position_ == text_.size()) return kNoCharacter;
    const char c = text_[position_];
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    return static_cast<unsigned char>(c);
  }
  void advance() { ++position_; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

int digitValue(int c, int base) {
  int value = 99;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// Collects mantissa digits into the parts, keeping the invariant of
// DecimalParts: leading zeros are not stored, trailing zeros wait in
// zerosPending until a nonzero digit follows, and a digit that does not fit
// is dropped but still counted as a place.
class DigitCollector {
 public:
  explicit DigitCollector(DecimalParts& parts) : parts_(parts) {}

  void add(int digit) {
    parts_.hasMantissa = true;
    if (digit == 0) {
      if (parts_.digitCount > 0) ++zerosPending_;
      return;
    }
    if (parts_.digitCount + zerosPending_ + 1 <= DecimalParts::kMaxDigits) {
      for (; zerosPending_ > 0; --zerosPending_)
        parts_.digits[static_cast<std::size_t>(parts_.digitCount++)] = 0;
      parts_.digits[static_cast<std::size_t>(parts_.digitCount++)] =
          static_cast<std::uint8_t>(digit);
    } else {
      placesDropped_ += zerosPending_ + 1;
      zerosPending_ = 0;
      parts_.inexact = true;
    }
  }

  // Places behind the last stored digit: pending zeros and dropped digits.
  std::int64_t placesAfterLastStored() const { return zerosPending_ + placesDropped_; }

 private:
  DecimalParts& parts_;
  std::int64_t zerosPending_ = 0;
  std::int64_t placesDropped_ = 0;
};

DecimalParts partsOfInteger(std::int32_t value) {
  DecimalParts parts;
  parts.hasMantissa = true;
  parts.negative = value < 0;
  const auto magnitude = static_cast<std::uint32_t>(value < 0 ? -value : value);
  std::uint8_t reversed[10];
  int count = 0;
  for (std::uint32_t rest = magnitude; rest != 0; rest /= 10) {
    reversed[count++] = static_cast<std::uint8_t>(rest % 10);
  }
  DigitCollector collector(parts);
  while (count > 0) collector.add(reversed[--count]);
  parts.exponent = collector.placesAfterLastStored();
  return parts;
}

// After the mantissa: "E" or "D", an optional sign and decimal digits, the
// value; or 0 when no exponent letter follows. "%", "#" and "!" end the number
// just as any other character does; only an exponent letter continues it.
std::int64_t scanExponent(Reader& reader) {
  const int letter = reader.peek();
  if (letter != 'E' && letter != 'D') return 0;
  reader.advance();
  bool negative = false;
  const int sign = reader.peek();
  if (sign == '+' || sign == '-') {
    negative = sign == '-';
    reader.advance();
  }
  std::int64_t value = 0;
  for (int c; (c = reader.peek()) >= '0' && c <= '9'; reader.advance()) {
    value = value * 10 + (c - '0');
    if (value > kExponentLimit) value = kExponentLimit;
  }
  return negative ? -value : value;
}

// No parts for a value beyond 16 bits: Overflow.
std::optional<DecimalParts> scanRadix(Reader& reader) {
  int base = 8;
  const int marker = reader.peek();
  if (marker == 'H') {
    base = 16;
    reader.advance();
  } else if (marker == 'O') {
    reader.advance();
  }
  std::uint32_t value = 0;
  for (int digit; (digit = digitValue(reader.peek(), base)) >= 0; reader.advance()) {
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    // Leading zeros never overflow: the test is on the value so far.
    if (value > kRadixLimit) return std::nullopt;
  }
  const std::int32_t signedValue = value >= kRadixSignBit
                                       ? static_cast<std::int32_t>(value) - kRadixModulus
                                       : static_cast<std::int32_t>(value);
  return partsOfInteger(signedValue);
}

}  // namespace

std::optional<DecimalParts> tryScanNumber(std::string_view text) {
  Reader reader(text);
  if (reader.peek() == '&') {
    reader.advance();
    return scanRadix(reader);
  }

  // Built in place: the parts are large.
  std::optional<DecimalParts> result(std::in_place);
  DecimalParts& parts = *result;
  const int sign = reader.peek();
  if (sign == '+' || sign == '-') {
    parts.negative = sign == '-';
    reader.advance();
  }

  DigitCollector collector(parts);
  bool seenPoint = false;
  std::int64_t digitsAfterPoint = 0;
  for (;; reader.advance()) {
    const int c = reader.peek();
    if (c >= '0' && c <= '9') {
      collector.add(c - '0');
      if (seenPoint) ++digitsAfterPoint;
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
  }
  if (!parts.hasMantissa) {
    parts = DecimalParts{};
    return result;
  }

  parts.lastDigitExponent = scanExponent(reader) - digitsAfterPoint;
  parts.exponent = parts.lastDigitExponent + collector.placesAfterLastStored();
  if (parts.digitCount == 0) parts.negative = false;
  return result;
}

std::optional<ShortDecimal> scanShortDecimal(std::string_view text) {
  // The grammar of tryScanNumber, step for step, in one pass over the bytes.
  // Case matters only for the exponent letter, so nothing is upper-cased.
  // The digits gather into a word; once it holds 19 places from its first
  // nonzero digit, a further digit must be a zero (else there are more than
  // 19 significant digits) and only counts as a place. Trailing zeros that
  // did fit come off at the end.
  const char* p = text.data();
  const char* const end = p + text.size();
  const auto skipBlanks = [&p, end] {
    while (p != end && isSkipped(*p)) ++p;
  };

  ShortDecimal parts;
  skipBlanks();
  if (p != end && *p == '&') return std::nullopt;
  if (p != end && (*p == '+' || *p == '-')) {
    parts.negative = *p == '-';
    ++p;
  }

  // Below 10^18, digits has at most 18 places from its first nonzero digit,
  // so one more digit fits.
  constexpr std::uint64_t kRoomForOneMore = kPowersOf10[ShortDecimal::kMaxDigits - 1];
  std::uint64_t digits = 0;
  std::int64_t placesBeyond = 0;
  std::int64_t mantissaDigits = 0;
  std::int64_t digitsBeforePoint = -1;  // -1: no point yet
  for (; p != end; ++p) {
    const auto digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
    if (digit <= 9) {
      ++mantissaDigits;
      if (digits < kRoomForOneMore) {
        digits = digits * 10 + digit;
      } else if (digit == 0) {
        ++placesBeyond;
      } else {
        return std::nullopt;
      }
    } else if (*p == '.' && digitsBeforePoint < 0) {
      digitsBeforePoint = mantissaDigits;
    } else if (!isSkipped(*p)) {
      break;
    }
  }
  if (mantissaDigits == 0) return ShortDecimal{};
  parts.hasMantissa = true;

  std::int64_t writtenExponent = 0;
  skipBlanks();
  if (p != end && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd')) {
    ++p;
    skipBlanks();
    bool negativeExponent = false;
    if (p != end && (*p == '+' || *p == '-')) {
      negativeExponent = *p == '-';
      ++p;
    }
    for (;; ++p) {
      skipBlanks();
      if (p == end || *p < '0' || *p > '9') break;
      writtenExponent = writtenExponent * 10 + (*p - '0');
      if (writtenExponent > kExponentLimit) writtenExponent = kExponentLimit;
    }
    if (negativeExponent) writtenExponent = -writtenExponent;
  }

  const std::int64_t digitsAfterPoint =
      digitsBeforePoint < 0 ? 0 : mantissaDigits - digitsBeforePoint;
  parts.lastDigitExponent = writtenExponent - digitsAfterPoint;
  parts.exponent = parts.lastDigitExponent + placesBeyond;
  if (digits == 0) {
    parts.negative = false;
    return parts;
  }
  while (digits % 10 == 0) {
    digits /= 10;
    ++parts.exponent;
  }
  parts.digits = digits;
  parts.digitCount = decimalDigitCount(digits);
  return parts;
}

DecimalParts scanNumber(std::string_view text) {
  const std::optional<DecimalParts> parts = tryScanNumber(text);
  if (!parts) raise(ErrorCode::Overflow);
  return *parts;
}

}  // namespace runtime
