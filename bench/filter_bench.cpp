// What the filter costs: the copy of a 32 KB source, against tr making the
// same upper-casing of the same bytes, and the terminal bytes the echo costs.
//
// Both sides are whole runs with their start-up taken out: each iteration
// times a run over the source and a run over an empty one (for the filter a
// source holding only its code 26) and counts the difference. The filter
// runs on a pseudo-terminal with the real clock and real folders, so its one
// keyboard poll per pass is a real system call; the in-memory variant shows
// the same loop on the test terminal.
//
// Counters: source bytes per second; for the echo, the terminal bytes per
// byte echoed, beyond what the same run with the echo off sends.
//
// The floor: the file services read the source ahead, 64 KB in one system
// call, and write the output in records of 128 bytes, each a system call of
// its own (a full disk must stop the copy at the record that does not fit).
// BM_HostRecordIo32K times exactly that read and those 256 writes through
// the same host files, so "copy minus floor" is the filter's own work.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "filter/filter.h"
#include "runtime/text/control_codes.h"
#include "runtime/files/files.h"
#include "runtime/program.h"
#include "runtime/testing/child_process.h"
#include "runtime/testing/pty_driver.h"
#include "runtime/testing/test_host.h"

namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

// The last position a 16-bit count can reach holds the code 26 that ends
// the copy: 32766 bytes of text in lines of 64, then the 26.
constexpr std::size_t kSourceSize = 32767;
// The polls a terminal on a tty hands out at once, at most (one look at the
// terminal in every 16384 polls).
constexpr std::size_t kTerminalPollBudget = 16383;

std::string textSource() {
  const std::string line = "The quick brown fox jumps over the lazy dog, 0123456789 times.\r\n";
  std::string text;
  while (text.size() < kSourceSize - 1) text += line;
  text.resize(kSourceSize - 1);
  text.push_back(runtime::kEndMark);
  return text;
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The names, then the answers: upper case only, and the echo as asked.
std::string dialogueKeys(bool display) {
  return std::string("IN.TXT\rOUT.TXT\r") + "nynnnn" + (display ? "y" : "n");
}

double seconds(Steady::duration d) {
  return std::chrono::duration<double>(d).count();
}

using runtime::testing::HostFolder;

// One whole run of the filter on the pseudo-terminal: its duration, and the
// terminal bytes it sent.
std::pair<Steady::duration, std::size_t> runOnPty(runtime::testing::PtyDriver& pty,
                                                  const fs::path& folder, const std::string& keys) {
  const runtime::testing::PtyDriver::Run run = pty.run(folder, keys, filter::run);
  if (run.status != 0) throw std::runtime_error("filter failed");
  return {run.took, run.sent};
}

void reportCopy(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSourceSize));
}

// The filter on a pseudo-terminal, echo off.
void BM_FilterCopy32K(benchmark::State& state) {
  HostFolder folder;
  runtime::testing::PtyDriver pty;
  const std::string source = textSource();
  for (auto _ : state) {
    writeFile(folder.root() / "IN.TXT", source);
    const auto full = runOnPty(pty, folder.root(), dialogueKeys(false)).first;
    writeFile(folder.root() / "IN.TXT", std::string(1, runtime::kEndMark));
    const auto empty = runOnPty(pty, folder.root(), dialogueKeys(false)).first;
    state.SetIterationTime(std::max(1e-9, seconds(full - empty)));
  }
  reportCopy(state);
}
BENCHMARK(BM_FilterCopy32K)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

// The same on the in-memory terminal and disk: the copy with no system call,
// its polls handed out as a terminal on a tty hands them out.
void BM_FilterCopy32KInMemory(benchmark::State& state) {
  const std::string source = textSource();
  const auto once = [&](const std::string& content) {
    runtime::testing::TestHost host;
    // The polls of the copy as on a tty: handed out many at a time, so that
    // the copy tests for a key as it does for its users.
    host.terminal.handOutPollBudgets(kTerminalPollBudget);
    host.writeFile("IN.TXT", content);
    host.type(dialogueKeys(false));
    const Steady::time_point start = Steady::now();
    if (host.run(filter::run) != 0) throw std::runtime_error("filter failed");
    const Steady::time_point end = Steady::now();
    // The whole source copied, in records.
    if (host.readFile("OUT.TXT").size() < content.size())
      throw std::runtime_error("copy cut short");
    return end - start;
  };
  for (auto _ : state) {
    const auto full = once(source);
    const auto empty = once(std::string(1, runtime::kEndMark));
    state.SetIterationTime(std::max(1e-9, seconds(full - empty)));
  }
  reportCopy(state);
}
BENCHMARK(BM_FilterCopy32KInMemory)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The host reads and writes a 32 KB copy cannot do without: the source read
// ahead in one read of 64 KB and the output's 256 records written, 128 bytes
// each.
void BM_HostRecordIo32K(benchmark::State& state) {
  HostFolder folder;
  writeFile(folder.root() / "IN.TXT", textSource());
  const std::unique_ptr<runtime::platform::Folders> drives = folder.drives();
  runtime::platform::Folders& folders = *drives;
  std::vector<char> ahead(64 * 1024);
  constexpr std::size_t kRecords = (kSourceSize + 1) / runtime::kRecordSize;  // with the end mark
  for (auto _ : state) {
    auto in = folders.openFile(runtime::platform::kNoDrive, "IN.TXT",
                               runtime::platform::OpenMode::Update);
    auto out = folders.openFile(runtime::platform::kNoDrive, "OUT.TXT",
                                runtime::platform::OpenMode::Replace);
    const Steady::time_point start = Steady::now();
    in->readAt(0, ahead);
    for (std::size_t i = 0; i < kRecords; ++i) {
      out->writeAt(i * runtime::kRecordSize,
                   std::span<const char>(ahead.data() + i * runtime::kRecordSize,
                                         runtime::kRecordSize));
    }
    state.SetIterationTime(seconds(Steady::now() - start));
    out->close();
    in->close();
  }
  reportCopy(state);
}
BENCHMARK(BM_HostRecordIo32K)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Drives held in memory, for the filter's own work without the host's file
// system: every file is a string, whatever the drive.
class MemoryFolders final : public runtime::platform::Folders {
 public:
  std::map<std::string, std::shared_ptr<std::string>, std::less<>> files;

