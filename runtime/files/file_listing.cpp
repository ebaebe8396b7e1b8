/*
 * Lays out the listing as one string, tracking the cursor column by arithmetic to choose each
 * separator.
 */
#include "runtime/files/file_listing.h"

namespace runtime {

std::string listingText(const std::vector<std::string>& entries, int startColumn) {
  std::string text;
  int column = startColumn;
  auto lineEnd = [&] {
    text += '\r';
    column = 1;
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
    auto length = static_cast<int>(entry.size());
    // Starting at column 70, a 12-character entry would end in column 81, so it moves down; in
    // column 1 a line end would only leave an empty row.
    if (column != 1 && column + length - 1 > kColumns) lineEnd();
    text += entry;
    column += length;
    // A glyph written in column 80 moves the cursor on to the next row.
    while (column > kColumns) column -= kColumns;
    if (i + 1 < entries.size()) {
      if (nextEntryFits(column)) {
        text += ' ';
        ++column;
      } else {
        lineEnd();
      }
    } else if (column != 1) {
      // Skipped when the last entry filled column 80, since the column has then wrapped to 1.
      lineEnd();
    }
  }
  return text;
}

}  // namespace runtime
