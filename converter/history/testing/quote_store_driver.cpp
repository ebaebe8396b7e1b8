// A test program that loads capture files of a plain form into a quote
// database (QuoteStore), or makes their history (QuoteHistory) as a CSV
// table, so that a test can read the results back with Python's sqlite3
// and csv modules (quote_store_readback_test.py). Built only for the tests.
//
//   quote_store_driver [--keep-existing] [--loaded-at TEXT] DATABASE INPUT...
//   quote_store_driver --history OUTPUT.csv INPUT...
//
// Each INPUT is a capture's first line (its symbol is that line's first
// word, as captureSymbol reads it), then one trading day per line: an ISO
// date and the four figures' texts, separated by tabs.
//
//   QVX  QUILLVALE EXPRESS CORP
//   1984-01-03<TAB>23.5<TAB>22.75<TAB>23<TAB>6214
//
// A capture's name is its INPUT as given, its size and SHA-256 those of its
// bytes. Standard output gets a line for each capture loaded ("A.TXT: 3 new,
// 0 same, 0 replaced, 0 kept", or the sentence of one skipped) and the
// sentence of each disagreement; standard error the failure. Status 0, or 1
// after a failure (nothing committed), or 2 for wrong arguments.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "converter/capture/capture_symbol.h"
#include "converter/capture/trading_day.h"
#include "converter/history/capture_days.h"
#include "converter/history/quote_history.h"
#include "converter/history/quote_store.h"
#include "converter/history/sha256.h"

namespace converter {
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

int number(std::string_view digits) {
  int value = 0;
  for (const char digit : digits) value = value * 10 + (digit - '0');
  return value;
}

// The capture of a file, or none with a line on standard error.
std::optional<CaptureDays> captureOfFile(const std::string& path) {
  std::ifstream input(path, std::ios::binary);
  if (!input) {
    std::cerr << path << ": cannot be read\n";
    return std::nullopt;
  }
  const std::string bytes{std::istreambuf_iterator<char>(input), {}};
  std::string why;
  CaptureFacts facts;
  facts.source = path;
  facts.size = bytes.size();
  facts.sha256 = Sha256::of(bytes, &why);
  if (facts.sha256.empty()) {
    std::cerr << path << ": " << why << "\n";
    return std::nullopt;
  }
  std::istringstream lines(bytes);
  std::string line;
  std::getline(lines, line);
  facts.symbol = captureSymbol(line);
  CaptureDays capture(facts);
  for (int number_ = 2; std::getline(lines, line); ++number_) {
    const std::vector<std::string_view> cells = fields(line);
    if (cells.size() != 5 || cells[0].size() != 10) {
      std::cerr << path << ": line " << number_ << " is no day\n";
      return std::nullopt;
    }
    TradingDay day{.date = {number(cells[0].substr(0, 4)), number(cells[0].substr(5, 2)),
                            number(cells[0].substr(8, 2))},
                   .values = {},
                   .texts = {cells[1], cells[2], cells[3], cells[4]},
                   .line = number_};
    for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
      const std::optional<double> value = figureValueOf(day.texts[figure]);
      if (!value) {
        std::cerr << path << ": line " << number_ << " has a figure that is no number\n";
        return std::nullopt;
      }
      day.values[figure] = *value;
    }
    capture.add(day);
  }
  return capture;
}

void tell(const std::vector<Disagreement>& disagreements) {
  for (const Disagreement& d : disagreements) std::cout << disagreementText(d) << "\n";
}

int load(const std::string& database, const std::vector<std::string>& inputs,
         const StoreOptions& options) {
  std::string failure;
  std::unique_ptr<QuoteStore> store = QuoteStore::open(database, options, failure);
  if (!store) {
    std::cerr << failure << "\n";
    return 1;
  }
  for (const std::string& input : inputs) {
    std::optional<CaptureDays> capture = captureOfFile(input);
    if (!capture) return 1;
    const CaptureLoad loaded = store->load(*capture);
    if (loaded.result == LoadResult::Failed) break;
    if (loaded.result == LoadResult::AlreadyLoaded) {
      std::cout << QuoteStore::alreadyLoadedText(input, database, loaded.earlier) << "\n";
      continue;
    }
    std::cout << input << ": " << loaded.newDays << " new, " << loaded.sameDays << " same, "
              << loaded.replacedDays << " replaced, " << loaded.keptDays << " kept\n";
    tell(capture->disagreements());
    tell(loaded.disagreements);
  }
  if (!store->commit()) {
    std::cerr << store->failure() << "\n";
    return 1;
  }
  return 0;
}

std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

int history(const std::string& output, const std::vector<std::string>& inputs) {
  std::string failure;
  std::unique_ptr<QuoteHistory> history = QuoteHistory::make(failure);
  if (!history) {
    std::cerr << failure << "\n";
    return 1;
  }
  for (const std::string& input : inputs) {
    std::optional<CaptureDays> capture = captureOfFile(input);
    if (!capture) return 1;
    tell(capture->disagreements());
    history->add(*capture);
  }
  std::ofstream csv(output, std::ios::binary);
  csv << "Symbol,Date,High,Low,Close,Volume,Source\r\n";
  const bool read = history->read(
      [&](const HistoryRow& row) {
        csv << csvField(row.symbol) << "," << isoDate(row.date);
        for (const std::string_view text : row.texts) csv << "," << csvField(text);
        csv << "," << csvField(row.source) << "\r\n";
      },
      [](const Disagreement& d) { std::cout << disagreementText(d) << "\n"; });
  if (!read) {
    std::cerr << history->failure() << "\n";
    return 1;
  }
  return 0;
}

int run(const std::vector<std::string>& words) {
  StoreOptions options;
  std::string historyOutput;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--keep-existing") {
      options.keepExisting = true;
    } else if (words[i] == "--loaded-at" && i + 1 < words.size()) {
      options.loadedAt = words[++i];
    } else if (words[i] == "--history" && i + 1 < words.size()) {
      historyOutput = words[++i];
    } else {
      paths.push_back(words[i]);
    }
  }
  if (!historyOutput.empty()) return history(historyOutput, paths);
  if (paths.empty()) {
    std::cerr << "usage: quote_store_driver [--keep-existing] [--loaded-at TEXT] DATABASE "
                 "INPUT...\n       quote_store_driver --history OUTPUT.csv INPUT...\n";
    return 2;
  }
  return load(paths[0], std::vector<std::string>(paths.begin() + 1, paths.end()), options);
}

}  // namespace
}  // namespace converter

int main(int argc, char** argv) {
  return converter::run(std::vector<std::string>(argv + 1, argv + argc));
}
