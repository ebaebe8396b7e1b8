// The listing's layout as prints (file_listing.h): six entries to a row.
#include "runtime/file_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/text/line_end.h"

namespace runtime {
namespace {

TEST(FileListing, SixEntriesToARow) {
  auto entries = [](int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      std::string stem = "FILE" + std::to_string(i);
      stem.resize(8, ' ');
      names.push_back(stem + ".TXT");
    }
    return names;
  };
  // The prints as one text, with "\r" for each line end.
  auto text = [](const std::vector<ListingPrint>& prints) {
    std::string out;
    for (const ListingPrint& print : prints)
      out += print.text + (print.end == LineEnd::Yes ? "\r" : "");
    return out;
  };
  const std::string row1 =
      "FILE0   .TXT FILE1   .TXT FILE2   .TXT FILE3   .TXT FILE4   .TXT FILE5   .TXT";
  struct Case {
    int count;
    int startColumn;
    std::string text;
  };
  const Case cases[] = {
      {1, 1, "FILE0   .TXT\r"},
      {2, 1, "FILE0   .TXT FILE1   .TXT\r"},
      {6, 1, row1 + "\r"},
      // seven files: one row of six, the seventh at column 1 of the next row
      {7, 1, row1 + "\rFILE6   .TXT\r"},
      {12, 1,
       row1 + "\r" +
           "FILE6   .TXT FILE7   .TXT FILE8   .TXT FILE9   .TXT FILE10  .TXT "
           "FILE11  .TXT\r"},
      // a listing begun further right: the rows are packed from where it
      // stands; an entry with no room left on the row is moved to the next
      // by the console's line fit, and the count goes on from there
      {2, 70, "FILE0   .TXT FILE1   .TXT\r"},
      {2, 60, "FILE0   .TXT\rFILE1   .TXT\r"},
      {3, 54, "FILE0   .TXT FILE1   .TXT\rFILE2   .TXT\r"},
      {0, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " entries from column " + std::to_string(c.startColumn));
    EXPECT_EQ(text(listingPrints(entries(c.count), c.startColumn)), c.text);
  }
  // Columns 1, 14, 27, 40, 53 and 66.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(row1.substr(static_cast<std::size_t>(13 * k), 4), "FILE");
  // Each entry, each space and each line end is a print of its own.
  EXPECT_EQ(listingPrints(entries(2), 1), (std::vector<ListingPrint>{{"FILE0   .TXT", LineEnd::No},
                                                                     {" ", LineEnd::No},
                                                                     {"FILE1   .TXT", LineEnd::No},
                                                                     {"", LineEnd::Yes}}));
}

}  // namespace
}  // namespace runtime
