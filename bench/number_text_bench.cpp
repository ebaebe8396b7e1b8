// Reading and printing DIF cells: this conversion against glibc's strtod and
// snprintf("%.16g"), and against the C++ library's std::from_chars and
// std::to_chars (general, 16 digits), on the same texts, in the same run. The cells are what
// the quote converter hands the DIF writer: prices with their eighths turned
// into decimals, volumes, dates behind the text marker, header lines.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/numbers/number_text.h"

namespace {

std::vector<std::string> quoteCells() {
  const char* prices[] = {"    23.125", "    22.750", "    23.000", "    45.875", "   112.500",
                          "     3.375", "    22.875", "    23.250", "  23.125  ", "  22.75   ",
                          "  23.00   ", "     7.625", "   101.000", "    45.500", "    19.250"};
  const char* volumes[] = {"    123456", "     98765", "      4321", "   1502300", "     77100"};
  std::vector<std::string> cells = {"TITLE LINE", "", "HEADINGS", " -----", ""};
  // One data row per trading day: date, three prices, volume.
  for (int day = 0; day < 60; ++day) {
    char date[16];
    std::snprintf(date, sizeof date, "\"%02d/%02d/84  ", 1 + day / 28, 1 + day % 28);
    cells.emplace_back(date);
    for (int p = 0; p < 3; ++p) cells.emplace_back(prices[(day * 3 + p) % 15]);
    cells.emplace_back(volumes[day % 5]);
  }
  return cells;
}

void runtimeConversion(benchmark::State& state, const std::vector<std::string>& cells) {
  for (auto _ : state) {
    for (const std::string& cell : cells) {
      const runtime::Double value = runtime::parseNumber(cell);
      std::string text = runtime::numberText(value, 'E');
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(cells.size()));
}

void glibcConversion(benchmark::State& state, const std::vector<std::string>& cells) {
  for (auto _ : state) {
    for (const std::string& cell : cells) {
      const double value = std::strtod(cell.c_str(), nullptr);
      char text[32];
      std::snprintf(text, sizeof text, "%.16g", value);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(cells.size()));
}

// std::from_chars skips no blanks, where strtod and the run-time do, so the
// leading blanks of a cell are passed over first; a cell it cannot read is 0,
// as it is for the other two.
void charconvConversion(benchmark::State& state, const std::vector<std::string>& cells) {
  for (auto _ : state) {
    for (const std::string& cell : cells) {
      const char* first = cell.data();
      const char* last = first + cell.size();
      while (first != last && *first == ' ') ++first;
      double value = 0;
      if (std::from_chars(first, last, value).ec != std::errc{}) value = 0;
      char text[32];
      const std::to_chars_result printed =
          std::to_chars(text, text + sizeof text, value, std::chars_format::general, 16);
      benchmark::DoNotOptimize(text);
      benchmark::DoNotOptimize(printed.ptr);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(cells.size()));
}

void BM_QuoteCells_Runtime(benchmark::State& state) {
  runtimeConversion(state, quoteCells());
}
void BM_QuoteCells_Glibc(benchmark::State& state) {
  glibcConversion(state, quoteCells());
}
void BM_QuoteCells_FromCharsToChars(benchmark::State& state) {
  charconvConversion(state, quoteCells());
}
BENCHMARK(BM_QuoteCells_Runtime);
BENCHMARK(BM_QuoteCells_Glibc);
BENCHMARK(BM_QuoteCells_FromCharsToChars);

// The long texts: 40 digits, with exponents that make the big-integer steps
// largest (a deep quotient by 5^k, a big product by 5^k, a truncated text).
const std::vector<std::string>& longTexts() {
  static const std::vector<std::string> texts = {
      "1234567890123456789012345678901234567890E-55",
      "9876543210987654321098765432109876543210E-16",
      ".1234567890123456789012345678901234567890E38",
      "1.701411834604692293705040622810614988799E38",
      // Not 40 digits (the last would fall below 10^-55), but the smallest
      // value, whose printing takes the longest big-integer route.
      "2.9387358770557188E-39",
  };
  return texts;
}

void BM_LongText_Runtime(benchmark::State& state) {
  runtimeConversion(state, {longTexts()[static_cast<std::size_t>(state.range(0))]});
}
void BM_LongText_Glibc(benchmark::State& state) {
  glibcConversion(state, {longTexts()[static_cast<std::size_t>(state.range(0))]});
}
BENCHMARK(BM_LongText_Runtime)->DenseRange(0, 4);
BENCHMARK(BM_LongText_Glibc)->DenseRange(0, 4);

}  // namespace
