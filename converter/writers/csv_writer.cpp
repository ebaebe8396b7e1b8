#include "converter/writers/csv_writer.h"

#include <optional>

#include "converter/capture/cell_item.h"
#include "converter/capture/quote_dates.h"

namespace converter {
namespace {

// The number a cell shows in the DIF file, as its item's digits, or nothing
// when the DIF file writes the cell as a text.
//   "    23.125" -> "23.125";  "  -0.25" -> "-.25";  "n/a" -> nothing
std::optional<std::string> numberText(std::string_view cell) {
  runtime::NumberItemRoom room;
  const runtime::NumberItem item = cellItem(cell, room);
  if (item.kind != runtime::NumberItem::Kind::Number) return std::nullopt;
  return (item.negative ? "-" : "") + std::string(item.digits());
}

// The date of a data row: the cell without its text marker and trailing
// blanks.
std::string_view dateText(std::string_view cell) {
  if (cell.starts_with(kTextMarker)) cell.remove_prefix(1);
  const std::size_t last = cell.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : cell.substr(0, last + 1);
}

}  // namespace

std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::optional<std::string> csvRow(const Row& row) {
  return csvRow(row, {}, {});
}

std::string csvHeader(const CsvColumns& columns) {
  return (columns.symbol ? "Symbol," : "") + std::string(kCsvHeader);
}

std::optional<std::string> csvRow(const Row& row, const CsvColumns& columns,
                                  std::string_view symbol) {
  const std::string_view date = dateText(row[0]);
  if (date.empty()) return std::nullopt;
  std::string line;
  if (columns.symbol) line = csvField(symbol) + ",";
  line += columns.isoDates ? csvField(isoDateText(date)) : csvField(date);
  for (std::size_t f = 1; f < row.size(); ++f) {
    const std::optional<std::string> number = numberText(row[f]);
    if (!number) return std::nullopt;
    line += ",";
    line += *number;
  }
  return line;
}

std::array<std::string, kFieldCount> shownCells(const Row& row) {
  std::array<std::string, kFieldCount> cells;
  cells[0] = dateText(row[0]);
  for (std::size_t f = 1; f < row.size(); ++f) cells[f] = numberText(row[f]).value_or(row[f]);
  return cells;
}

bool beginsAsDataLine(const Row& row) {
  return beginsAsDataLine(row[0]);
}

bool beginsAsDataLine(std::string_view firstCell) {
  const std::string_view date = dateText(firstCell);
  return !date.empty() && date.front() != ' ';
}

CsvText csvText(const QuoteTable& table) {
  CsvText csv;
  csv.text = std::string(kCsvHeader) + "\r\n";
  for (int r = kHeaderLineCount; r < table.rowCount(); ++r) {
    const std::optional<std::string> line = csvRow(texts(table.rows[static_cast<std::size_t>(r)]));
    if (!line) {
      ++csv.leftOut;
      continue;
    }
    csv.text += *line;
    csv.text += "\r\n";
  }
  return csv;
}

}  // namespace converter
