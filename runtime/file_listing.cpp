#include "runtime/file_listing.h"

namespace runtime {

std::vector<ListingPrint> listingPrints(const std::vector<std::string>& entries, int startColumn) {
  std::vector<ListingPrint> prints;
  int column = startColumn;
  auto lineEnd = [&] {
    prints.push_back({"", LineEnd::Yes});
    column = 1;
  };
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
    auto length = static_cast<int>(entry.size());
    // The line fit: a text that does not fit in the rest of the row starts
    // the next one.
    if (column != 1 && column + length - 1 > kColumns) column = 1;
    prints.push_back({entry, LineEnd::No});
    column += length;
    // A glyph written in column 80 moves the cursor on to the next row.
    while (column > kColumns) column -= kColumns;
    if (i + 1 < entries.size()) {
      if (nextEntryFits(column)) {
        prints.push_back({" ", LineEnd::No});
        ++column;
      } else {
        lineEnd();
      }
    } else if (column != 1) {
      lineEnd();
    }
  }
  return prints;
}

}  // namespace runtime
