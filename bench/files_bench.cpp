// The file services against plain stdio on the same 1 MB file, in the same
// run: writing it line by line, reading it line by line, and reading it a
// byte at a time (as the filter does, by 1-byte records).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "runtime/text/control_codes.h"
#include "runtime/files/files.h"
#include "runtime/testing/child_process.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;

// 1 << 20 is 1048576 bytes, which lines of 64 bytes divide exactly: 16384 lines and no remainder.
// A line length that left one would make the file shorter than the byte count the rates are
// reckoned from.
constexpr std::size_t kFileBytes = 1 << 20;
constexpr std::size_t kLineLength = 62;  // 64 bytes a line with CR LF

// A drive A in a temporary folder, and the line written over and over.
struct Bench {
  Bench() {
    fs::create_directory(root / "A");
    // The characters run from '0' (48) to 'Z' (48 + 42 = 90) and then start again, so the 62nd is
    // 'B'. None is a control code, so nothing inside the line can end a line or the file early.
    for (std::size_t i = 0; i < kLineLength; ++i) line += static_cast<char>('0' + i % 43);
  }
  std::string path() const { return (root / "A" / "BENCH.TXT").string(); }
  static constexpr std::size_t lines() { return kFileBytes / (kLineLength + 2); }

  // Besides being what writeServices times, this lays down the file for the reading benchmarks, so
  // each of them can be run alone or in another order.
  void writeThroughServices() {
    // Declared before the Files object that is built on it, so it is destroyed after it.
    const std::unique_ptr<platform::Folders> folders = folder.drives();
    Files files(*folders);
    files.openFile(1, "A:BENCH.TXT", FileMode::Output);
    for (std::size_t i = 0; i < lines(); ++i) files.writeText(1, line, LineEnd::Yes);
    files.closeFile(1);
  }

  testing::HostFolder folder;
  // Must stay below folder: members are initialised in the order they are declared, and this one
  // calls folder.root().
  const fs::path& root = folder.root();
  std::string line;
};

// Built at the first call and shared by every benchmark, so all of them work on the one BENCH.TXT.
Bench& bench() {
  static Bench instance;
  return instance;
}

void writeServices(benchmark::State& state) {
  // Each pass also pays for making the drives and the Files object, not just for the lines.
  for (auto _ : state) bench().writeThroughServices();
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFileBytes));
}

void writeStdio(benchmark::State& state) {
  const std::string& line = bench().line;
  for (auto _ : state) {
    std::FILE* file = std::fopen(bench().path().c_str(), "wb");
    for (std::size_t i = 0; i < Bench::lines(); ++i) {
      std::fwrite(line.data(), 1, line.size(), file);
      std::fwrite("\r\n", 1, 2, file);
    }
    // One byte beyond the kFileBytes that the rate counts.
    std::fputc(runtime::kEndMark, file);
    std::fclose(file);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFileBytes));
}

void readServices(benchmark::State& state) {
  bench().writeThroughServices();
  const std::unique_ptr<platform::Folders> folders = bench().folder.drives();
  Files files(*folders);
  for (auto _ : state) {
    files.openFile(1, "A:BENCH.TXT", FileMode::Input);
    std::size_t count = 0;
    while (!files.atEnd(1)) count += files.readLine(1).size();
    files.closeFile(1);
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFileBytes));
}

void readStdio(benchmark::State& state) {
  bench().writeThroughServices();
  // A line of 64 bytes and its closing null fit with room to spare, so one fgets takes one whole
  // line.
  char buffer[256];
  for (auto _ : state) {
    std::FILE* file = std::fopen(bench().path().c_str(), "rb");
    std::size_t count = 0;
    while (std::fgets(buffer, sizeof buffer, file) != nullptr) count += std::strlen(buffer);
    std::fclose(file);
    benchmark::DoNotOptimize(count);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFileBytes));
}

void readBytesServices(benchmark::State& state) {
  bench().writeThroughServices();
  const std::unique_ptr<platform::Folders> folders = bench().folder.drives();
  Files files(*folders);
  for (auto _ : state) {
    // With records of one byte, record n is the nth byte of the file, counted from 1.
    files.openFile(1, "A:BENCH.TXT", FileMode::Record, 1);
    unsigned sum = 0;
    // Ends by count, after record 1048576, where readBytesStdio runs on to the end of the file.
    for (long n = 1; n <= static_cast<long>(kFileBytes); ++n) {
      sum += static_cast<unsigned char>(files.readRecord(1, n)[0]);
    }
    files.closeFile(1);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFileBytes));
}

void readBytesStdio(benchmark::State& state) {
  bench().writeThroughServices();
  for (auto _ : state) {
    std::FILE* file = std::fopen(bench().path().c_str(), "rb");
    unsigned sum = 0;
    // c is an int so that EOF stays distinct from a byte of 255.
    for (int c = std::getc(file); c != EOF; c = std::getc(file)) sum += static_cast<unsigned>(c);
    std::fclose(file);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kFileBytes));
}

BENCHMARK(writeServices)->Unit(benchmark::kMillisecond);
BENCHMARK(writeStdio)->Unit(benchmark::kMillisecond);
BENCHMARK(readServices)->Unit(benchmark::kMillisecond);
BENCHMARK(readStdio)->Unit(benchmark::kMillisecond);
BENCHMARK(readBytesServices)->Unit(benchmark::kMillisecond);
BENCHMARK(readBytesStdio)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace runtime

BENCHMARK_MAIN();
