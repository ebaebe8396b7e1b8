// Benchmark (not a test): a folder of captures loaded into a new quote
// database (QuoteStore), or made one history (QuoteHistory) written as CSV,
// timed inside the process, with its largest resident size at the end.
// bench/quote_store_bench.sh runs it beside the CSV conversion of the same
// files and beside Python's sqlite3 doing the same inserts.
//
//   quote_store_bench load DATABASE FOLDER [--jobs N] [--rows-per-insert N]
//                     [--page-size N] [--cache-kib N]
//   quote_store_bench history OUTPUT.csv FOLDER [--jobs N] [--memory-kib N]
//   quote_store_bench read FOLDER [--jobs N]        (the captures read only)
//   quote_store_bench synthetic CAPTURES DAYS       (a history of made-up
//                     captures, none on disk: its memory as they grow)
//
// The captures are read by a small reader of the capture's fixed columns
// (a date MM/DD/YY in columns 1-8, then four figures of 10 columns each,
// prices in eighths such as "83 1/4" or decimals such as "25.250"): each
// line after the four header lines whose date is a valid date and whose
// figures all read is a trading day, the texts of its figures the shortest
// decimals of their values ("83.25"). As the program will, workers read the
// files (and take their SHA-256) ahead of the one thread that loads them,
// in the order of their names.
//
// The last line: "rows R, new N, disagreements D, seconds S, max RSS M MB".
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "converter/capture/quote_dates.h"
#include "converter/history/capture_days.h"
#include "converter/history/quote_history.h"
#include "converter/history/quote_store.h"
#include "converter/history/sha256.h"

namespace {

using converter::CaptureDays;
using converter::CaptureFacts;
using converter::TradingDay;

// A figure's 10 columns: "    83 1/4", "  25.250  ", "       589".
std::optional<double> figureOf(std::string_view field) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  field = field.substr(first, field.find_last_not_of(' ') - first + 1);
  double whole = 0;
  const std::size_t space = field.find(' ');
  const std::string_view head = field.substr(0, space);
  const auto [end, error] = std::from_chars(head.data(), head.data() + head.size(), whole);
  if (error != std::errc() || end != head.data() + head.size()) return std::nullopt;
  if (space == std::string_view::npos) return whole;
  const std::string_view fraction = field.substr(space + 1);
  if (fraction.size() != 3 || fraction[1] != '/' || fraction[2] < '1' || fraction[2] > '9' ||
      fraction[0] < '0' || fraction[0] > '9') {
    return std::nullopt;
  }
  return whole + (fraction[0] - '0') / static_cast<double>(fraction[2] - '0');
}

std::string shortest(double value) {
  char digits[32];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, end);
}

std::optional<CaptureDays> readCapture(const std::string& path) {
  std::ifstream input(path, std::ios::binary);
  if (!input) return std::nullopt;
  const std::string bytes{std::istreambuf_iterator<char>(input), {}};
  CaptureFacts facts;
  facts.source = path;
  facts.size = bytes.size();
  facts.sha256 = converter::Sha256::of(bytes);
  const std::string_view text(bytes.data(), std::min(bytes.size(), bytes.find('\x1a')));
  // The symbol: the first line's first word.
  facts.symbol = text.substr(0, text.find_first_of(" \r\n"));
  CaptureDays capture(facts);
  std::size_t start = 0;
  std::string texts[4];
  for (int number = 1; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (number <= 4 || line.size() < 48) continue;
    const std::optional<converter::CalendarDate> date = converter::quoteDate(line.substr(0, 8));
    if (!date) continue;
    TradingDay day{.date = *date, .values = {}, .texts = {}, .line = number};
    bool whole = true;
    for (std::size_t figure = 0; figure < 4 && whole; ++figure) {
      const std::optional<double> value = figureOf(line.substr(8 + 10 * figure, 10));
      whole = value.has_value();
      if (!whole) break;
      day.values[figure] = *value;
      texts[figure] = shortest(*value);
      day.texts[figure] = texts[figure];
    }
    if (whole) capture.add(day);
  }
  return capture;
}

// The captures of the folder's files in name order, read by `jobs` workers
// at most `window` files ahead of the taker.
template <typename Take>
void readInOrder(const std::vector<std::string>& paths, int jobs, Take&& take) {
  const std::size_t window = static_cast<std::size_t>(std::max(1, jobs)) * 8;
  std::vector<std::optional<CaptureDays>> slots(window);
  std::vector<bool> ready(window, false);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t taken = 0;
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (int j = 0; j < std::max(1, jobs); ++j) {
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < paths.size(); i = next++) {
        {
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return i < taken + window; });
        }
        std::optional<CaptureDays> capture = readCapture(paths[i]);
        std::lock_guard lock(mutex);
        slots[i % window] = std::move(capture);
        ready[i % window] = true;
        changed.notify_all();
      }
    });
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::optional<CaptureDays> capture;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return ready[i % window]; });
      capture = std::move(slots[i % window]);
      slots[i % window].reset();
      ready[i % window] = false;
      taken = i + 1;
      changed.notify_all();
    }
    if (capture) take(*capture);
  }
  for (std::thread& worker : workers) worker.join();
}

struct Figures {
  long rows = 0;
  long newDays = 0;
  long disagreements = 0;
};

long maxRssMb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

int option(const std::vector<std::string>& words, const char* name, int fallback) {
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i] == name) return std::stoi(words[i + 1]);
  }
  return fallback;
}

