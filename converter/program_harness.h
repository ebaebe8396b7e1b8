// Runs the converter on the in-memory platform for tests and keeps the
// screens it showed along the way.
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
//   ProgramHarness h;
//   h.writeQuoteFile("A/QUOTES.TXT", lines);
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

#include "converter/dif_writer.h"
#include "converter/program.h"
#include "runtime/testing/test_host.h"

namespace converter::testing {

inline constexpr std::chrono::seconds kAnswerSpacing{20};

// The text marker as a string, short for building table rows in tests:
// M + "01/03/84" is a date cell.
inline const std::string M(1, kTextMarker);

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

// A quote file's bytes: the lines joined by CR LF, each line ended.
std::string fileOf(const std::vector<std::string>& lines);

// Runs a part of the converter on the host: the program is set up as at
// start-up (settings made, trap armed, screen cleared), then `part` runs with
// it, then the program ends. The exit status.
int runPart(runtime::testing::TestHost& host, const std::function<void(Program&)>& part);

class ProgramHarness {
 public:
  ProgramHarness();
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

  // From now on every read of a host file raises this error (0: none).
  void failReadsWith(int code) { failReadsWith_ = code; }
  // The same for every write.
  void failWritesWith(int code) { failWritesWith_ = code; }

  // Runs the converter to its end; the exit status.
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
  runtime::testing::TestHost testHost_;
  std::unique_ptr<Decorators> decorators_;
  runtime::System* system_ = nullptr;
  std::vector<Snapshot> snapshots_;
  std::size_t answerCount_ = 0;
  std::function<void(runtime::System&)> onStart_;
  std::function<void(char, std::string_view, bool)> onOpen_;
  std::uint64_t bellsAtEnd_ = 0;
  int failReadsWith_ = 0;
  int failWritesWith_ = 0;
  std::unique_ptr<Snapshot> final_;
};

}  // namespace converter::testing
