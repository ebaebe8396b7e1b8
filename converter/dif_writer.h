// The DIF file of a quote table: the lines of the Data Interchange Format,
// written field by field (each field one tuple, each row one vector).
//
//   TABLE / 0,1 / "" / VECTORS / 0, <rows> / "" / TUPLES / 0, 5 / "" /
//   DATA / 0,0 / "" / then per field: -1,0 / BOT / two lines per row /
//   and at the end -1,0 / EOD
//
// A value takes two lines: "0," and the number item, then "V" for a number;
// "1,0", then the text between two text markers, for a text.
//
//   difValue("    23.125") -> {"0, 23.125 ", "V"}
//   difValue("\"01/03/84") -> {"1,0", "\"01/03/84\""}
//   difValue("    0")      -> {"1,0", "\"    0\""}      (zero, but not the text "0")
//   difValue("1E20")       -> {"0, 1E+20 ", "V"}        (E, which spreadsheets read)
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/quote_table.h"

namespace converter {

struct DifValue {
  std::string typeLine;   // "0,<number item>" or "1,0"
  std::string valueLine;  // "V" or the quoted text
  friend bool operator==(const DifValue&, const DifValue&) = default;
};

// The two lines of one cell. A cell is a number when its value (the text read
// as a number, 0 when it does not begin with one) is not zero, or when it is
// exactly "0"; otherwise it is a text, written without a leading text marker.
// A value too large for the number format is written as a text.
DifValue difValue(std::string_view cell);

// The cells a DIF file is written from, field by field: a quote table, or
// the rows of a long file kept aside (dif_columns.h).
class DifCells {
 public:
  virtual ~DifCells() = default;
  virtual long rowCount() const = 0;
  // Calls each with the cells of the field (0-based), row after row.
  virtual void forEachCell(int field,
                           const std::function<void(std::string_view cell)>& each) const = 0;
};

// Calls writeLine with each line of the DIF file of the cells, in order,
// without line ends.
void forEachDifLine(const DifCells& cells, const std::function<void(std::string_view)>& writeLine);
void forEachDifLine(const QuoteTable& table,
                    const std::function<void(std::string_view)>& writeLine);

// All the lines at once.
std::vector<std::string> difLines(const QuoteTable& table);

}  // namespace converter
