/*
 * Takes the captures in FILE order, puts a line for each one read on standard output, and sums
 * them by symbol for the totals that follow. Output goes through one helper that keeps the first
 * failure; the loop and the totals stop on it. A signal returns at once, before totals or summary.
 * Failed and skipped files are gathered in turns, whose failure count decides between status 0 and
 * 1.
 */
#include "converter/scripted/listing.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>

#include "converter/scripted/captured_days.h"
#include "converter/scripted/history_report.h"
#include "converter/scripted/report.h"
#include "converter/scripted/walked_files.h"
#include "runtime/errors/errors.h"

namespace converter {
namespace {

// The dates of a symbol its captures have, once and more than once, a year
// at a time: a bit a day of each month (31 to a month).
class SymbolDates {
 public:
  // A capture's date (each date once within the capture): whether it is
  // new to the symbol, and whether it is its second capture.
  void add(const CalendarDate& date, long& days, long& inMoreThanOne) {
    // A year first met starts with all its bits clear, since operator[] value-initializes the
    // array.
    Year& year = years_[date.year];
    // March 3 gives 2 * 31 + 2 = 64, which is bit 0 of word 1; December 31 gives 371, bit 51 of
    // word 5, the last of the kWords words.
    const auto at = static_cast<std::size_t>((date.month - 1) * 31 + (date.day - 1));
    const std::uint64_t bit = std::uint64_t{1} << (at % 64);
    std::uint64_t& once = year[at / 64];
    std::uint64_t& twice = year[kWords + at / 64];
    if ((once & bit) == 0) {
      once |= bit;
      ++days;
    } else if ((twice & bit) == 0) {
      // A third or later capture of the date finds both bits set and changes neither count.
      twice |= bit;
      ++inMoreThanOne;
    }
  }

 private:
  static constexpr std::size_t kWords = (12 * 31 + 63) / 64;
  using Year = std::array<std::uint64_t, 2 * kWords>;
  std::unordered_map<int, Year> years_;
};

struct SymbolTotal {
  ListedSymbol listed;
  SymbolDates dates;
};

}  // namespace

int runListing(runtime::ScriptedHost& host, const BatchRequest& request,
               const runtime::FileRules& rules, RunProgress* progress) {
  const WalkedFiles walked = walkedFiles(host.paths(), request);
  if (const int signal = host.pendingSignal(); signal != 0) return 128 + signal;
  const std::vector<std::string>& files = walked.files;
  const bool csv = request.format == OutputFormat::Csv;
  std::unique_ptr<runtime::platform::HostStream> out;
  // The listing goes out a capture at a time; a standard output that
  // refuses it ends the call.
  std::optional<std::string> outputFailure;
  // Standard output is opened by the first line put, so a failure to open it is kept just as a
  // failed write is.
  const auto put = [&](const std::string& line) {
    if (outputFailure) return;
    try {
      if (!out) out = host.paths().standardOutput();
      const std::string text = line + (csv ? "\r\n" : "\n");
      out->writeAll(text);
    } catch (const runtime::Error& error) {
      outputFailure = runtime::errorLine(std::string(runtime::kStandardStream), error);
    }
  };
  if (csv) put(std::string(kListingCsvHeader));

  FileTurns turns(host, request, walked);
  CapturesInOrder captures(host, request, rules, files, std::string(runtime::kStandardStream),
                           false);
  std::map<std::string, SymbolTotal> symbols;
  long rows = 0;
  const auto all = static_cast<long>(files.size());
  for (std::size_t i = 0; i < files.size() && !outputFailure; ++i) {
    const std::string& file = files[i];
    turns.before(i);
    CapturedFile taken = captures.take(i, progress, {static_cast<long>(i), all, rows});
    if (taken.end.signal != 0) return 128 + taken.end.signal;
    // This has to come before the general failure test: a walked file without a trading day is
    // skipped, while any other file without one goes on to count as failed.
    if (taken.end.failure && walked.walked(i) && taken.converted.noTradingDay) {
      turns.skip(file);
      continue;
    }
    if (taken.end.failure) {
      turns.failed(file, *taken.end.failure);
      continue;
    }
    CaptureDays& days = *taken.days;
    const ListedCapture listed{.path = file,
                               .symbol = days.facts().symbol,
                               .first = days.firstKey(),
                               .last = days.lastKey(),
                               .days = static_cast<long>(days.dayCount()),
                               .counts = taken.converted.counts,
                               .invalidDates = taken.invalidDates,
                               .twice = days.repeatedLines()};
    put(csv ? listedCaptureRow(listed) : listedCaptureText(listed));
    SymbolTotal& total = symbols[listed.symbol];
    ListedSymbol& symbol = total.listed;
    symbol.symbol = listed.symbol;
    ++symbol.captures;
    // A first key of 0 stands for no days; letting it into the minimum would lose the symbol's
    // real first date.
    if (listed.first != 0) {
      symbol.first = symbol.first == 0 ? listed.first : std::min(symbol.first, listed.first);
      symbol.last = std::max(symbol.last, listed.last);
    }
    for (const int key : days.keys()) {
      // A date counts once for the symbol however many captures have it: captures of 252 and 272
      // days that share 22 make 502.
      total.dates.add(dateOfKey(key), symbol.days, symbol.inMoreThanOne);
    }
    symbol.leftOut += listed.counts.leftOut;
    symbol.damaged += listed.counts.damaged;
    symbol.invalidDates += listed.invalidDates;
    symbol.twice += listed.twice;
    // Unlike the symbol's days, this counts shared dates again: the same two captures add 524.
    rows += listed.days;
    if (progress) progress->show({static_cast<long>(i) + 1, all, rows});
  }
  if (!outputFailure) {
    turns.afterLast();
    if (!csv && !symbols.empty()) put("");
    // The map gives the symbols sorted by name, whatever the order of the FILEs.
    for (const auto& [name, total] : symbols) {
      put(csv ? listedSymbolRow(total.listed) : listedSymbolText(total.listed));
    }
  }
  if (outputFailure) turns.fail(*outputFailure);
  if (files.size() > 1 || walked.folderWalked) {
    host.say(listingSummaryText(all, rows, turns.failures()));
    turns.saySkipped();
  }
  return turns.failures() != 0 ? 1 : 0;
}

}  // namespace converter
