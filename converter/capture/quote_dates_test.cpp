#include "converter/capture/quote_dates.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace converter {
namespace {

TEST(QuoteDates, TextsToIsoTextAndSerialDay) {
  struct Case {
    const char* text;
    std::string iso;  // what --dates=iso writes: the ISO date, or the text as it is
    int serial;       // the spreadsheet's day number, 0 for no date
  };
  const Case cases[] = {
      // Valid dates.
      {"01/03/84", "1984-01-03", 30684},
      {"12/31/99", "1999-12-31", 36525},
      {"01/01/00", "2000-01-01", 36526},
      // strptime's %y: 69 is the first year of the 1900s, 68 the last of the 2000s.
      {"01/01/69", "1969-01-01", 25204},
      {"01/01/70", "1970-01-01", 25569},
      {"12/31/68", "2068-12-31", 61728},
      // 29 February in leap years (2000 is one, by the 400-year rule) and not in
      // common years.
      {"02/29/84", "1984-02-29", 30741},
      {"02/29/00", "2000-02-29", 36585},
      {"02/29/83", "02/29/83", 0},
      {"02/29/99", "02/29/99", 0},
      {"02/30/84", "02/30/84", 0},
      // Days past the month's end, months and days of zero, month 13.
      {"04/31/84", "04/31/84", 0},
      {"13/01/84", "13/01/84", 0},
      {"00/10/84", "00/10/84", 0},
      {"10/00/84", "10/00/84", 0},
      // Not the MM/DD/YY form: one-digit fields, other separators, blanks
      // around it, four-digit years, a blank cell, text.
      {"1/3/84", "1/3/84", 0},
      {"01-03-84", "01-03-84", 0},
      {"01/03/84 ", "01/03/84 ", 0},
      {" 1/03/84", " 1/03/84", 0},
      {"01/03/1984", "01/03/1984", 0},
      {"        ", "        ", 0},
      {"", "", 0},
      {"DATE", "DATE", 0},
      {"+1/03/84", "+1/03/84", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(isoDateText(c.text), c.iso);
    const std::optional<CalendarDate> date = quoteDate(c.text);
    ASSERT_EQ(date.has_value(), c.serial != 0);
    if (date) {
      EXPECT_EQ(isoDate(*date), c.iso);
      EXPECT_EQ(serialDay(*date), c.serial);
    }
  }
}

TEST(QuoteDates, SerialDaysFollowTheCalendarDayByDay) {
  // Every day of 1969 to 2068 is one more than the day before, across the
  // ends of months and of leap and common years.
  int days = 0;
  for (int year = 1969; year <= 2068; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        char text[9];
        std::snprintf(text, sizeof text, "%02d/%02d/%02d", month, day, year % 100);
        const std::optional<CalendarDate> date = quoteDate(text);
        if (!date) continue;
        const CalendarDate expected{year, month, day};
        ASSERT_EQ(*date, expected) << text;
        char iso[kIsoDateSize + 1] = {};
        ASSERT_TRUE(putIsoDate(text, iso));
        char written[kIsoDateSize + 1];
        std::snprintf(written, sizeof written, "%04d-%02d-%02d", year, month, day);
        ASSERT_STREQ(iso, written);
        if (days != 0) {
          ASSERT_EQ(serialDay(*date), days + 1) << text;
        }
        days = serialDay(*date);
      }
    }
  }
  // 100 years, 25 of them leap years (2000 among them).
  EXPECT_EQ(days - 25204 + 1, 100 * 365 + 25);
}

}  // namespace
}  // namespace converter
