// Tables of cell texts for the converter's tests: a QuoteTable made from
// rows of plain texts, and the texts of a table's rows.
//
//   runtime::TextStorage storage;
//   QuoteTable table = tableOf(storage, {{"\"01/03/84", "  45.125", "", "", ""}});
//   texts(table) -> {{"\"01/03/84", "  45.125", "", "", ""}}
#pragma once

#include <vector>

#include "converter/capture/quote_table.h"

namespace converter {

inline QuoteTable tableOf(runtime::TextStorage& storage, const std::vector<Row>& rows) {
  QuoteTable table;
  for (const Row& row : rows) table.rows.push_back(storedRow(storage, row));
  return table;
}

inline std::vector<Row> texts(const QuoteTable& table) {
  std::vector<Row> rows;
  for (const StoredRow& row : table.rows) rows.push_back(texts(row));
  return rows;
}

}  // namespace converter
