// The conversion core: lines in, rows out, by the loading rules
// (load_rules.h) and the parser (line_parser.h), watched through
// ConversionProgress. Two ways through it:
//
// - the dialogue's: the lines are loaded into the text storage first (at
//   most 250), then convertStoredLines makes them the quote table, its
//   screens showing each line and the free storage as it goes;
// - a script's: readQuoteRows reads line after line and gives each line's
//   row as soon as it is known to count, so a file of any length goes
//   through in the memory of a line or two.
//
// What a caller may choose, the line capacity and the text marker, comes in
// as ConversionRules.
//
//   readQuoteRows({readLine, atEnd}, {.lineCapacity = kWholeFile},
//                 [&](int number, const Row& row) { ... }, &progress);
//
// An escape-led end drops the line before it too, so readQuoteRows holds
// the line read last back until the next one shows that it counts.
#pragma once

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "converter/line_parser.h"
#include "converter/quote_table.h"
#include "runtime/text_storage.h"

namespace converter {

// The dialogue's line capacity, and none.
inline constexpr int kDialogueLineCapacity = 250;
inline constexpr int kWholeFile = std::numeric_limits<int>::max();

struct ConversionRules {
  int lineCapacity = kDialogueLineCapacity;  // lines read at most
  std::string_view textMarker = "\"";        // put before each date cell
};

// The lines of a quote file: the next line (without its line end), and
// whether nothing is left to read.
struct LineSource {
  std::function<std::string()> readLine;
  std::function<bool()> atEnd;
};

// Whoever watches a conversion go (the dialogue's screens, a script's
// host) is told of each step; each does nothing unless overridden.
class ConversionProgress {
 public:
  virtual ~ConversionProgress() = default;
  // Line `number` (1-based) has been read (readQuoteRows).
  virtual void lineRead(int /*number*/) {}
  // Line `number` is about to become its row (convertStoredLines).
  virtual void converting(int /*number*/) {}
  // The cells of data line `number` are in the table (convertStoredLines).
  virtual void rowStored(int /*number*/) {}
};

struct ConversionEnd {
  int lineCount = 0;          // rows given, line 1 to lineCount
  bool linesNotRead = false;  // the capacity was reached with the file going on
};

// Reads the lines by the loading rules and gives each counted line's row, in
// order, numbered from 1. A source that holds no line at all gives none
// (lineCount 0); nothing past the capacity is read.
// The dialogue's way, on lines loaded before (loadQuoteLines): lines 1 to
// lineCount, texts of the storage, become the table's rows in place. The
// table gets lineCount empty rows first; each data line is released before
// its cells are stored; header lines 1, 3 and 4 are carried over last.
void convertStoredLines(std::vector<runtime::StoredText>& lines, int lineCount,
                        runtime::TextStorage& storage, std::string_view textMarker,
                        QuoteTable& table, ConversionProgress& progress);

ConversionEnd readQuoteRows(const LineSource& source, const ConversionRules& rules,
                            const std::function<void(int number, const Row& row)>& takeRow,
                            ConversionProgress* progress = nullptr);

}  // namespace converter
