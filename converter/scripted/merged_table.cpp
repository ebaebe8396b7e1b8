#include "converter/scripted/merged_table.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "converter/capture/kept_rows.h"
#include "converter/scripted/file_job.h"
#include "converter/scripted/report.h"
#include "converter/scripted/walked_files.h"
#include "converter/writers/csv_writer.h"
#include "converter/writers/xlsx_writer.h"
#include "runtime/errors/errors.h"
#include "runtime/text/shown_name.h"

namespace converter {
namespace {

// How the table ended, for its line and the summary: a failure of the table
// itself is counted as one, and says whether anything of it went out.
struct TableEnd {
  // The failure of OUTPUT (its open, a write, its commit), or of the table
  // as a whole, without what became of the table.
  std::optional<std::string> failure;
  // The failure's text says already that the table was not written.
  bool saysNotWritten = false;
};

// The line of a table that failed: its failure, then what became of it: no
// file, or, for a stream, the rows of a CSV table that had gone out (after
// its header line), which nothing takes back.
//   ("locked/all.csv: Permission denied", no stream) -> "...; not written"
//   ("-: Broken pipe", stream with 4 line ends out)  -> "-: Broken pipe; 3 rows had gone out"
std::string tableFailureLine(const TableEnd& table, const std::optional<std::uint64_t>& lines,
                             OutputFormat format) {
  if (table.saysNotWritten) return *table.failure;
  if (!lines) return *table.failure + "; not written";
  // A workbook's bytes have no rows to count.
  if (format == OutputFormat::Xlsx) return *table.failure + "; not written whole";
  const long rows = *lines == 0 ? 0 : static_cast<long>(*lines - 1);
  return *table.failure + "; " +
         (rows == 0 ? std::string("no row") : countOf(rows, "row", "rows")) + " had gone out";
}

}  // namespace

int runMerged(runtime::ScriptedHost& host, const BatchRequest& request,
              const runtime::FileRules& rules, RunProgress* progress) {
  const std::string& output = *request.output;
  const WalkedFiles walked = walkedFiles(host.paths(), request);
  const std::vector<std::string>& files = walked.files;
  FileTurns turns(host, request, walked);
  const auto all = static_cast<long>(files.size());
  long rows = 0;
  TableEnd table;
  // The table is never any FILE, under any name (but one that is the table
  // by its name: an earlier call's, caught by a walk or a glob).
  const std::string outputs[] = {output};
  TradingDayLooks looks(host, request, rules);
  const std::vector<std::string> replaceable = replaceableOutputs(looks, files, outputs);
  runtime::CallFiles callFiles(host.paths(), files, replaceable);
  const runtime::JobOutcome end = host.run(
      {.input = files.empty() ? output : files.front(),
       .output = output,
       .rules = rules,
       .callFiles = &callFiles},
      [&](runtime::System& system) {
        runtime::Files& out = system.files();
        // OUTPUT's own failure, met within a FILE's job too, ends the table
        // (each row's step is called as it is, with no std::function made).
        const auto onOutput = [&](const auto& step) {
          try {
            step();
          } catch (const runtime::Error& error) {
            table.failure = runtime::errorLine(output, error);
            throw runtime::JobFailure{*table.failure};
          } catch (const runtime::InputAsOutput& refused) {
            table.failure = tableIsAnInput(output, refused.input);
            table.saysNotWritten = true;
            throw runtime::JobFailure{*table.failure};
          }
        };
        // The table's own failure of the call's rules, its text whole.
        const auto failTable = [&](const std::string& text) {
          table.failure = text;
          table.saysNotWritten = true;
          throw runtime::JobFailure{text};
        };
        // The table is made first, whatever its format: an OUTPUT that
        // cannot be made is known before any FILE is read.
        onOutput(
            [&] { out.openFile(kOutputFile, runtime::kJobOutput, runtime::FileMode::Output); });
        std::optional<XlsxWorkbook> book;
        std::optional<CsvTable> csv;
        if (request.format == OutputFormat::Xlsx) {
          book.emplace(workbookOptions(request, true, files.size()));
        } else {
          // Every row of a table of CSV rows has its capture's symbol.
          csv.emplace(CsvColumns{.symbol = true, .isoDates = request.isoDates}, out, kOutputFile);
        }
        const runtime::SameHostFile isTheTable(host.paths(), output);
        for (std::size_t i = 0; i < files.size(); ++i) {
          const std::string& file = files[i];
          turns.before(i);
          if (isTheTable(file)) {
            // In a walk, most likely the table of an earlier call.
            turns.skipOrFail(file, walked.walked(i) && looks.noTradingDay(file),
                             isTheInput(file, output));
            continue;
          }
          KeptRows kept;
          Converted converted;
          RowTaker taker;
          if (book) {
            taker.day = [&](const TableRow& day) { kept.add(day); };
          } else {
            // With --strict a FILE's CSV rows wait until it is read whole, as
            // a workbook's do: a FILE refused adds none.
            taker.symbol = [&](std::string_view symbol) {
              csv->beginCapture(symbol, request.strict);
            };
            taker.day = [&](const TableRow& day) { onOutput([&] { csv->addDay(day); }); };
          }
          // The FILE's job never opens its OUTPUT, so it commits nothing.
          const runtime::JobOutcome read = host.run(
              {.input = file, .output = output, .rules = rules}, [&](runtime::System& reading) {
                converted = readCapture(reading, request, taker);
                requireTradingDay(file, converted, request);
              });
          if (read.signal != 0) throw runtime::Interrupted{read.signal};
          if (table.failure) throw runtime::JobFailure{*table.failure};
          if (read.failure && walked.walked(i) && converted.noTradingDay) {
            turns.skip(file);
            continue;
          }
          if (read.failure) {
            turns.failed(file, *read.failure);
            // A read that failed part way (a host error) left rows of the
            // FILE in the CSV table, which then holds half a capture.
            if (csv && csv->rowsWritten() != 0) {
              failTable(runtime::shownName(output) + ": it would hold part of " +
                        runtime::shownName(file) + "; not written");
            }
            if (csv) csv->dropCapture();
            continue;
          }
          if (book) {
            try {
              book->beginCapture(converted.symbol);
              for (std::size_t r = 0; r < kept.size(); ++r) book->addRow(kept.day(r));
            } catch (const runtime::Error& error) {
              failTable(errorText(file, error) + "; " + runtime::shownName(output) +
                        " not written");
            }
          } else {
            onOutput([&] { csv->endCapture(); });
          }
          rows += converted.counts.tradingDays;
          if (!request.quiet) host.say(readText(file, converted, request.format));
          if (progress) progress->show({static_cast<long>(i) + 1, all, rows});
        }
        turns.afterLast();
        if (rows == 0) {
          failTable(noRowsText(output));
        }
        system.where("while writing the table");
        if (book) {
          onOutput([&] {
            const std::string bytes = book->finish();
            out.writeText(kOutputFile, bytes);
          });
        }
        onOutput([&] { out.closeFile(kOutputFile); });
      });
  if (end.signal != 0) return 128 + end.signal;
  if (end.failure) {
    // A failure of the commit itself is the host's, said by the host.
    if (!table.failure) table.failure = end.failure;
    host.say(tableFailureLine(table, end.linesToStream, request.format));
    // The table is a failure of its own, but where every FILE failed
    // already (it had no rows to hold).
    if (rows != 0 || turns.failures() == 0) turns.failSaid();
    rows = 0;
  } else if (!request.quiet) {
    host.say(tableText(rows, output));
  }
  host.say(summaryText(static_cast<long>(files.size()), rows, turns.failures()));
  turns.saySkipped();
  return turns.failures() != 0 || end.failure ? 1 : 0;
}

}  // namespace converter
