#include "converter/scripted/file_job.h"

#include <optional>

#include "converter/capture/capture_symbol.h"
#include "converter/capture/quote_rows.h"
#include "converter/capture/quote_table.h"
#include "converter/capture/table_row.h"
#include "converter/scripted/report.h"
#include "converter/writers/csv_writer.h"
#include "converter/writers/dif_writer.h"
#include "runtime/files/files.h"
#include "runtime/scripted/scripted_host.h"

namespace converter {
namespace {

// A long file is read with the keyboard polled every so many lines, as the
// dialogue's prints would: an interrupt ends it there.
constexpr int kLinesBetweenPolls = 4096;

// A workbook of at most so many captures is written in constant memory
// (xlsx_writer.h), one temporary file open per sheet; a larger merge keeps
// its rows in memory, clear of the process's limit of open files.
constexpr std::size_t kConstantMemoryCaptures = 500;

const std::string kTextMarkerText(1, kTextMarker);

class PollingProgress : public ConversionProgress {
 public:
  explicit PollingProgress(runtime::Console& console) : console_(console) {}
  void lineRead(int number) override {
    if (number % kLinesBetweenPolls == 0) console_.pollKey();
  }

 private:
  runtime::Console& console_;
};

// INPUT's lines, each a view of the file services' bytes.
struct InputLines {
  runtime::Files& files;
  std::string_view readLine() { return files.readLineView(kInputFile); }
  bool atEnd() { return files.atEnd(kInputFile); }
};

// One quote file, INPUT, read whole by the rules and written as OUTPUT.
Converted convertOne(runtime::System& system, const BatchRequest& request) {
  runtime::Files& files = system.files();
  Converted converted;
  switch (request.format) {
    case OutputFormat::Csv: {
      files.openFile(kOutputFile, runtime::kJobOutput, runtime::FileMode::Output);
      files.writeText(kOutputFile, csvHeader({.symbol = request.symbolColumn}),
                      runtime::LineEnd::Yes);
      converted = readCapture(system, request, {.csvRow = [&](std::string_view line) {
                                files.writeText(kOutputFile, line, runtime::LineEnd::Yes);
                              }});
      files.closeFile(kOutputFile);
      break;
    }
    case OutputFormat::Xlsx: {
      // One capture: its rows go to the workbook as they are read (a
      // workbook of a file that fails is never written).
      XlsxWorkbook book(workbookOptions(request, false));
      bool begun = false;
      converted = readCapture(system, request,
                              {.dataRow = [&](const RowView& row, std::string_view symbol) {
                                if (!begun) book.beginCapture(symbol);
                                begun = true;
                                book.addRow(row);
                              }});
      if (converted.dataRows == 0) break;
      system.where("while writing the workbook");
      writeOutput(system, book.finish());
      break;
    }
    case OutputFormat::Dif: {
      DifColumns columns;
      converted = readCapture(system, request, {.difColumns = &columns});
      system.where("while writing the DIF file");
      files.openFile(kOutputFile, runtime::kJobOutput, runtime::FileMode::Output);
      writeDifBytes(columns, [&](std::string_view bytes) { files.writeText(kOutputFile, bytes); });
      files.closeFile(kOutputFile);
      break;
    }
  }
  return converted;
}

}  // namespace

Converted readCapture(runtime::System& system, const BatchRequest& request, const RowTaker& take) {
  runtime::Files& files = system.files();
  system.where("while converting the quote file");
  files.openFile(kInputFile, runtime::kJobInput, runtime::FileMode::Input);
  InputLines source{files};
  const ConversionRules rules{.lineCapacity = request.records ? kDialogueLineCapacity : kWholeFile,
                              .textMarker = kTextMarkerText};
  const CsvColumns columns{.symbol = request.symbolColumn, .isoDates = request.isoDates};
  PollingProgress progress(system.console());

  Converted converted;
  // A CSV row, its room kept from row to row.
  std::string line;
  const ConversionEnd end = readQuoteRows(
      source, rules,
      [&](int number, const RowView& cells) {
        if (number == 1) {
          converted.symbol = request.symbol ? *request.symbol : captureSymbol(cells[0]);
        }
        if (take.difColumns) take.difColumns->add(cells);
        if (number <= kHeaderLineCount) return;
        if (take.csvRow) {
          if (csvRow(cells, columns, converted.symbol, line)) {
            ++converted.dataRows;
            take.csvRow(line);
          } else {
            ++converted.leftOut;
            if (converted.firstDated == 0 && beginsAsDataLine(cells[0])) {
              converted.firstDated = number;
            }
          }
          return;
        }
        // Most rows of trading days are known by their first cell.
        if (!beginsAsDataLine(cells[0]) && !isDataRow(cells)) return;
        ++converted.dataRows;
        if (take.dataRow) take.dataRow(cells, converted.symbol);
      },
      &progress);
  files.closeFile(kInputFile);
  converted.lineCount = end.lineCount;
  converted.linesNotRead = end.linesNotRead;
  return converted;
}

XlsxOptions workbookOptions(const BatchRequest& request, bool merged, std::size_t captures) {
  // A constant-memory workbook holds a temporary file open per sheet until
  // it is written: a merge of very many captures keeps its rows in memory
  // instead, far from the process's limit of open files.
  return {.symbolColumn = request.symbolColumn,
          .allSheet = merged,
          .constantMemory = !merged || captures <= kConstantMemoryCaptures};
}

// The whole bytes of a workbook (or any output made whole in memory) as
// OUTPUT.
void writeOutput(runtime::System& system, std::string_view bytes) {
  runtime::Files& files = system.files();
  files.openFile(kOutputFile, runtime::kJobOutput, runtime::FileMode::Output);
  files.writeText(kOutputFile, bytes);
  files.closeFile(kOutputFile);
}

void requireTradingDay(const std::string& file, Converted& converted) {
  if (converted.dataRows != 0) return;
  converted.noTradingDay = true;
  throw runtime::JobFailure{noTradingDayText(file)};
}

// The body of a FILE's job: the FILE converted to OUTPUT, failing by the
// converter's own rules (no data line, lines not read).
void convertFile(runtime::System& system, const BatchRequest& request, const std::string& file,
                 const std::string& output, Converted& converted) {
  try {
    converted = convertOne(system, request);
  } catch (const runtime::Error& error) {
    // Only the open of OUTPUT onto the open input is refused so.
    if (error.code() == runtime::ErrorCode::FileAlreadyOpen && error.hostError() == 0) {
      throw runtime::JobFailure{isTheInput(file, output)};
    }
    throw;
  }
  requireTradingDay(file, converted);
  if (converted.linesNotRead) {
    throw runtime::JobFailure{file + ": " + countOfLines(converted.lineCount) + " -> " + output +
                                  "; lines after " + std::to_string(converted.lineCount) +
                                  " not read",
                              true};
  }
}

}  // namespace converter
