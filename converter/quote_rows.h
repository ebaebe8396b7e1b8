// The conversion of a quote file read line by line: each line the loading
// rules keep becomes its row as soon as it is known to count, so a file of
// any length goes through in the memory of a line or two. The rules are the
// dialogue's (load_rules.h, line_parser.h); what a caller may choose, the
// line capacity and the text marker, comes in as ConversionRules.
//
//   readQuoteRows({readLine, atEnd}, {.lineCapacity = kWholeFile},
//                 [&](int number, const Row& row) { ... }, progress);
//
// An escape-led end drops the line before it too, so the line read last is
// held back until the next one shows that it counts.
#pragma once

#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "converter/line_parser.h"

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
// report) is told of each line as it is read.
class ConversionProgress {
 public:
  virtual ~ConversionProgress() = default;
  // Line `number` (1-based) has been read.
  virtual void lineRead(int number) = 0;
};

struct ConversionEnd {
  int lineCount = 0;          // rows given, line 1 to lineCount
  bool linesNotRead = false;  // the capacity was reached with the file going on
};

// Reads the lines by the loading rules and gives each counted line's row, in
// order, numbered from 1. A source that holds no line at all gives none
// (lineCount 0); nothing past the capacity is read.
ConversionEnd readQuoteRows(const LineSource& source, const ConversionRules& rules,
                            const std::function<void(int number, const Row& row)>& takeRow,
                            ConversionProgress* progress = nullptr);

}  // namespace converter
