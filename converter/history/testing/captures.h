// Small captures for the tests of the history and the quote database,
// written as their days' texts, and the rows of a database as texts.
//
//   CaptureDays a = captureOf(named("A.TXT", "IBM"), {{"1984-01-03", "23.5", "22.75", "23",
//   "6214"}}); rowsOf("quotes.db") -> {"IBM 1984-01-03 23.5 22.75 23.0 6214 A.TXT"}
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "converter/history/capture_days.h"

namespace converter::testing {

// A day as a test writes it: an ISO date, the four figures' texts, and its
// line (0: the day's place in the list, from 5, after the four header
// lines).
struct DayText {
  const char* date;
  const char* high;
  const char* low;
  const char* close;
  const char* volume;
  int line = 0;
};

// The facts of a capture of this name and symbol, with no size or digest.
CaptureFacts named(std::string source, std::string symbol);

// The capture's facts: its digest, unless given, is that of its name and
// days (so that two captures of other days differ, and one given twice is
// the same).
CaptureDays captureOf(CaptureFacts facts, const std::vector<DayText>& days);

// Many captures of one year each, M0.TXT, M1.TXT, ..., of symbols S0 to S49
// in turn, `days` days each, with figures that differ from capture to
// capture, each of its own digest.
std::vector<CaptureDays> manyCaptures(int count, int days);

// The day of a text "1984-01-03".
CalendarDate isoDay(const char* text);

// The quotes table, a row a text: symbol, date, the figures as SQLite gives
// them in text, the volume's type, and the source.
//   "IBM 1984-01-03 23.5 22.75 23.0 6214:integer A.TXT"
std::vector<std::string> rowsOf(const std::string& database);

// The answer of a query's first column, every row joined by ",".
//   ("quotes.db", "PRAGMA integrity_check") -> "ok"
std::string answerOf(const std::string& database, const std::string& query);

}  // namespace converter::testing