std::vector<std::string> filesOf(const std::string& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

int run(const std::vector<std::string>& words) {
  if (words.size() < 2) {
    std::cerr << "usage: quote_store_bench load|history|read|synthetic ...\n";
    return 2;
  }
  const std::string& mode = words[0];
  const auto start = std::chrono::steady_clock::now();
  Figures figures;
  const int jobs = option(words, "--jobs", 4);
  if (mode == "load" && words.size() >= 3) {
    converter::StoreOptions options;
    options.tuning.rowsPerInsert = option(words, "--rows-per-insert", options.tuning.rowsPerInsert);
    options.tuning.pageSize = option(words, "--page-size", options.tuning.pageSize);
    options.tuning.cacheKib = option(words, "--cache-kib", options.tuning.cacheKib);
    std::filesystem::remove(words[1]);
    std::string failure;
    std::unique_ptr<converter::QuoteStore> store =
        converter::QuoteStore::open(words[1], options, failure);
    if (!store) {
      std::cerr << failure << "\n";
      return 1;
    }
    std::unique_ptr<converter::QuoteHistory> history = converter::QuoteHistory::make(failure);
    if (!history) {
      std::cerr << failure << "\n";
      return 1;
    }
    // As the program loads them: each capture added to the load and to its
    // history, then the history merged into the database.
    readInOrder(filesOf(words[2]), jobs, [&](CaptureDays& capture) {
      figures.disagreements += static_cast<long>(capture.disagreements().size());
      if (store->loadedAs(capture.facts())) return;
      store->addCapture(capture);
      history->add(capture);
      figures.rows += static_cast<long>(capture.dayCount());
    });
    const std::vector<converter::CaptureLoad> loads =
        store->load(*history, [&](const converter::Disagreement&) { ++figures.disagreements; });
    for (const converter::CaptureLoad& load : loads) figures.newDays += load.newDays;
    if (!store->commit()) {
      std::cerr << store->failure() << "\n";
      return 1;
    }
  } else if (mode == "history" && words.size() >= 3) {
    converter::HistoryTuning tuning;
    tuning.memoryKib = option(words, "--memory-kib", tuning.memoryKib);
    std::string failure;
    std::unique_ptr<converter::QuoteHistory> history =
        converter::QuoteHistory::make(failure, tuning);
    if (!history) {
      std::cerr << failure << "\n";
      return 1;
    }
    readInOrder(filesOf(words[2]), jobs, [&](CaptureDays& capture) {
      figures.disagreements += static_cast<long>(capture.disagreements().size());
      history->add(capture);
    });
    const double added =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("captures added in %.3f s\n", added);
    std::FILE* csv = std::fopen(words[1].c_str(), "wb");
    if (csv == nullptr) return 1;
    std::fputs("Symbol,Date,High,Low,Close,Volume,Source\r\n", csv);
    const bool read = history->read(
        [&](const converter::HistoryRow& row) {
          const std::string date = converter::isoDate(row.date);
          std::fprintf(csv, "%.*s,%s,%.*s,%.*s,%.*s,%.*s,%.*s\r\n",
                       static_cast<int>(row.symbol.size()), row.symbol.data(), date.c_str(),
                       static_cast<int>(row.texts[0].size()), row.texts[0].data(),
                       static_cast<int>(row.texts[1].size()), row.texts[1].data(),
                       static_cast<int>(row.texts[2].size()), row.texts[2].data(),
                       static_cast<int>(row.texts[3].size()), row.texts[3].data(),
                       static_cast<int>(row.source.size()), row.source.data());
          ++figures.rows;
        },
        [&](const converter::Disagreement&) { ++figures.disagreements; });
    std::fclose(csv);
    if (!read) {
      std::cerr << history->failure() << "\n";
      return 1;
    }
  } else if (mode == "read") {
    readInOrder(filesOf(words[1]), jobs, [&](CaptureDays& capture) {
      figures.rows += static_cast<long>(capture.dayCount());
    });
  } else if (mode == "synthetic" && words.size() >= 3) {
    const int captures = std::stoi(words[1]);
    const int days = std::stoi(words[2]);
    std::string failure;
    std::unique_ptr<converter::QuoteHistory> history = converter::QuoteHistory::make(failure);
    if (!history) {
      std::cerr << failure << "\n";
      return 1;
    }
    std::string texts[4];
    for (int c = 0; c < captures; ++c) {
      CaptureFacts facts;
      facts.source = "captures/" + std::to_string(c / 100) + "/Q" + std::to_string(c) + ".TXT";
      facts.symbol = "S" + std::to_string(c % 500);
      CaptureDays capture(facts);
      // Consecutive days from a start of the capture's own, so that the
      // captures of a symbol overlap.
      const int first = (c * 37) % 20000;
      for (int d = 0; d < days; ++d) {
        const int serial = first + d;
        const converter::CalendarDate date{1970 + serial / 336, 1 + serial / 28 % 12,
                                           1 + serial % 28};
        const double price = 10 + (serial % 800) / 8.0;
        TradingDay day{.date = date, .values = {price + 1, price - 1, price, 1000.0 + d},
                       .texts = {}, .line = 5 + d};
        for (std::size_t figure = 0; figure < 4; ++figure) {
          texts[figure] = shortest(day.values[figure]);
          day.texts[figure] = texts[figure];
        }
        capture.add(day);
      }
      history->add(capture);
    }
    history->read([&](const converter::HistoryRow&) { ++figures.rows; },
                  [&](const converter::Disagreement&) { ++figures.disagreements; });
  } else {
    std::cerr << "quote_store_bench: " << mode << ": no such mode, or too few arguments\n";
    return 2;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("rows %ld, new %ld, disagreements %ld, seconds %.3f, max RSS %ld MB\n", figures.rows,
              figures.newDays, figures.disagreements, seconds, maxRssMb());
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return run(std::vector<std::string>(argv + 1, argv + argc)); }
