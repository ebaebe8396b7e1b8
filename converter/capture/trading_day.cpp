#include "converter/capture/trading_day.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

namespace converter {
namespace {

using runtime::number_item::isDigit;

// The digits at `at`, and how many.
const char* skipDigits(const char* at, const char* end, std::size_t& count) {
  const char* const from = at;
  while (at != end && isDigit(*at)) ++at;
  count = static_cast<std::size_t>(at - from);
  return at;
}

// Whether the text is one number as a whole (see readOtherFigure).
bool wholeNumber(std::string_view text) {
  const char* at = text.data();
  const char* end = at + text.size();
  at = runtime::number_item::skipLeadingBlanks(at, end);
  while (end != at && *(end - 1) == ' ') --end;
  if (at != end && (*at == '+' || *at == '-')) ++at;
  std::size_t whole = 0;
  std::size_t fraction = 0;
  at = skipDigits(at, end, whole);
  if (at != end && *at == '.') at = skipDigits(at + 1, end, fraction);
  if (whole + fraction == 0) return false;
  if (at != end && (*at == 'E' || *at == 'e' || *at == 'D' || *at == 'd')) {
    ++at;
    if (at != end && (*at == '+' || *at == '-')) ++at;
    std::size_t exponent = 0;
    at = skipDigits(at, end, exponent);
    if (exponent == 0) return false;
  }
  return at == end;
}

// Powers of ten that double precision holds exactly.
constexpr std::array<double, 23> kExactPowers = [] {
  std::array<double, 23> powers{};
  double power = 1;
  for (double& p : powers) {
    p = power;
    power *= 10;
  }
  return powers;
}();

// Digits that a 64-bit word and then double precision hold exactly: 15
// digits are below 2^53.
constexpr std::size_t kExactDigits = 15;

}  // namespace

namespace trading_day {

FigureReading readOtherFigure(std::string_view cell, std::string_view written,
                              runtime::NumberItemRoom& room, runtime::NumberItem& item) {
  using Kind = runtime::NumberItem::Kind;
  item = cellItem(cell, room);
  if (item.kind == Kind::Overflow) return FigureReading::NoNumber;
  if (wholeNumber(written)) return FigureReading::Whole;
  return item.kind == Kind::Number ? FigureReading::Partial : FigureReading::NoNumber;
}

}  // namespace trading_day

std::optional<double> figureValueOf(std::string_view text) {
  runtime::NumberItemRoom room;
  runtime::NumberItem item;
  if (readFigure(text, room, item) != FigureReading::Whole) return std::nullopt;
  return figureValue(item);
}

std::string_view figureText(const runtime::NumberItem& figure, FigureTextRoom& room) {
  std::size_t size = 0;
  if (figure.negative) room[size++] = '-';
  const std::string_view digits = figure.digits();
  const std::size_t kept = std::min(digits.size(), room.size() - size);
  std::copy_n(digits.data(), kept, room.data() + size);
  return {room.data(), size + kept};
}

double figureValue(const runtime::NumberItem& figure) {
  if (figure.kind != runtime::NumberItem::Kind::Number) return 0;
  // Most figures are a few digits and a point: an integer of at most 15
  // digits over an exact power of ten, which one division rounds to the
  // nearest double as any correct reading does.
  std::uint64_t integer = 0;
  std::size_t digits = 0;
  std::size_t fraction = 0;
  bool point = false;
  bool plain = true;
  for (const char c : figure.digits()) {
    if (isDigit(c)) {
      integer = integer * 10 + static_cast<std::uint64_t>(c - '0');
      ++digits;
      fraction += point ? 1 : 0;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      plain = false;
      break;
    }
  }
  if (plain && digits <= kExactDigits) {
    const double value = static_cast<double>(integer) / kExactPowers[fraction];
    return figure.negative ? -value : value;
  }
  // Others (an exponent, 16 digits or more) as the C++ library reads the
  // same text.
  std::array<char, std::tuple_size_v<runtime::NumberItemRoom> + 1> text;
  std::size_t size = 0;
  if (figure.negative) text[size++] = '-';
  for (const char c : figure.digits()) text[size++] = c;
  double value = 0;
  std::from_chars(text.data(), text.data() + size, value);
  return value;
}

}  // namespace converter
