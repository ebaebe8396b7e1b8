// One conversion from the Enter at the file prompt to the output-name prompt
// (loading 250 lines from a real drive folder, converting them into the
// table, with every screen line drawn on the in-memory terminal; no pauses
// lie on that road), against reading the same file line by line with plain
// stdio, in the same run. Then the DIF file of that table: its bytes in
// blocks, and its cells' lines against the cells read and printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "converter/dialogue/conversion.h"
#include "converter/dialogue/program.h"
#include "converter/dialogue/screens.h"
#include "converter/writers/dif_writer.h"
#include "runtime/numbers/number_text.h"
#include "runtime/testing/child_process.h"
#include "runtime/testing/test_host.h"

namespace converter {
namespace {

// A quote file of four header lines and 246 trading days, then the trailing
// lines of a capture: 250 lines are loaded.
std::string quoteFile() {
  std::string bytes =
      "QVX  QUILLVALE EXPRESS CORP  DAILY HISTORICAL QUOTES\r\n\r\n"
      "DATE        HIGH      LOW       CLOSE     VOLUME (100S)\r\n"
      " --------  --------  --------  --------  --------\r\n";
  const char* fractions[] = {"    ", " 1/8", " 1/4", " 3/8", " 1/2", " 5/8", " 3/4", " 7/8"};
  for (int day = 0; day < 246; ++day) {
    char line[64];
    std::snprintf(line, sizeof line, "%02d/%02d/84%6d%s%6d%s%6d%s%10d\r\n", 1 + day / 21,
                  1 + day % 21, 20 + day % 7, fractions[day % 8], 19 + day % 5,
                  fractions[(day + 3) % 8], 20 + day % 6, fractions[(day + 5) % 8],
                  1000 + day * 37);
    bytes += line;
  }
  bytes += "\r\n\r\n\x1b[0m END\r\nNO CARRIER\r\n\x1a";
  return bytes;
}

// A folder of its own with drive A in it (removed at the end), its drives
// those of the real host.
struct Bench {
  Bench() {
    std::filesystem::create_directory(folder.root() / "A");
    std::ofstream(quotePath(), std::ios::binary) << quoteFile();
    startup(program);
  }
  std::string quotePath() const { return (folder.root() / "A" / "QUOTES.TXT").string(); }

  runtime::testing::HostFolder folder;
  std::unique_ptr<runtime::platform::Folders> folders = folder.drives();
  runtime::testing::TestHost host;
  runtime::platform::Host onDisk{host.terminal, host.clock, *folders};
  runtime::System system{onDisk};
  Program program{system, {}, {}};
};

Bench& bench() {
  static Bench instance;
  return instance;
}

void conversionToOutputPrompt(benchmark::State& state) {
  Program& program = bench().program;
  for (auto _ : state) {
    program.conversion = {};
    program.conversion.driveText = "A:";
    program.conversion.typedName = "QUOTES.TXT";
    program.conversion.inputPath = "A:QUOTES.TXT";
    benchmark::DoNotOptimize(runConversion(program));
    if (program.conversion.table.rowCount() != 250) state.SkipWithError("not 250 rows");
  }
}

void readWithStdio(benchmark::State& state) {
  const std::string path = bench().quotePath();
  for (auto _ : state) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    char line[512];
    int lines = 0;
    while (std::fgets(line, sizeof line, file) != nullptr) ++lines;
    std::fclose(file);
    benchmark::DoNotOptimize(lines);
  }
}

// The table of the 250 lines, converted once.
const QuoteTable& convertedTable() {
  static const QuoteTable* table = [] {
    Program& program = bench().program;
    program.conversion = {};
    program.conversion.driveText = "A:";
    program.conversion.typedName = "QUOTES.TXT";
    program.conversion.inputPath = "A:QUOTES.TXT";
    runConversion(program);
    return &program.conversion.table;
  }();
  return *table;
}

void difBytesOfTable(benchmark::State& state) {
  const QuoteTable& table = convertedTable();
  for (auto _ : state) {
    std::size_t bytes = 0;
    writeDifBytes(table, [&](std::string_view block) { bytes += block.size(); });
    benchmark::DoNotOptimize(bytes);
  }
}

// Every cell of the table as its two lines, and, beside it, every cell read
// and printed by the general reading: the same items.
void difValuesOfCells(benchmark::State& state) {
  const QuoteTable& table = convertedTable();
  for (auto _ : state) {
    for (const StoredRow& row : table.rows) {
      for (const runtime::StoredText& cell : row) benchmark::DoNotOptimize(difValue(cell.text()));
    }
  }
  state.SetItemsProcessed(state.iterations() * table.rowCount() * kFieldCount);
}

void cellsReadAndPrinted(benchmark::State& state) {
  const QuoteTable& table = convertedTable();
  for (auto _ : state) {
    for (const StoredRow& row : table.rows) {
      for (const runtime::StoredText& cell : row) {
        const runtime::NumberReading reading = runtime::readNumber(cell.text());
        benchmark::DoNotOptimize(runtime::numberItem(reading.value, 'E'));
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * table.rowCount() * kFieldCount);
}

BENCHMARK(conversionToOutputPrompt)->Unit(benchmark::kMicrosecond);
BENCHMARK(readWithStdio)->Unit(benchmark::kMicrosecond);
BENCHMARK(difBytesOfTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(difValuesOfCells);
BENCHMARK(cellsReadAndPrinted);

}  // namespace
}  // namespace converter

BENCHMARK_MAIN();
