#include "converter/capture/quote_dates.h"

#include <array>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace converter {
namespace {

// The month, day and year digits of a text of the form NN/NN/NN, or none.
// A date is looked at in every row of a table: on a little-endian host its
// eight characters are checked in one word, each byte against its place
// (a digit, or the slash), with no carry between bytes.
std::optional<std::array<int, 3>> dateFields(std::string_view text) {
  if (text.size() != 8) return std::nullopt;
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t word;
    std::memcpy(&word, text.data(), sizeof word);
    // The form, the first character in the lowest byte: a digit's byte
    // less '0' (by exclusive or) is 0 to 9, a slash's less '/' is 0.
    constexpr std::uint64_t kForm = 0x3030'2F30'302F'3030;
    constexpr std::uint64_t kOverLimit = 0x7676'7F76'767F'7676;  // 128 - 10, 128 - 1
    constexpr std::uint64_t kLow = 0x7F7F'7F7F'7F7F'7F7F;
    constexpr std::uint64_t kHigh = 0x8080'8080'8080'8080;
    const std::uint64_t value = word ^ kForm;
    if ((((value & kLow) + kOverLimit) | value) & kHigh) return std::nullopt;
    const auto at = [&](int byte) { return static_cast<int>(value >> (8 * byte) & 0xFF); };
    return std::array<int, 3>{at(0) * 10 + at(1), at(3) * 10 + at(4), at(6) * 10 + at(7)};
  } else {
    if (text[2] != '/' || text[5] != '/') return std::nullopt;
    std::array<int, 3> fields{};
    for (std::size_t f = 0; f < fields.size(); ++f) {
      const auto tens = static_cast<unsigned>(static_cast<unsigned char>(text[3 * f])) - '0';
      const auto ones = static_cast<unsigned>(static_cast<unsigned char>(text[3 * f + 1])) - '0';
      if (tens > 9 || ones > 9) return std::nullopt;
      fields[f] = static_cast<int>(tens * 10 + ones);
    }
    return fields;
  }
}

// strptime's %y: the century of a two-digit year.
constexpr int kFirstYearOf1900s = 69;

// The days of each month in a common year.
constexpr std::array<int, 13> kMonthDays = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

std::chrono::year_month_day calendarDay(const CalendarDate& date) {
  return std::chrono::year{date.year} / std::chrono::month{static_cast<unsigned>(date.month)} /
         std::chrono::day{static_cast<unsigned>(date.day)};
}

}  // namespace

std::optional<CalendarDate> quoteDate(std::string_view text) {
  const std::optional<std::array<int, 3>> fields = dateFields(text);
  if (!fields) return std::nullopt;
  const auto [month, day, year] = *fields;
  if (month < 1 || month > 12 || day < 1) return std::nullopt;
  const int fullYear = year + (year >= kFirstYearOf1900s ? 1900 : 2000);
  // 29 February stands only in a leap year (2000 is one, by the 400-year
  // rule).
  const bool leap = fullYear % 4 == 0 && (fullYear % 100 != 0 || fullYear % 400 == 0);
  if (day > kMonthDays[static_cast<std::size_t>(month)] + (month == 2 && leap ? 1 : 0)) {
    return std::nullopt;
  }
  return CalendarDate{fullYear, month, day};
}

bool putIsoDate(std::string_view text, char* out) {
  const std::optional<CalendarDate> date = quoteDate(text);
  if (!date) return false;
  // The digits are the text's own: the century, then YY, MM and DD.
  const bool nineteen = date->year < 2000;
  if constexpr (std::endian::native == std::endian::little) {
    // "MM/DD/YY" as a word, the first character lowest, becomes
    // "CCYY-MM-" and "DD": two stores.
    std::uint64_t word;
    std::memcpy(&word, text.data(), sizeof word);
    const std::uint64_t century = nineteen ? 0x3931 : 0x3032;  // "19", "20"
    const std::uint64_t first = century | (word >> 48) << 16 | std::uint64_t{'-'} << 32 |
                                (word & 0xFFFF) << 40 | std::uint64_t{'-'} << 56;
    const auto last = static_cast<std::uint16_t>(word >> 24);
    std::memcpy(out, &first, sizeof first);
    std::memcpy(out + sizeof first, &last, sizeof last);
  } else {
    const char iso[kIsoDateSize] = {nineteen ? '1' : '2',
                                    nineteen ? '9' : '0',
                                    text[6],
                                    text[7],
                                    '-',
                                    text[0],
                                    text[1],
                                    '-',
                                    text[3],
                                    text[4]};
    std::memcpy(out, iso, kIsoDateSize);
  }
  return true;
}

void putIsoDay(const CalendarDate& date, char* out) {
  const auto two = [](int value, char* at) {
    at[0] = static_cast<char>('0' + value / 10 % 10);
    at[1] = static_cast<char>('0' + value % 10);
  };
  two(date.year / 100, out);
  two(date.year, out + 2);
  out[4] = '-';
  two(date.month, out + 5);
  out[7] = '-';
  two(date.day, out + 8);
}

std::string isoDate(const CalendarDate& date) {
  std::string text(kIsoDateSize, '-');
  putIsoDay(date, text.data());
  return text;
}

std::string isoDateText(std::string_view text) {
  std::string iso(kIsoDateSize, '\0');
  if (!putIsoDate(text, iso.data())) return std::string(text);
  return iso;
}

int serialDay(const CalendarDate& date) {
  using std::chrono::sys_days;
  constexpr sys_days kOrigin{std::chrono::year{1899} / std::chrono::December / 30};
  return static_cast<int>((sys_days{calendarDay(date)} - kOrigin).count());
}

}  // namespace converter
