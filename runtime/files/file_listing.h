// The layout of a drive's listing on the 80-column screen: 12-character
// entries, one space between them while the next still fits on the row,
// otherwise a line end; from column 1 that gives six entries to a row, in
// columns 1, 14, 27, 40, 53 and 66. After the last entry a line end, unless
// the cursor already stands in column 1.
//
//   listingText({"A       .TXT", "B       .TXT"}, 1) -> "A       .TXT B       .TXT\r"
//
// Files::listFiles (files.h) prints by the same rule on the console, reading
// the cursor column there after each entry.
#pragma once

#include <string>
#include <vector>

#include "runtime/screen/screen_model.h"

namespace runtime {

inline constexpr int kListingEntryWidth = 12;

// Whether, with the cursor at `column` just after an entry, a space and the
// next entry still fit on the row: the entry would take columns column + 1
// to column + 12.
constexpr bool nextEntryFits(int column) {
  return column + kListingEntryWidth <= kColumns;
}

// The text the listing prints when it starts with the cursor at startColumn
// (1-80), with "\r", the screen's line end, for every line end. An entry that
// does not fit in what is left of the first row is put on the next one first,
// as every printed text is.
std::string listingText(const std::vector<std::string>& entries, int startColumn = 1);

}  // namespace runtime
