// The conversion core: lines in, rows out, by the loading rules
// (load_rules.h) and the parser (line_parser.h), watched through
// ConversionProgress. Two ways through it:
//
// - the dialogue's: the lines are loaded into the text storage first (at
//   most 250), then convertStoredLines makes them the quote table, its
//   screens showing each line and the free storage as it goes;
// - a script's: readQuoteRows reads line after line and gives each line's
//   row as soon as it is known to count, so a file of any length goes
//   through in the memory of a line or two. A line may be a view of the
//   source's own bytes, and each row is given as views of cells made in
//   buffers used again for every line (QuoteLine, which reads each line
//   by the rule of trading days too), so a long file goes through with no
//   allocation per line.
//
// What a caller may choose, the line capacity and the text marker, comes in
// as ConversionRules.
//
//   readQuoteRows(lines, {.lineCapacity = kWholeFile},
//                 [&](const QuoteLine& line) { ... }, &progress);
//
// An escape-led end drops the line before it too, so readQuoteRows holds
// the row of the line read last back until the next one shows that it
// counts.
#pragma once

#include <array>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "converter/capture/line_parser.h"
#include "converter/capture/load_rules.h"
#include "converter/capture/quote_line.h"
#include "converter/capture/quote_table.h"
#include "runtime/text_storage.h"

namespace converter {

// The dialogue's line capacity, and none.
inline constexpr int kDialogueLineCapacity = 250;
inline constexpr int kWholeFile = std::numeric_limits<int>::max();

struct ConversionRules {
  int lineCapacity = kDialogueLineCapacity;  // lines read at most
  std::string_view textMarker = "\"";        // put before each date cell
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

// The dialogue's way, on lines loaded before (loadQuoteLines): lines 1 to
// lineCount, texts of the storage, become the table's rows in place. The
// table gets lineCount empty rows first; each line is expanded and cut in
// place (expandTabs, cutLine), each data line then released before its
// cells are stored; header lines 1, 3 and 4 are carried over last.
void convertStoredLines(std::vector<runtime::StoredText>& lines, int lineCount,
                        runtime::TextStorage& storage, std::string_view textMarker,
                        QuoteTable& table, ConversionProgress& progress);

// A script's way: reads the lines of the source by the loading rules and
// gives each counted line's row, in order, numbered from 1. A source that
// holds no line at all gives none (lineCount 0); nothing past the capacity
// is read. The source has readLine() (the next line, without its line end:
// a text, or a view good until the next readLine, which atEnd leaves as it
// is) and atEnd() (whether nothing is left to read); takeRow(line) gets
// each line (QuoteLine: its number, cells and reading), good until it
// returns.
template <typename Source, typename TakeRow>
ConversionEnd readQuoteRows(Source& source, const ConversionRules& rules, TakeRow&& takeRow,
                            ConversionProgress* progress = nullptr) {
  ConversionEnd end;
  if (source.atEnd()) return end;
  LineLoad load;
  // The line just read and the one before it, held back: an escape-led
  // end would drop it.
  std::array<QuoteLine, 2> rows;
  for (int number = 1;; ++number) {
    const auto& line = source.readLine();
    if (progress) progress->lineRead(number);
    const LineLoad::Verdict verdict = load.take(line, source.atEnd());
    if (verdict == LineLoad::Verdict::DropLastTwo) {
      end.lineCount = number - 2;
      return end;
    }
    const auto index = static_cast<std::size_t>(number % 2);
    QuoteLine& read = rows[index];
    read.fill(line, number, rules.textMarker);
    if (number > 1) takeRow(std::as_const(rows[1 - index]));
    if (verdict == LineLoad::Verdict::Last || number == rules.lineCapacity) {
      takeRow(std::as_const(read));
      end.lineCount = number;
      end.linesNotRead = verdict != LineLoad::Verdict::Last;
      return end;
    }
  }
}

}  // namespace converter
