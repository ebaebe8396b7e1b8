#include "converter/scripted/history_run.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "converter/history/disagreement.h"
#include "converter/history/quote_history.h"
#include "converter/history/quote_store.h"
#include "converter/history/sha256.h"
#include "converter/scripted/captured_days.h"
#include "converter/scripted/file_job.h"
#include "converter/scripted/history_report.h"
#include "converter/scripted/report.h"
#include "converter/scripted/walked_files.h"
#include "converter/writers/csv_writer.h"
#include "converter/writers/xlsx_writer.h"
#include "runtime/errors/errors.h"
#include "runtime/scripted/call_files.h"
#include "runtime/scripted/path_folders.h"
#include "runtime/text/shown_name.h"

namespace converter {
namespace {

// The rows written between two looks at the keyboard (a signal ends the
// writing there) and at the progress line.
constexpr long kRowsBetweenLooks = 4096;

// What the FILEs of a history came to, as they were taken in FILE order.
struct Taken {
  long loadedBefore = 0;   // captures a database has (by their digest)
  long days = 0;           // their days, each capture's dates once
  long disagreements = 0;  // told so far
  // For a database, each capture's line and its place in the history, told
  // once its days are merged.
  std::vector<std::pair<CaptureRead, long>> pending;
  int signal = 0;
};

class HistoryRun {
 public:
  HistoryRun(runtime::ScriptedHost& host, const BatchRequest& request,
             const runtime::FileRules& rules, RunProgress* progress)
      : host_(host),
        request_(request),
        rules_(rules),
        progress_(progress),
        output_(*request.output),
        walked_(walkedFiles(host.paths(), request)),
        turns_(host, request, walked_) {}

  int run();

 private:
  // Tells a disagreement, and counts it.
  void tell(const Disagreement& disagreement) {
    ++taken_.disagreements;
    if (!request_.quiet) host_.say(disagreementText(disagreement));
  }
  // Each FILE read, taken in FILE order into the history (and the store).
  void takeFiles();
  int loadDatabase();
  int writeTable();
  // The history's rows into OUTPUT, counted in rows.
  void writeRows(runtime::System& table, long& rows);
  // The progress while the history's days are put in order.
  void showMerging(long merged) const {
    if (progress_ == nullptr) return;
    const auto all = static_cast<long>(walked_.files.size());
    progress_->show({.done = all,
                     .all = all,
                     .rows = taken_.days,
                     .merged = merged,
                     .toMerge = history_->dayCount()});
  }
  int summed(long rows) const {
    host_.say(historySummaryText(static_cast<long>(walked_.files.size()), rows,
                                 taken_.disagreements, turns_.failures()));
    turns_.saySkipped();
    return turns_.failures() != 0 ? 1 : 0;
  }

