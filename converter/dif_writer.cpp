#include "converter/dif_writer.h"

#include "runtime/numbers/number_text.h"

namespace converter {
namespace {

// The exponent letter of numbers in the file. The screen prints double
// precision with D (1D+20), but spreadsheets read a D exponent as the end of
// the number (1D+20 as 1) or as an error cell, so the file uses E.
constexpr char kFileExponentLetter = 'E';

const std::string kEmptyString(2, kTextMarker);

// A count as the number item of the VECTORS line: as a counter prints it,
// and past the seven digits of a counter (a file of ten million lines) with
// all its digits, as double precision prints them.
std::string countItem(long count) {
  constexpr long kCounterDigits = 10'000'000;
  if (count < kCounterDigits) return runtime::numberItem(static_cast<float>(count));
  return runtime::numberItem(runtime::parseNumber(std::to_string(count)), kFileExponentLetter);
}

class TableCells : public DifCells {
 public:
  explicit TableCells(const QuoteTable& table) : table_(table) {}
  long rowCount() const override { return table_.rowCount(); }
  void forEachCell(int field, const std::function<void(std::string_view)>& each) const override {
    for (const StoredRow& row : table_.rows) each(row[static_cast<std::size_t>(field)]);
  }

 private:
  const QuoteTable& table_;
};

// The two lines of a cell as difValue gives them, made in the caller's line
// buffer, which keeps its room from cell to cell.
void writeValue(std::string_view cell, std::string& line,
                const std::function<void(std::string_view)>& writeLine) {
  // A cell whose value overflows cannot be a number, so it is kept as the
  // text it is.
  const runtime::NumberItemReading reading = runtime::readNumberItem(cell, kFileExponentLetter);
  if (!reading.overflow && (!reading.zero || cell == "0")) {
    line.assign("0,");
    line += reading.item();
    writeLine(line);
    writeLine("V");
    return;
  }
  writeLine("1,0");
  if (!cell.empty() && cell.front() == kTextMarker) cell.remove_prefix(1);
  line.assign(1, kTextMarker);
  line += cell;
  line += kTextMarker;
  writeLine(line);
}

}  // namespace

DifValue difValue(std::string_view cell) {
  DifValue value;
  std::string buffer;
  int lines = 0;
  writeValue(cell, buffer, [&](std::string_view line) {
    (lines++ == 0 ? value.typeLine : value.valueLine) = line;
  });
  return value;
}

void forEachDifLine(const DifCells& cells, const std::function<void(std::string_view)>& writeLine) {
  writeLine("TABLE");
  writeLine("0,1");
  writeLine(kEmptyString);
  writeLine("VECTORS");
  writeLine("0," + countItem(cells.rowCount()));
  writeLine(kEmptyString);
  writeLine("TUPLES");
  writeLine("0," + runtime::numberItem(static_cast<float>(kFieldCount)));
  writeLine(kEmptyString);
  writeLine("DATA");
  writeLine("0,0");
  writeLine(kEmptyString);
  std::string line;
  for (int field = 0; field < kFieldCount; ++field) {
    writeLine("-1,0");
    writeLine("BOT");
    cells.forEachCell(field, [&](std::string_view cell) { writeValue(cell, line, writeLine); });
  }
  writeLine("-1,0");
  writeLine("EOD");
}

void forEachDifLine(const QuoteTable& table,
                    const std::function<void(std::string_view)>& writeLine) {
  forEachDifLine(TableCells(table), writeLine);
}

std::vector<std::string> difLines(const QuoteTable& table) {
  std::vector<std::string> lines;
  forEachDifLine(table, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

}  // namespace converter
