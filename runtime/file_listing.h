// The layout of a drive's listing on the 80-column screen: 12-character
// entries, one space between them while the next still fits on the row,
// otherwise a line end; from column 1 that gives six entries to a row, in
// columns 1, 14, 27, 40, 53 and 66. After the last entry a line end, unless
// the cursor already stands in column 1.
//
// The layout is a list of prints, each a text and whether a line end follows
// it; System::listFiles (system.h) makes them one by one on the console.
//
//   listingPrints({"A       .TXT", "B       .TXT"}, 1)
//     -> {"A       .TXT", No}, {" ", No}, {"B       .TXT", No}, {"", Yes}
//   listingPrints({"A       .TXT"}, 75)   // no room left on the row
//     -> {"A       .TXT", No}, {"", Yes}  // the console's line fit moves it
#pragma once

#include <string>
#include <vector>

#include "runtime/text/line_end.h"
#include "runtime/screen/screen_model.h"

namespace runtime {

inline constexpr int kListingEntryWidth = 12;

// Whether, with the cursor at `column` just after an entry, a space and the
// next entry still fit on the row: the entry would take columns column + 1
// to column + 12.
constexpr bool nextEntryFits(int column) {
  return column + kListingEntryWidth <= kColumns;
}

// One print of the listing.
struct ListingPrint {
  std::string text;
  LineEnd end = LineEnd::No;
  bool operator==(const ListingPrint&) const = default;
};

// The prints of the listing begun with the cursor at startColumn (1-80): each
// entry, then " " while the next entry still fits, else a line end; after
// the last entry a line end unless the cursor is in column 1. An entry that
// does not fit in what is left of the row is moved to the next one by the
// console's printing itself (the line fit), and the columns counted here
// follow it.
std::vector<ListingPrint> listingPrints(const std::vector<std::string>& entries,
                                        int startColumn = 1);

}  // namespace runtime
