#include "converter/writers/csv_writer.h"

#include "converter/capture/cell_item.h"
#include "converter/capture/quote_dates.h"
#include "converter/capture/table_row.h"

namespace converter {
namespace {

// csvField, put at the end of the line.
void appendField(std::string& line, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    line += text;
    return;
  }
  line += '"';
  for (const char c : text) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

}  // namespace

std::string csvField(std::string_view text) {
  std::string field;
  appendField(field, text);
  return field;
}

std::string csvHeader(const CsvColumns& columns) {
  return (columns.symbol ? "Symbol," : "") + std::string(kCsvHeader);
}

bool csvRow(const RowView& row, const CsvColumns& columns, std::string_view symbol,
            std::string& line) {
  const std::string_view date = dateText(row[0]);
  if (date.empty()) return false;
  line.clear();
  if (columns.symbol) {
    appendField(line, symbol);
    line += ',';
  }
  if (columns.isoDates) {
    appendField(line, isoDateText(date));
  } else {
    appendField(line, date);
  }
  for (std::size_t f = 1; f < row.size(); ++f) {
    // The number the DIF file shows, its item's digits after the sign.
    runtime::NumberItemRoom room;
    const runtime::NumberItem item = cellItem(row[f], room);
    if (item.kind != runtime::NumberItem::Kind::Number) return false;
    line += ',';
    if (item.negative) line += '-';
    line += item.digits();
  }
  return true;
}

}  // namespace converter
