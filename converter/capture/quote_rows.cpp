#include "converter/capture/quote_rows.h"

#include <utility>

namespace converter {

void convertStoredLines(std::vector<runtime::StoredText>& lines, int lineCount,
                        runtime::TextStorage& storage, std::string_view textMarker,
                        QuoteTable& table, ConversionProgress& progress) {
  table.rows.reserve(static_cast<std::size_t>(lineCount));
  for (int i = 1; i <= lineCount; ++i) table.rows.push_back(storedRow(storage));
  for (int i = 1; i <= lineCount; ++i) {
    progress.converting(i);
    runtime::StoredText& line = lines[static_cast<std::size_t>(i - 1)];
    Row cells;
    line.edit([&](std::string& text) { cells = rowOfLine(text, i, textMarker); });
    // A header line stays in the lines until all are converted (below).
    if (i <= kHeaderLineCount) continue;

    // The line is released before its cells are stored.
    line.reset();
    StoredRow& row = table.rows[static_cast<std::size_t>(i - 1)];
    for (std::size_t field = 0; field < row.size(); ++field) row[field] = std::move(cells[field]);
    progress.rowStored(i);
  }
  for (int header = 1; header <= kHeaderLineCount && header <= lineCount; ++header) {
    if (header == kEmptyHeaderLine) continue;
    const std::size_t index = static_cast<std::size_t>(header - 1);
    table.rows[index][0] = lines[index].text();
  }
}

ConversionEnd readQuoteRows(const LineSource& source, const ConversionRules& rules,
                            const std::function<void(int number, const Row& row)>& takeRow,
                            ConversionProgress* progress) {
  return readQuoteRowsOf(
      source, rules, [&](int number, const LineCells& cells) { takeRow(number, cells.row()); },
      progress);
}

}  // namespace converter
