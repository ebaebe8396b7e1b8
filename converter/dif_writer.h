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

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "converter/quote_table.h"
#include "runtime/short_copy.h"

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
// The cells the line conversion makes are told at sight (cellAtSight); any
// other is read as a number and printed (difValueByReading): the same lines.
DifValue difValue(std::string_view cell);

// The way for every cell: the cell read as a number, and its number item
// printed, as the run-time reads and prints numbers.
DifValue difValueByReading(std::string_view cell);

// A cell of the shapes the line conversion makes, told from its characters
// without reading it as a number: a decimal written plainly
// (runtime/numbers/written_decimal.h), whose item is its own digits; or a
// text to any reader (empty, the text marker first, a letter first that
// cannot begin a number, or a zero other than the text "0": blanks only,
// "0.000").
//   "    23.125" -> Number " " "23.125";   "  -0.50" -> Number "-" ".5"
//   "    23.000" -> Number " " "23";       "    0" -> Text;  "0" -> Number " " "0"
//   "\"01/03/84" -> Text;  "1E20" -> Unknown;  "12345678901234567" -> Unknown
struct CellAtSight {
  enum class Kind { Unknown, Number, Text };
  Kind kind = Kind::Unknown;
  bool negative = false;
  std::string_view digits;  // Number: the digits of its item, a point among them
};
CellAtSight cellAtSight(std::string_view cell);

// Cells packed one after another, each its length and then its bytes: the
// length in two bytes, the low byte first, or for a cell of 65,535 bytes or
// more the two bytes 0xFF 0xFF and then the length in four. So the cells of
// a field are kept aside (dif_columns.h) and handed to the writer, which
// reads through them with no call per cell.
//   packedCell(at, "ab") stores "\x02\x00ab" at `at`
inline constexpr std::size_t kPackedLength = 2;
inline constexpr std::size_t kLongPackedLength = kPackedLength + 4;
inline constexpr std::size_t kLongCell = 0xFFFF;
constexpr std::size_t packedSize(std::string_view cell) {
  return cell.size() + (cell.size() < kLongCell ? kPackedLength : kLongPackedLength);
}
// Stores the length of a cell of `length` bytes at `at`, which has room for
// kLongPackedLength, and returns how many bytes it took.
[[gnu::always_inline]] inline std::size_t packLength(char* at, std::size_t length) {
  const std::size_t shortLength = length < kLongCell ? length : kLongCell;
  at[0] = static_cast<char>(shortLength & 0xFF);
  at[1] = static_cast<char>(shortLength >> 8);
  if (length < kLongCell) return kPackedLength;
  for (std::size_t i = 0; i < 4; ++i) {
    at[kPackedLength + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  }
  return kLongPackedLength;
}
// Stores the cell at `at`, which has room for packedSize(cell) bytes, and
// returns where the next one goes.
[[gnu::always_inline]] inline char* packedCell(char* at, std::string_view cell) {
  at += packLength(at, cell.size());
  runtime::copyShort(at, cell);
  return at + cell.size();
}
// The cell at `at` (of cells packed so), `at` moved on to the next.
[[gnu::always_inline]] inline std::string_view unpackedCell(const char*& at) {
  std::size_t length = static_cast<unsigned char>(at[0]) |
                       (static_cast<std::size_t>(static_cast<unsigned char>(at[1])) << 8);
  at += kPackedLength;
  if (length == kLongCell) [[unlikely]] {
    length = 0;
    for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<unsigned char>(at[i]);
    at += kLongPackedLength - kPackedLength;
  }
  const std::string_view cell(at, length);
  at += length;
  return cell;
}

// The cells a DIF file is written from, field by field: a quote table, or
// the rows of a long file kept aside (dif_columns.h).
class DifCells {
 public:
  virtual ~DifCells() = default;
  virtual long rowCount() const = 0;
  // Calls each with the cells of the field (0-based), row after row, packed
  // in one run of them or more.
  virtual void forEachRun(int field,
                          const std::function<void(std::string_view packed)>& each) const = 0;
};

// Calls writeLine with each line of the DIF file of the cells, in order,
// without line ends.
void forEachDifLine(const DifCells& cells, const std::function<void(std::string_view)>& writeLine);
void forEachDifLine(const QuoteTable& table,
                    const std::function<void(std::string_view)>& writeLine);

// The bytes of the DIF file of the cells, each line ended by CR LF, handed
// to write in blocks of up to kDifBlockSize bytes (a longer line alone):
// the bytes of forEachDifLine's lines, each written with its line end.
inline constexpr std::size_t kDifBlockSize = 16 * 1024;
void writeDifBytes(const DifCells& cells, const std::function<void(std::string_view bytes)>& write);
void writeDifBytes(const QuoteTable& table,
                   const std::function<void(std::string_view bytes)>& write);

// All the lines at once.
std::vector<std::string> difLines(const QuoteTable& table);

}  // namespace converter