  runtime::ScriptedHost& host_;
  const BatchRequest& request_;
  const runtime::FileRules& rules_;
  RunProgress* progress_;
  const std::string& output_;
  const WalkedFiles walked_;
  FileTurns turns_;  // what the FILEs came to: failed, skipped
  std::unique_ptr<QuoteHistory> history_;
  std::unique_ptr<QuoteStore> store_;
  Taken taken_;
};

void HistoryRun::takeFiles() {
  const std::vector<std::string>& files = walked_.files;
  const auto all = static_cast<long>(files.size());
  CapturesInOrder captures(host_, request_, rules_, files, output_, store_ != nullptr);
  const runtime::SameHostFile isTheOutput(host_.paths(), output_);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    turns_.before(i);
    CapturedFile captured = captures.take(i, progress_, {static_cast<long>(i), all, taken_.days});
    if (captured.end.signal != 0) {
      taken_.signal = captured.end.signal;
      return;
    }
    const bool skipIt =
        walked_.walked(i) && captured.end.failure && captured.converted.noTradingDay;
    if (isTheOutput(file)) {
      // In a walk, most likely the table of an earlier call.
      turns_.skipOrFail(file, skipIt, isTheInput(file, output_));
      continue;
    }
    if (skipIt) {
      turns_.skip(file);
      continue;
    }
    if (captured.end.failure) {
      turns_.failed(file, *captured.end.failure);
      continue;
    }
    // With --strict a day whose date is no date, which the history leaves
    // out, fails its capture as any line left out does.
    if (request_.strict && captured.invalidDates != 0) {
      turns_.fail(strictInvalidDatesText(captureReadOf(file, captured)));
      continue;
    }
    CaptureDays& days = *captured.days;
    if (store_) {
      if (std::optional<CaptureLoad::Earlier> earlier = store_->loadedAs(days.facts())) {
        ++taken_.loadedBefore;
        if (!request_.quiet) {
          host_.say(QuoteStore::alreadyLoadedText(file, output_, *earlier));
        }
        continue;
      }
      if (!store_->addCapture(days)) return;
    }
    if (!history_->add(days)) return;
    CaptureRead read = captureReadOf(file, captured);
    taken_.days += read.days;
    if (store_) {
      taken_.pending.emplace_back(std::move(read), history_->captureCount() - 1);
    } else if (!request_.quiet) {
      host_.say(historyCaptureText(read));
    }
    // Its own lines of one date, after its line.
    for (const Disagreement& disagreement : days.disagreements()) tell(disagreement);
    if (progress_) progress_->show({static_cast<long>(i) + 1, all, taken_.days});
  }
  turns_.afterLast();
}

int HistoryRun::loadDatabase() {
  const auto fail = [&](const std::string& line) { turns_.fail(line); };
  long added = 0;
  long replaced = 0;
  bool loaded = false;
  if (!history_->failure().empty()) {
    store_->rollback();
    fail(history_->failure());
  } else if (!store_->failure().empty()) {
    fail(store_->failure());
  } else {
    std::vector<CaptureLoad> loads;
    try {
      loads = store_->load(
          *history_, [&](const Disagreement& disagreement) { tell(disagreement); },
          [&](long merged) {
            // A signal while the days go in ends the load, rolled back.
            if (const int signal = host_.pendingSignal(); signal != 0) {
              throw runtime::Interrupted{signal};
            }
            showMerging(merged);
          });
    } catch (const runtime::Interrupted& interrupted) {
      store_->rollback();
      return 128 + interrupted.signal;
    }
    if (!store_->failure().empty()) {
      fail(store_->failure());
    } else {
      for (const auto& [read, capture] : taken_.pending) {
        const CaptureLoad& load = loads[static_cast<std::size_t>(capture)];
        if (!request_.quiet) host_.say(loadedCaptureText(read, output_, load));
        added += load.newDays;
        replaced += load.replacedDays;
      }
      if (request_.strict && taken_.disagreements != 0) {
        store_->rollback();
        fail(strictDisagreementText(output_, taken_.disagreements, true));
      } else if (const int signal = host_.pendingSignal(); signal != 0) {
        store_->rollback();
        return 128 + signal;
      } else if (!store_->commit()) {
        fail(store_->failure());
      } else {
        loaded = true;
      }
    }
  }
  if (!loaded) added = replaced = 0;
  host_.say(loadSummaryText(static_cast<long>(walked_.files.size()), added, replaced,
                            taken_.disagreements, taken_.loadedBefore, turns_.failures()));
  turns_.saySkipped();
  return turns_.failures() != 0 ? 1 : 0;
}

int HistoryRun::writeTable() {
  if (!history_->failure().empty()) {
    turns_.fail(history_->failure());
    return summed(0);
  }
  if (history_->captureCount() == 0) {
    turns_.fail(noRowsText(output_));
    return summed(0);
  }
  long rows = 0;
  const std::vector<std::string>& files = walked_.files;
  // The table is never any FILE, under any name, as a merged table's.
  const std::string outputs[] = {output_};
  TradingDayLooks looks(host_, request_, rules_);
  const std::vector<std::string> replaceable = replaceableOutputs(looks, files, outputs);
  runtime::CallFiles callFiles(host_.paths(), files, replaceable);
  const runtime::JobOutcome end =
      host_.run({.input = files.empty() ? output_ : files.front(),
                 .output = output_,
                 .rules = rules_,
                 .callFiles = &callFiles},
                [&](runtime::System& table) {
                  try {
                    writeRows(table, rows);
                  } catch (const runtime::InputAsOutput& refused) {
                    throw runtime::JobFailure{tableIsAnInput(output_, refused.input)};
                  }
                });
  if (end.signal != 0) return 128 + end.signal;
  if (end.failure) {
    turns_.fail(*end.failure);
    rows = 0;
  }
  return summed(rows);
}

void HistoryRun::writeRows(runtime::System& table, long& rows) {
  const bool workbook = request_.format == OutputFormat::Xlsx;
  table.where("while writing the history");
  const auto readFailed = [&] { throw runtime::JobFailure{history_->failure()}; };
  // Now and then a look at the keyboard, where a signal ends the
  // table unwritten, and at the progress line.
  long sinceLook = 0;
  const auto looked = [&] {
    if (++sinceLook < kRowsBetweenLooks) return;
    sinceLook = 0;
    table.console().pollKey();
    showMerging(history_->mergedDays());
  };
  const auto told = [&](const Disagreement& disagreement) { tell(disagreement); };
  // With --strict the disagreements are counted before anything is
  // written, so that a refused table writes nothing, to standard
  // output neither.
  if (request_.strict) {
    if (!history_->read([&](const HistoryRow&) { looked(); }, told)) readFailed();
    if (taken_.disagreements != 0) {
      throw runtime::JobFailure{strictDisagreementText(output_, taken_.disagreements, false)};
    }
  }
  const std::function<void(const Disagreement&)> tellNow =
      request_.strict ? std::function<void(const Disagreement&)>() : told;
  runtime::Files& out = table.files();
  if (!workbook) {
    out.openFile(kOutputFile, runtime::kJobOutput, runtime::FileMode::Output);
    out.writeText(kOutputFile, kHistoryCsvHeader, runtime::LineEnd::Yes);
    std::string line;
    const bool read = history_->read(
        [&](const HistoryRow& row) {
          line.clear();
          appendHistoryCsvRow(row, line);
          out.writeText(kOutputFile, line, runtime::LineEnd::Yes);
          ++rows;
          looked();
        },
        tellNow);
    if (!read) readFailed();
    out.closeFile(kOutputFile);
    return;
  }
  // A sheet per symbol, in the first read; All in the second.
  XlsxWorkbook book({.symbolColumn = false,
                     .allSheet = false,
                     .constantMemory = history_->symbolCount() + 1 <= kConstantMemorySheets,
                     .history = true});
  std::string symbol;
  bool first = true;
  bool read = history_->read(
      [&](const HistoryRow& row) {
        if (first || row.symbol != symbol) {
          symbol = row.symbol;
          book.beginCapture(symbol);
          first = false;
        }
        book.addRow(row);
        ++rows;
        looked();
      },
      tellNow);
  if (!read) readFailed();
  if (rows > XlsxWorkbook::kMostRows) {
    // The sheet's rows are its header's and the days'.
    throw runtime::JobFailure{sheetLimitText(output_) + "; All would hold " +
                              groupedCount(rows + 1) + "; not written"};
  }
  book.beginAll();
  read = history_->read(
      [&](const HistoryRow& row) {
        book.addRow(row);
        looked();
      },
      nullptr);
  if (!read) readFailed();
  table.where("while writing the workbook");
  writeOutput(table, book.finish());
}

int HistoryRun::run() {
  if (const int signal = host_.pendingSignal(); signal != 0) return 128 + signal;
  std::string failure;
  history_ = QuoteHistory::make(failure);
  if (!history_) {
    host_.say(failure);
    return 1;
  }
  if (request_.format == OutputFormat::Sqlite) {
    // A capture is known again by the digest of its bytes.
    if (std::string why; !Sha256::begin(&why)) {
      host_.say("cannot load a quote database: " + why);
      return 1;
    }
    // Nor is the database (an empty FILE would pass for an empty one).
    const std::string outputs[] = {output_};
    TradingDayLooks looks(host_, request_, rules_);
    const std::vector<std::string> replaceable = replaceableOutputs(looks, walked_.files, outputs);
    runtime::CallFiles callFiles(host_.paths(), walked_.files, replaceable);
    if (const std::string* input = callFiles.inputAt(host_.paths().factsOf(output_))) {
      host_.say(tableIsAnInput(output_, *input));
      return 1;
    }
    StoreOptions options;
    options.keepExisting = request_.keepExisting;
    store_ = QuoteStore::open(output_, options, failure, host_.paths());
    if (!store_) {
      host_.say(failure);
      return 1;
    }
  }
  takeFiles();
  if (taken_.signal != 0) {
    if (store_) store_->rollback();
    return 128 + taken_.signal;
  }
  return store_ ? loadDatabase() : writeTable();
}

}  // namespace

int runHistory(runtime::ScriptedHost& host, const BatchRequest& request,
               const runtime::FileRules& rules, RunProgress* progress) {
  HistoryRun run(host, request, rules, progress);
  return run.run();
}

}  // namespace converter
