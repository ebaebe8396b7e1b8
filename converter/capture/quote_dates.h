// The dates of a capture as calendar dates: the rule that reads a date
// cell's MM/DD/YY text, and the two forms a spreadsheet-ready output gives
// a date it reads, the ISO text and the spreadsheet's serial day number.
//
// A date is exactly eight characters, two digits each for the month, the
// day and the year with a slash between them, naming a day that exists.
// Two-digit years are read as POSIX strptime reads %y: 69 to 99 are 1969 to
// 1999, 00 to 68 are 2000 to 2068. Every other text is no date, and the
// outputs keep it as its text:
//
//   quoteDate("01/03/84") -> 1984-01-03      quoteDate("02/29/00") -> 2000-02-29
//   quoteDate("02/29/83") -> none (1983 is a common year)
//   quoteDate("13/01/84") -> none            quoteDate("1/3/84")   -> none
//   quoteDate("        ") -> none            quoteDate("01/03/84  ") -> none (the
//                                             caller takes the trailing blanks off)
//
// Months and days count from 1, as on a calendar.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace converter {

struct CalendarDate {
  int year = 0;   // four digits: 1969 to 2068 for the dates of a capture
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to the length of the month
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

// The day a date text names, or none when the text is no valid MM/DD/YY.
std::optional<CalendarDate> quoteDate(std::string_view text);

// The day a valid date text names as YYYY-MM-DD, the form ISO 8601 and
// every spreadsheet read the same way in any locale: its kIsoDateSize
// characters put at `out`, and true; false for a text that is no valid
// date (nothing put).
//   ("01/03/84", out) -> true, "1984-01-03";  ("13/01/84", out) -> false
inline constexpr std::size_t kIsoDateSize = 10;
bool putIsoDate(std::string_view text, char* out);

// A day as YYYY-MM-DD (a year of four digits): its kIsoDateSize
// characters put at `out`, or as a text.
//   putIsoDay({1984, 1, 3}, out) -> "1984-01-03";  isoDate({1984, 1, 3}) -> "1984-01-03"
void putIsoDay(const CalendarDate& date, char* out);
std::string isoDate(const CalendarDate& date);

// The date as a CSV file writes it by default: the ISO text of a valid
// date, the text itself otherwise.
//   isoDateText("01/03/84") -> "1984-01-03";  isoDateText("13/01/84") -> "13/01/84"
std::string isoDateText(std::string_view text);

// The spreadsheet serial day number (the 1900 date system of Excel,
// LibreOffice and the XLSX format): days since 30 December 1899. That origin
// absorbs the 1900 system's phantom 29 February 1900, so the numbers hold
// for every day from 1 March 1900 on, which covers all the years above.
//   serialDay({1984, 1, 3}) -> 30684;  serialDay({1970, 1, 1}) -> 25569
int serialDay(const CalendarDate& date);

}  // namespace converter
