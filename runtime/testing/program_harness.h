// Runs a program on the in-memory platform for tests and keeps the screens
// it showed along the way (the screen recorder).
//
// Keys are scripted as answers, one group per moment: answer k is typed at
// virtual time (k + 1) x kAnswerSpacing, so that every pause of the program
// (at most the notice's 10.5 s, or an error's 3.3 s) is over before the next
// answer comes, and the keyboard discards of the dialogue see none early.
// When the script runs out and the program waits, the fake terminal hangs
// up: the run ends with status 129.
//
// A snapshot of the screen model is taken whenever the program waits for a
// key, sleeps in a pause, or opens or closes a host file (so the loading and
// WORKING lines, which no wait shows, are caught too).
//
// A fault of the disk comes from FaultFolders (fault_folders.h), given to
// useFolders.
//
//   ProgramHarness h(converter::run);
//   h.host().writeFile("A/QUOTES.TXT", bytes);
//   h.answers({"x", "A", "QUOTES.TXT\r", "\r", "n"});
//   EXPECT_EQ(h.run(), 0);
//   const Snapshot& s = h.first("Press any Key");
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/system.h"
#include "runtime/testing/test_host.h"

namespace runtime::testing {

inline constexpr std::chrono::seconds kAnswerSpacing{20};

struct Snapshot {
  enum class Moment { Wait, Pause, FileOpen, FileClose };
  Moment moment = Moment::Wait;
  std::chrono::nanoseconds when{0};
  std::vector<std::string> rows;  // rows 1-25 at [0]-[24], 80 bytes each
  std::vector<std::array<std::uint8_t, 80>> attributes;
  int cursorRow = 0;
  int cursorColumn = 0;

  // Row 1-25 without trailing blanks.
  std::string row(int row) const;
  std::uint8_t attribute(int row, int column) const;
  bool shows(std::string_view text) const;
};

// Rows 1-25 of an expected screen from a listing of its non-empty rows.
std::vector<std::string> screenOf(const std::vector<std::pair<int, std::string>>& rows);

class ProgramHarness {
 public:
  // The program is the body a main() gives runProgram (program.h).
  explicit ProgramHarness(std::function<void(System&)> program);
  ~ProgramHarness();

  runtime::testing::TestHost& host() { return testHost_; }

  // Answers typed at successive moments (see above), after those given before.
  void answers(const std::vector<std::string>& keys);
  // Keys typed at a virtual time of one's own choosing.
  void typeAt(std::chrono::nanoseconds when, std::string keys) {
    testHost_.typeAt(when, std::move(keys));
  }

  // Called once the program runs, with its system (for tests that reach in).
  void onStart(std::function<void(runtime::System&)> hook) { onStart_ = std::move(hook); }
  // Called before each host file is opened: (drive, name, whether for writing).
  void onOpen(std::function<void(char, std::string_view, bool)> hook) { onOpen_ = std::move(hook); }

  // The program's drives are these folders (which may wrap host().folders,
  // as a fault shim does) instead of the test host's own.
  void useFolders(runtime::platform::Folders& folders);

  // Runs the program to its end; the exit status.
  int run();

  const std::vector<Snapshot>& snapshots() const { return snapshots_; }
  // The first snapshot (at or after index `from`) that shows the text; fails
  // the test when none does.
  const Snapshot& first(std::string_view text, std::size_t from = 0) const;
  std::size_t indexOf(std::string_view text, std::size_t from = 0) const;
  // The last snapshot before the end of the run.
  const Snapshot& last() const;
  // The screen at the end of the run.
  Snapshot finalScreen() const;
  // Bells rung.
  std::uint64_t bells() const;

  void snapshot(Snapshot::Moment moment);

 private:
  struct Decorators;
  std::function<void(System&)> program_;
  runtime::testing::TestHost testHost_;
  std::unique_ptr<Decorators> decorators_;
  runtime::System* system_ = nullptr;
  std::vector<Snapshot> snapshots_;
  std::size_t answerCount_ = 0;
  std::function<void(runtime::System&)> onStart_;
  std::function<void(char, std::string_view, bool)> onOpen_;
  std::uint64_t bellsAtEnd_ = 0;
  std::unique_ptr<Snapshot> final_;
};

}  // namespace runtime::testing
