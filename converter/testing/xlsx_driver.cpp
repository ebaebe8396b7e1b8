// A test program that writes a workbook with XlsxWorkbook from capture
// files of a plain form, so that a test can read the workbook back with a
// spreadsheet library (xlsx_writer_test.py). Built only for the tests.
//
//   xlsx_driver [--symbol] [--all] [--constant-memory] OUTPUT INPUT...
//
// Each INPUT is a capture's first line (its symbol is that line's first
// word, as captureSymbol reads it), then one data row per line: the five
// cell texts separated by tabs, as the line conversion gives them (a date
// may have its text marker or not; a figure is any text). Each row goes to
// the workbook by the rule of trading days (capture/trading_day.h): a row
// that is no trading day is left out, and counted on standard error
// ("ODD.tsv: 2 rows left out").
//
//   QVX  QUILLVALE EXPRESS CORP
//   01/03/84<TAB>23.5<TAB>22.75<TAB>23<TAB>6214
//   "01/04/84  <TAB>    23.375<TAB>    22.625<TAB>    22.625<TAB>      5198
//
// The options are those of XlsxOptions. Status 0, or 1 with a line on
// standard error.
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "converter/capture/capture_symbol.h"
#include "converter/capture/trading_day.h"
#include "converter/writers/xlsx_writer.h"
#include "runtime/errors/errors.h"

namespace {

std::vector<std::string_view> fields(std::string_view line) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab - start));
    if (tab == std::string_view::npos) return parts;
    start = tab + 1;
  }
}

int run(const std::vector<std::string>& words) {
  converter::XlsxOptions options;
  std::vector<std::string> paths;
  for (const std::string& word : words) {
    if (word == "--symbol") {
      options.symbolColumn = true;
    } else if (word == "--all") {
      options.allSheet = true;
    } else if (word == "--constant-memory") {
      options.constantMemory = true;
    } else {
      paths.push_back(word);
    }
  }
  if (paths.size() < 2) {
    std::cerr << "usage: xlsx_driver [--symbol] [--all] [--constant-memory] OUTPUT INPUT...\n";
    return 2;
  }
  converter::XlsxWorkbook book(options);
  for (std::size_t i = 1; i < paths.size(); ++i) {
    std::ifstream input(paths[i], std::ios::binary);
    if (!input) {
      std::cerr << paths[i] << ": cannot be read\n";
      return 1;
    }
    std::string line;
    std::getline(input, line);
    book.beginCapture(converter::captureSymbol(line));
    int leftOut = 0;
    while (std::getline(input, line)) {
      const std::vector<std::string_view> cells = fields(line);
      if (cells.size() != 5) {
        std::cerr << paths[i] << ": a row of " << cells.size() << " cells\n";
        return 1;
      }
      converter::FigureRooms rooms;
      converter::TableRow day;
      converter::FigureReadings readings;
      const converter::LineKind kind =
          converter::readDataRow({cells[0], cells[1], cells[2], cells[3], cells[4]},
                                 converter::kCellsAsTheyStand, rooms, day, readings);
      if (kind == converter::LineKind::TradingDay) {
        book.addRow(day);
      } else {
        ++leftOut;
      }
    }
    if (leftOut != 0) std::cerr << paths[i] << ": " << leftOut << " rows left out\n";
  }
  const std::string bytes = book.finish();
  std::ofstream output(paths[0], std::ios::binary);
  output << bytes;
  output.close();
  if (!output) {
    std::cerr << paths[0] << ": cannot be written\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const runtime::Error& error) {
    std::cerr << "xlsx_driver: " << error.what() << "\n";
    return 1;
  }
}
