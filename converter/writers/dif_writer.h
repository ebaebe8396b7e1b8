// The DIF file of a quote table: the lines of the Data Interchange Format,
// written field by field (each field one tuple, each row one vector).
//
//   TABLE / 0,1 / "" / VECTORS / 0, <rows> / "" / TUPLES / 0, 5 / "" /
//   DATA / 0,0 / "" / then per field: -1,0 / BOT / two lines per row /
//   and at the end -1,0 / EOD
//
// A value takes two lines: "0," and the number item, then "V" for a number;
// "1,0", then the text between two text markers, for a text, every marker
// inside it doubled (a reader takes a pair as one).
//
//   difValue("    23.125") -> {"0, 23.125 ", "V"}
//   difValue("\"01/03/84") -> {"1,0", "\"01/03/84\""}
//   difValue("    0")      -> {"1,0", "\"    0\""}      (zero, but not the text "0")
//   difValue("a\"b")       -> {"1,0", "\"a\"\"b\""}
//   difValue("1E20")       -> {"0, 1E+20 ", "V"}        (E, which spreadsheets read)
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "converter/capture/quote_table.h"
#include "runtime/numbers/number_item.h"

namespace converter {

struct DifValue {
  std::string typeLine;   // "0,<number item>" or "1,0"
  std::string valueLine;  // "V" or the quoted text
  friend bool operator==(const DifValue&, const DifValue&) = default;
};

// The two lines of one cell: a number (capture/cell_item.h) as its number
// item and "V"; a text without a leading text marker, between two markers,
// each marker inside it doubled.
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

// The lines of cells made ahead of their file, one cell's two lines after
// another, each with its line end (CR LF), in a room that grows by doubling
// and is never cleared first: how the fields of a long file are kept
// (dif_columns.h) until its row count is known, then written as they stand.
//   DifValueLines lines;
//   lines.add("    23.125");  lines.add("\"01/03/84");
//   lines.bytes() -> "0, 23.125 \r\nV\r\n1,0\r\n\"01/03/84\"\r\n"
class DifValueLines {
 public:
  DifValueLines() = default;
  explicit DifValueLines(std::size_t room) { reserve(room); }

  // The two lines of the cell as difValue gives them.
  void add(std::string_view cell);
  // add of each cell of a row, each to the lines of its field; with
  // `figures`, the items of cells 2 to 5 as cellItem read them already (a
  // data line's, QuoteLine::day), so that they are not read again.
  static void addRow(const RowView& row, std::array<DifValueLines, kFieldCount>& fields,
                     const std::array<runtime::NumberItem, kFieldCount - 1>* figures = nullptr);

  std::string_view bytes() const { return {bytes_.get(), size_}; }
  // No bytes; the room stays.
  void clear() { size_ = 0; }

  // What the writer puts in: a line in parts, and a cell's two lines as
  // "<lead><middle><tail>" with the line ends inside lead and tail.
  template <typename... Parts>
  void line(const Parts&... parts);
  template <std::size_t LeadSize, std::size_t TailSize>
  void cell(const char (&lead)[LeadSize], std::string_view middle, const char (&tail)[TailSize]);

 private:
  void reserve(std::size_t needed);
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
  std::size_t room_ = 0;
};

// The bytes of the DIF file of rowCount rows whose fields' lines are made
// (DifValueLines), in blocks as writeDifBytes hands them: eachField(field,
// run) hands the lines of each field (0-based) to run, in one piece or more.
void writeDifBytes(
    long rowCount,
    const std::function<void(int field, const std::function<void(std::string_view)>& run)>&
        eachField,
    const std::function<void(std::string_view bytes)>& write);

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
