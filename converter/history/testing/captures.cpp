/*
 * Builds captures in memory from short texts, and reads a database back as texts to compare. Both
 * builders put each figure into a TradingDay twice, as its text and as the number read from it.
 * The two readers get SQLite through library(), which turns a failed load into an exception, and
 * each opens a connection of its own for the one call.
 */
#include "converter/history/testing/captures.h"

#include <cstdlib>
#include <stdexcept>

#include "converter/capture/trading_day.h"
#include "converter/history/sha256.h"
#include "converter/history/sqlite_connection.h"
#include "converter/history/sqlite_library.h"

namespace converter::testing {

// Cuts by position, 4, 2 and 2 characters from offsets 0, 5 and 8, and never looks at the
// separators; a text shorter than 8 characters makes substr throw.
CalendarDate isoDay(const char* text) {
  const std::string date(text);
  return {std::atoi(date.substr(0, 4).c_str()), std::atoi(date.substr(5, 2).c_str()),
          std::atoi(date.substr(8, 2).c_str())};
}

CaptureFacts named(std::string source, std::string symbol) {
  CaptureFacts facts;
  facts.source = std::move(source);
  facts.symbol = std::move(symbol);
  return facts;
}

CaptureDays captureOf(CaptureFacts facts, const std::vector<DayText>& days) {
  // Neither the symbol nor a day's line enters the digest, so captures that differ only there need
  // a sha256 of their own.
  if (facts.sha256.empty()) {
    std::string all = facts.source + "\n";
    for (const DayText& day : days) {
      all += std::string(day.date) + " " + day.high + " " + day.low + " " + day.close + " " +
             day.volume + "\n";
    }
    facts.sha256 = Sha256::of(all);
  }
  CaptureDays capture(std::move(facts));
  int line = 4;
  for (const DayText& day : days) {
    ++line;
    TradingDay trading{.date = isoDay(day.date),
                       .values = {},
                       .texts = {day.high, day.low, day.close, day.volume},
                       .line = day.line != 0 ? day.line : line};
    for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
      const std::optional<double> value = figureValueOf(trading.texts[figure]);
      if (!value) throw std::invalid_argument(std::string("no number: ") + day.date);
      trading.values[figure] = *value;
    }
    capture.add(trading);
  }
  return capture;
}

std::vector<CaptureDays> manyCaptures(int count, int days) {
  std::vector<CaptureDays> captures;
  for (int c = 0; c < count; ++c) {
    CaptureFacts facts = named("M" + std::to_string(c) + ".TXT", "S" + std::to_string(c % 50));
    // 60 zeros and four digits make the 64 characters of a SHA-256 in hex, for c up to 8999.
    facts.sha256 = std::string(60, '0') + std::to_string(1000 + c);
    CaptureDays capture(facts);
    for (int d = 0; d < days; ++d) {
      const std::string price = std::to_string(10 + (c * 7 + d) % 90) + ".125";
      const std::string volume = std::to_string(1000 + c + d);
      const double value = std::stod(price);
      // Captures of one symbol are 50 apart, so the year moves on and their days never collide: c
      // = 3 and c = 53 are both S3, in 1970 and 1971. Dates repeat within a capture from d = 336.
      capture.add({.date = {1970 + c / 50, 1 + d / 28 % 12, 1 + d % 28},
                   .values = {value, value, value, std::stod(volume)},
                   .texts = {price, price, price, volume},
                   .line = 5 + d});
    }
    captures.push_back(std::move(capture));
  }
  return captures;
}

namespace {

const SqliteLibrary& library() {
  std::string why;
  const SqliteLibrary* sql = sqliteLibrary(&why);
  if (sql == nullptr) throw std::runtime_error(why);
  return *sql;
}

}  // namespace

// Opened for writing, as readers open a database, so that the journal a
// killed load left is rolled back.
std::vector<std::string> rowsOf(const std::string& database) {
  SqliteConnection db(library(), database, database, SQLITE_OPEN_READWRITE);
  // In SQLite || with a NULL gives NULL, so one missing column blanks the whole row's text.
  SqliteStatement rows(db,
                       "SELECT symbol || ' ' || date || ' ' || high || ' ' || low || ' ' || close "
                       "|| ' ' || volume || ':' || typeof(volume) || ' ' || source FROM quotes "
                       "ORDER BY symbol, date");
  std::vector<std::string> texts;
  while (rows.step()) texts.emplace_back(rows.text(0));
  return texts;
}

std::string answerOf(const std::string& database, const std::string& query) {
  SqliteConnection db(library(), database, database, SQLITE_OPEN_READWRITE);
  SqliteStatement rows(db, query);
  std::string answer;
  for (bool first = true; rows.step(); first = false) {
    // The flag, not an empty answer, decides on the comma, so an empty first row still counts: ""
    // and "a" give ",a".
    if (!first) answer += ",";
    answer += rows.text(0);
  }
  return answer;
}

}  // namespace converter::testing
