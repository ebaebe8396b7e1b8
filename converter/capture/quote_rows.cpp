#include "converter/capture/quote_rows.h"

namespace converter {

void convertStoredLines(std::vector<runtime::StoredText>& lines, int lineCount,
                        runtime::TextStorage& storage, std::string_view textMarker,
                        QuoteTable& table, ConversionProgress& progress) {
  table.rows.reserve(static_cast<std::size_t>(lineCount));
  for (int i = 1; i <= lineCount; ++i) table.rows.push_back(storedRow(storage));
  LineCells cells;
  for (int i = 1; i <= lineCount; ++i) {
    progress.converting(i);
    runtime::StoredText& line = lines[static_cast<std::size_t>(i - 1)];
    const bool headerLine = i <= kHeaderLineCount;
    // In place, so that the storage is charged for the line as it becomes.
    line.edit([&](std::string& text) {
      expandTabs(text);
      cutLine(text, headerLine);
    });
    // A header line stays in the lines until all are converted (below).
    if (headerLine) continue;

    // The line is released before its cells are stored.
    cells.fillData(line.text(), textMarker);
    line.reset();
    StoredRow& row = table.rows[static_cast<std::size_t>(i - 1)];
    for (std::size_t field = 0; field < row.size(); ++field) row[field] = cells.view()[field];
    progress.rowStored(i);
  }
  for (int header = 1; header <= kHeaderLineCount && header <= lineCount; ++header) {
    if (header == kEmptyHeaderLine) continue;
    const std::size_t index = static_cast<std::size_t>(header - 1);
    table.rows[index][0] = lines[index].text();
  }
}

}  // namespace converter
