#include "converter/dif_writer.h"

#include "runtime/numbers/number_text.h"

namespace converter {
namespace {

// The exponent letter of numbers in the file. The screen prints double
// precision with D (1D+20), but spreadsheets read a D exponent as the end of
// the number (1D+20 as 1) or as an error cell, so the file uses E.
constexpr char kFileExponentLetter = 'E';

const std::string kEmptyString(2, kTextMarker);

std::string quoted(std::string_view text) {
  std::string line(1, kTextMarker);
  line += text;
  line += kTextMarker;
  return line;
}

}  // namespace

DifValue difValue(std::string_view cell) {
  // A cell whose value overflows cannot be a number, so it is kept as the
  // text it is.
  const runtime::NumberReading reading = runtime::readNumber(cell);
  if (!reading.overflow && (!reading.value.isZero() || cell == "0")) {
    return {"0," + runtime::numberItem(reading.value, kFileExponentLetter), "V"};
  }
  if (!cell.empty() && cell.front() == kTextMarker) cell.remove_prefix(1);
  return {"1,0", quoted(cell)};
}

void forEachDifLine(const QuoteTable& table,
                    const std::function<void(std::string_view)>& writeLine) {
  writeLine("TABLE");
  writeLine("0,1");
  writeLine(kEmptyString);
  writeLine("VECTORS");
  writeLine("0," + runtime::numberItem(static_cast<float>(table.rowCount())));
  writeLine(kEmptyString);
  writeLine("TUPLES");
  writeLine("0," + runtime::numberItem(static_cast<float>(table.fieldCount())));
  writeLine(kEmptyString);
  writeLine("DATA");
  writeLine("0,0");
  writeLine(kEmptyString);
  for (int field = 0; field < table.fieldCount(); ++field) {
    writeLine("-1,0");
    writeLine("BOT");
    for (int row = 0; row < table.rowCount(); ++row) {
      const DifValue value =
          difValue(table.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(field)]);
      writeLine(value.typeLine);
      writeLine(value.valueLine);
    }
  }
  writeLine("-1,0");
  writeLine("EOD");
}

std::vector<std::string> difLines(const QuoteTable& table) {
  std::vector<std::string> lines;
  forEachDifLine(table, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

}  // namespace converter
