#include "converter/scripted/file_job.h"

#include <optional>

#include "converter/capture/capture_symbol.h"
#include "converter/capture/quote_rows.h"
#include "converter/capture/quote_table.h"
#include "converter/capture/trading_day.h"
#include "converter/scripted/report.h"
#include "converter/writers/csv_writer.h"
#include "converter/writers/dif_writer.h"
#include "runtime/files/files.h"
#include "runtime/scripted/scripted_host.h"
#include "runtime/text/shown_name.h"

namespace converter {
namespace {

// A long file is read with the keyboard polled every so many lines, as the
// dialogue's prints would: an interrupt ends it there.
constexpr int kLinesBetweenPolls = 4096;

const std::string kTextMarkerText(1, kTextMarker);
constexpr std::string_view kLineFeedText = "\n";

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
// With the dialogue's line ends (--records) a line that holds an LF is
// noted: there LF alone ends no line.
struct InputLines {
  runtime::Files& files;
  bool noteLineFeeds = false;
  bool lineFeedInALine = false;
  std::string_view readLine() {
    const std::string_view line = files.readLineView(kInputFile);
    if (noteLineFeeds && line.find(kLineFeedText) != std::string_view::npos) {
      lineFeedInALine = true;
    }
    return line;
  }
  bool atEnd() { return files.atEnd(kInputFile); }
};

// A job's output is standard output.
bool toStandardOutput(const std::string& output) {
  return output == runtime::kStandardStream;
}

// One quote file, INPUT, read whole by the rules into `converted` and
// written as OUTPUT; nothing is written of a capture that fails by the
// converter's rules (requireTradingDay), which is raised here.
void convertOne(runtime::System& system, const BatchRequest& request, const std::string& file,
                const std::string& output, Converted& converted) {
  runtime::Files& files = system.files();
  const auto failIfSo = [&] { requireTradingDay(file, converted, request); };
  switch (request.format) {
    case OutputFormat::Csv: {
      files.openFile(kOutputFile, runtime::kJobOutput, runtime::FileMode::Output);
      // The rows go out as they are read; with --strict to standard output,
      // where a failure could not take them back, once the file is read.
      CsvTable table({.symbol = request.symbolColumn, .isoDates = request.isoDates}, files,
                     kOutputFile);
      const bool holdBack = request.strict && toStandardOutput(output);
      converted = readCapture(
          system, request,
          {.symbol = [&](std::string_view symbol) { table.beginCapture(symbol, holdBack); },
           .day = [&](const TableRow& day) { table.addDay(day); }});
      failIfSo();
      table.endCapture();
      files.closeFile(kOutputFile);
      break;
    }
    case OutputFormat::Xlsx: {
      // One capture: its rows go to the workbook as they are read (a
      // workbook of a file that fails is never written).
      XlsxWorkbook book(workbookOptions(request, false));
      std::string symbol;
      bool begun = false;
      converted = readCapture(system, request,
                              {.symbol = [&](std::string_view read) { symbol = read; },
                               .day =
                                   [&](const TableRow& day) {
                                     if (!begun) book.beginCapture(symbol);
                                     begun = true;
                                     book.addRow(day);
                                   }});
      failIfSo();
      system.where("while writing the workbook");
      writeOutput(system, book.finish());
      break;
    }
    case OutputFormat::Sqlite:
      // A database is always a history of the FILEs (history_run.h), never
      // a FILE's own output.
      runtime::raise(runtime::ErrorCode::InternalError);
    case OutputFormat::Dif: {
      DifColumns columns;
      converted = readCapture(system, request, {.difColumns = &columns});
      failIfSo();
      system.where("while writing the DIF file");
      files.openFile(kOutputFile, runtime::kJobOutput, runtime::FileMode::Output);
      writeDifBytes(columns, [&](std::string_view bytes) { files.writeText(kOutputFile, bytes); });
      files.closeFile(kOutputFile);
      break;
    }
  }
}

}  // namespace

Converted readCapture(runtime::System& system, const BatchRequest& request, const RowTaker& take) {
  runtime::Files& files = system.files();
  system.where("while converting the quote file");
  files.openFile(kInputFile, runtime::kJobInput, runtime::FileMode::Input);
  InputLines source{files, request.records};
  const ConversionRules rules{.lineCapacity = request.records ? kDialogueLineCapacity : kWholeFile,
                              .textMarker = kTextMarkerText};
  PollingProgress progress(system.console());

  Converted converted;
  const ConversionEnd end = readQuoteRows(
      source, rules,
      [&](const QuoteLine& line) {
        if (line.number() == 1) {
          converted.symbol = request.symbol ? *request.symbol : captureSymbol(line.cells()[0]);
          if (take.symbol) take.symbol(converted.symbol);
        }
        if (take.difColumns) take.difColumns->add(line);
        converted.counts.take(line);
        if (line.kind() == LineKind::TradingDay) {
          if (take.day) take.day(line.day());
          if (take.tradingLine) take.tradingLine(line);
        }
      },
      &progress);
  files.closeFile(kInputFile);
  converted.lineCount = end.lineCount;
  converted.linesNotRead = end.linesNotRead;
  converted.lineFeedsInLines = source.lineFeedInALine;
  return converted;
}

void requireTradingDay(const std::string& file, Converted& converted, const BatchRequest& request) {
  if (converted.counts.tradingDays == 0) {
    converted.noTradingDay = true;
    throw runtime::JobFailure{noTradingDayText(file, converted)};
  }
  if (request.strict && converted.counts.linesLost()) {
    throw runtime::JobFailure{strictFailureText(file, converted)};
  }
}

XlsxOptions workbookOptions(const BatchRequest& request, bool merged, std::size_t captures) {
  // Either way a workbook holds few descriptors: past memory its sheets'
  // temporary files share one file (writers/xlsx_library.h). A merge of very
  // many small captures keeps its rows in memory, where a constant-memory
  // workbook would keep a stream and its buffers for each sheet.
  return {.symbolColumn = request.symbolColumn,
          .allSheet = merged,
          .constantMemory = !merged || captures <= kConstantMemorySheets};
}

// The whole bytes of a workbook (or any output made whole in memory) as
// OUTPUT.
void writeOutput(runtime::System& system, std::string_view bytes) {
  runtime::Files& files = system.files();
  files.openFile(kOutputFile, runtime::kJobOutput, runtime::FileMode::Output);
  files.writeText(kOutputFile, bytes);
  files.closeFile(kOutputFile);
}

// The body of a FILE's job: the FILE converted to OUTPUT, failing by the
// converter's own rules (requireTradingDay, lines not read).
void convertFile(runtime::System& system, const BatchRequest& request, const std::string& file,
                 const std::string& output, Converted& converted) {
  try {
    convertOne(system, request, file, output, converted);
  } catch (const runtime::InputAsOutput& refused) {
    throw runtime::JobFailure{isAnInput(file, output, refused.input)};
  } catch (const runtime::OutputWritten& refused) {
    throw runtime::JobFailure{alreadyWritten(file, output, refused.from)};
  } catch (const runtime::Error& error) {
    // A workbook's sheet that is full is said as the limit it is.
    if (isSheetFull(error)) throw runtime::JobFailure{errorText(file, error)};
    throw;
  }
  if (converted.linesNotRead) {
    throw runtime::JobFailure{linesNotReadText(file, converted, output), true};
  }
}

}  // namespace converter