  std::vector<std::string> fileNames(char) override {
    std::vector<std::string> names;
    for (const auto& entry : files) names.push_back(entry.first);
    return names;
  }
  std::unique_ptr<runtime::platform::HostFile> openFile(char, std::string_view name,
                                                        runtime::platform::OpenMode mode) override {
    auto& bytes = files[std::string(name)];
    if (!bytes || mode == runtime::platform::OpenMode::Replace) {
      bytes = std::make_shared<std::string>();
    }
    return std::make_unique<File>(bytes);
  }

 private:
  class File final : public runtime::platform::HostFile {
   public:
    explicit File(std::shared_ptr<std::string> bytes) : bytes_(std::move(bytes)) {}
    std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override {
      if (offset >= bytes_->size()) return 0;
      return bytes_->copy(buffer.data(), buffer.size(), offset);
    }
    void writeAt(std::uint64_t offset, std::span<const char> bytes) override {
      if (bytes_->size() < offset + bytes.size()) bytes_->resize(offset + bytes.size());
      std::copy(bytes.begin(), bytes.end(), bytes_->begin() + static_cast<std::ptrdiff_t>(offset));
    }
    void cutTo(std::uint64_t length) noexcept override {
      if (length < bytes_->size()) bytes_->resize(length);
    }
    void close() override {}

   private:
    std::shared_ptr<std::string> bytes_;
  };
};

// The filter on the in-memory terminal with its drives in memory: what the
// copy costs beyond the host's system calls.
void BM_FilterCopy32KMemoryDisk(benchmark::State& state) {
  const std::string source = textSource();
  const auto once = [&](const std::string& content) {
    runtime::testing::FakeClock clock;
    runtime::testing::FakeTerminal terminal(clock);
    MemoryFolders folders;
    folders.files["IN.TXT"] = std::make_shared<std::string>(content);
    terminal.type(dialogueKeys(false));
    runtime::platform::Host host{terminal, clock, folders};
    const Steady::time_point start = Steady::now();
    if (runtime::runProgram(host, filter::run) != 0) throw std::runtime_error("filter failed");
    const Steady::duration took = Steady::now() - start;
    // The content and its end mark, in whole records.
    const std::size_t records = content.size() / runtime::kRecordSize + 1;
    if (folders.files["OUT.TXT"]->size() != records * runtime::kRecordSize) {
      throw std::runtime_error("unexpected output");
    }
    return took;
  };
  for (auto _ : state) {
    const auto full = once(source);
    const auto empty = once(std::string(1, runtime::kEndMark));
    state.SetIterationTime(std::max(1e-9, seconds(full - empty)));
  }
  reportCopy(state);
}
BENCHMARK(BM_FilterCopy32KMemoryDisk)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// tr upper-casing the same bytes, from file to file.
Steady::duration runTr(const fs::path& in, const fs::path& out) {
  const Steady::time_point start = Steady::now();
  const int status = runtime::testing::runWithFiles({"tr", "a-z", "A-Z"}, in, out);
  const Steady::duration took = Steady::now() - start;
  if (status != 0) throw std::runtime_error("tr failed");
  return took;
}

void BM_Tr32K(benchmark::State& state) {
  HostFolder folder;
  writeFile(folder.root() / "IN.TXT", textSource());
  writeFile(folder.root() / "EMPTY.TXT", "");
  for (auto _ : state) {
    const auto full = runTr(folder.root() / "IN.TXT", folder.root() / "OUT.TXT");
    const auto empty = runTr(folder.root() / "EMPTY.TXT", folder.root() / "OUT.TXT");
    state.SetIterationTime(std::max(1e-9, seconds(full - empty)));
  }
  reportCopy(state);
}
// Each iteration spawns tr twice (some 2 ms of wall time for 50 us counted).
BENCHMARK(BM_Tr32K)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.2);

// The echo on a pseudo-terminal: every source byte up to the code 26 is one
// pass and one echoed character (no expansion is asked). The time is the
// whole run with the echo on; the counters give what the echo adds.
void BM_FilterEcho32K(benchmark::State& state) {
  HostFolder folder;
  runtime::testing::PtyDriver pty;
  const std::string source = textSource();
  double extraBytes = 0;
  double extraSeconds = 0;
  for (auto _ : state) {
    writeFile(folder.root() / "IN.TXT", source);
    const auto [shownTime, shown] = runOnPty(pty, folder.root(), dialogueKeys(true));
    const auto [quietTime, quiet] = runOnPty(pty, folder.root(), dialogueKeys(false));
    state.SetIterationTime(seconds(shownTime));
    extraBytes += static_cast<double>(shown) - static_cast<double>(quiet);
    extraSeconds += seconds(shownTime - quietTime);
  }
  const double echoed = static_cast<double>(state.iterations()) * kSourceSize;
  state.counters["terminalBytesPerEchoedByte"] = extraBytes / echoed;
  state.counters["echoNsPerByte"] = extraSeconds * 1e9 / echoed;
  reportCopy(state);
}
BENCHMARK(BM_FilterEcho32K)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
