#include "converter/capture/quote_dates.h"

#include <chrono>
#include <cstddef>

namespace converter {
namespace {

// The two digits at position `at`, or none.
std::optional<int> twoDigits(std::string_view text, std::size_t at) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!digit(text[at]) || !digit(text[at + 1])) return std::nullopt;
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// The last `count` decimal digits of a value from 0 up, at `out`.
void putDigits(char* out, std::size_t count, int value) {
  for (std::size_t i = count; i > 0; value /= 10) {
    out[--i] = static_cast<char>('0' + value % 10);
  }
}

// strptime's %y: the century of a two-digit year.
constexpr int kFirstYearOf1900s = 69;

std::chrono::year_month_day calendarDay(const CalendarDate& date) {
  return std::chrono::year{date.year} / std::chrono::month{static_cast<unsigned>(date.month)} /
         std::chrono::day{static_cast<unsigned>(date.day)};
}

}  // namespace

std::optional<CalendarDate> quoteDate(std::string_view text) {
  if (text.size() != 8 || text[2] != '/' || text[5] != '/') return std::nullopt;
  const std::optional<int> month = twoDigits(text, 0);
  const std::optional<int> day = twoDigits(text, 3);
  const std::optional<int> year = twoDigits(text, 6);
  if (!month || !day || !year) return std::nullopt;
  const CalendarDate date{*year + (*year >= kFirstYearOf1900s ? 1900 : 2000), *month, *day};
  // ok() checks the month and the day within that month of that year, so
  // that 29 February stands only in a leap year.
  if (!calendarDay(date).ok()) return std::nullopt;
  return date;
}

void putIsoDate(const CalendarDate& date, char* out) {
  putDigits(out, 4, date.year);
  out[4] = '-';
  putDigits(out + 5, 2, date.month);
  out[7] = '-';
  putDigits(out + 8, 2, date.day);
}

std::string isoDate(const CalendarDate& date) {
  std::string text(kIsoDateSize, '\0');
  putIsoDate(date, text.data());
  return text;
}

std::string isoDateText(std::string_view text) {
  const std::optional<CalendarDate> date = quoteDate(text);
  return date ? isoDate(*date) : std::string(text);
}

int serialDay(const CalendarDate& date) {
  using std::chrono::sys_days;
  constexpr sys_days kOrigin{std::chrono::year{1899} / std::chrono::December / 30};
  return static_cast<int>((sys_days{calendarDay(date)} - kOrigin).count());
}

}  // namespace converter
