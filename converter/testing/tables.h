// Rows and tables of cell texts for the converter's tests: a row of five
// texts of its own (Row), the views every writer takes of one (viewOf), a
// QuoteTable made from rows of texts, the texts of a table's rows, and a
// row read by the rule of trading days (RowRead).
//
//   runtime::TextStorage storage;
//   QuoteTable table = tableOf(storage, {{"\"01/03/84", "  45.125", "", "", ""}});
//   texts(table) -> {{"\"01/03/84", "  45.125", "", "", ""}}
//   RowRead read({"01/03/84", "23.5", "22.75", "23", "6214"});
//   read.kind -> TradingDay;  read.day: what a table takes
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "converter/capture/line_parser.h"
#include "converter/capture/quote_table.h"
#include "converter/capture/trading_day.h"

namespace converter {

// Five cell texts of the row's own, for a test to write its rows in.
using Row = std::array<std::string, kFieldCount>;

// The row's cells as the writers take them: views of its texts.
inline RowView viewOf(const Row& row) {
  RowView cells;
  for (std::size_t field = 0; field < row.size(); ++field) cells[field] = row[field];
  return cells;
}

// Copies of cells, to compare with a Row.
inline Row rowOf(const RowView& cells) {
  Row row;
  for (std::size_t field = 0; field < row.size(); ++field) row[field] = cells[field];
  return row;
}

inline QuoteTable tableOf(runtime::TextStorage& storage, const std::vector<Row>& rows) {
  QuoteTable table;
  for (const Row& row : rows) {
    table.rows.push_back(storedRow(storage));
    for (std::size_t field = 0; field < row.size(); ++field) table.rows.back()[field] = row[field];
  }
  return table;
}

inline std::vector<Row> texts(const QuoteTable& table) {
  std::vector<Row> rows;
  for (const StoredRow& row : table.rows) {
    Row texts;
    for (std::size_t field = 0; field < row.size(); ++field) texts[field] = row[field].text();
    rows.push_back(texts);
  }
  return rows;
}

// A row of cell texts read by the rule of trading days (readDataRow, with
// no price rewritten): its kind, its day and how each figure reads. The
// day's views are of this one's texts.
struct RowRead {
  explicit RowRead(Row cells) : row(std::move(cells)) {
    kind = readDataRow(viewOf(row), kCellsAsTheyStand, rooms, day, readings);
  }
  RowRead(const RowRead&) = delete;
  RowRead& operator=(const RowRead&) = delete;

  Row row;
  FigureRooms rooms{};
  TableRow day{};
  FigureReadings readings{};
  LineKind kind = LineKind::Header;
};

// A figure as a table shows it: its sign and its digits.
inline std::string shownFigure(const runtime::NumberItem& figure) {
  return (figure.negative ? "-" : "") + std::string(figure.digits());
}

}  // namespace converter
