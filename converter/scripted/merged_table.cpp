#include "converter/scripted/merged_table.h"

#include <functional>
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

namespace converter {

int runMerged(runtime::ScriptedHost& host, const BatchRequest& request,
              const runtime::FileRules& rules, RunProgress* progress) {
  const std::string& output = *request.output;
  const WalkedFiles walked = walkedFiles(host.paths(), request);
  const std::vector<std::string>& files = walked.files;
  NotesInOrder notes(walked.notes);
  long skipped = 0;
  const auto all = static_cast<long>(files.size());
  const auto failureOf = [](const std::string& name, const runtime::Error& error) {
    return name + ": " + std::string(runtime::errorMessage(error.code()));
  };
  // Every row of a table of CSV rows has its capture's symbol.
  BatchRequest each = request;
  each.symbolColumn = request.format == OutputFormat::Csv || request.symbolColumn;
  long rows = 0;
  int failed = 0;
  std::optional<std::string> outputFailure;
  const runtime::JobOutcome end = host.run(
      {.input = files.empty() ? output : files.front(), .output = output, .rules = rules},
      [&](runtime::System& table) {
        runtime::Files& out = table.files();
        // OUTPUT's own failure, met within a FILE's job too, ends the table.
        const auto onOutput = [&](const std::function<void()>& step) {
          try {
            step();
          } catch (const runtime::Error& error) {
            outputFailure = failureOf(output, error);
            throw runtime::JobFailure{*outputFailure};
          }
        };
        std::optional<XlsxWorkbook> book;
        std::optional<CsvTable> csv;
        if (request.format == OutputFormat::Xlsx) {
          book.emplace(workbookOptions(request, true, files.size()));
        } else {
          onOutput(
              [&] { out.openFile(kOutputFile, runtime::kJobOutput, runtime::FileMode::Output); });
          csv.emplace(CsvColumns{.symbol = true, .isoDates = request.isoDates}, out, kOutputFile);
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
          const std::string& file = files[i];
          failed += notes.sayBefore(i, host);
          const auto fail = [&](const std::string& text) {
            host.say(text);
            ++failed;
          };
          const auto skip = [&] {
            ++skipped;
            if (!request.quiet) host.say(skippedText(file));
          };
          if (host.sameFile(file, output)) {
            // In a walk, most likely the table of an earlier call.
            if (walked.walked(i) && holdsNoTradingDay(host, request, rules, file)) {
              skip();
            } else {
              fail(isTheInput(file, output));
            }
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
              {.input = file, .output = output, .rules = rules}, [&](runtime::System& system) {
                converted = readCapture(system, each, taker);
                requireTradingDay(file, converted, each);
              });
          if (read.signal != 0) throw runtime::Interrupted{read.signal};
          if (outputFailure) throw runtime::JobFailure{*outputFailure};
          if (read.failure && walked.walked(i) && converted.noTradingDay) {
            skip();
            continue;
          }
          if (read.failure) {
            fail(failureLine(host.paths(), request, file, *read.failure));
            // A read that failed part way (a host error) left rows of the
            // FILE in the CSV table, which then holds half a capture.
            if (csv && csv->rowsWritten() != 0) {
              throw runtime::JobFailure{output + ": not written, it would hold part of " + file};
            }
            if (csv) csv->dropCapture();
            continue;
          }
          if (book) {
            try {
              book->beginCapture(converted.symbol);
              for (std::size_t r = 0; r < kept.size(); ++r) book->addRow(kept.day(r));
            } catch (const runtime::Error& error) {
              throw runtime::JobFailure{failureOf(file, error) + "; " + output + " not written"};
            }
          } else {
            onOutput([&] { csv->endCapture(); });
          }
          rows += converted.counts.tradingDays;
          if (!request.quiet) host.say(reportText(file, converted, output, request.format));
          if (progress) progress->show({static_cast<long>(i) + 1, all, rows});
        }
        failed += notes.sayBefore(files.size(), host);
        if (rows == 0) {
          throw runtime::JobFailure{output + ": no rows from any FILE; not written"};
        }
        table.where("while writing the table");
        if (book) {
          onOutput([&] { writeOutput(table, book->finish()); });
        } else {
          onOutput([&] { out.closeFile(kOutputFile); });
        }
      });
  if (end.signal != 0) return 128 + end.signal;
  if (end.failure) {
    host.say(*end.failure);
    rows = 0;  // nothing was committed
  }
  host.say(summaryText(static_cast<long>(files.size()), rows, failed));
  if (skipped != 0) host.say(skippedCountText(skipped));
  return failed != 0 || end.failure ? 1 : 0;
}

}  // namespace converter
