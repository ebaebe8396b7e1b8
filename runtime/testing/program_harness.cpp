/*
 * Runs a program body on the in-memory host behind thin decorators of its terminal, clock and
 * folders, and collects the screens it showed. Blocking reads, sleeps, file opens and closes call
 * back into ProgramHarness::snapshot before they go on to the test host. The snapshot copies the
 * live screen model of the running system, which run makes known through system_ just before the
 * body starts. Answers and the start hook are given before run, and the searches afterwards read
 * the collected snapshots.
 */
#include "runtime/testing/program_harness.h"

#include <gtest/gtest.h>

#include "runtime/platform/clock.h"
#include "runtime/platform/folders.h"
#include "runtime/platform/terminal.h"
#include "runtime/program.h"

namespace runtime::testing {
namespace {

using std::chrono::nanoseconds;

// Turns the model's 1-based rows and columns into 0-based entries of a copy, which stays as it is
// while the program draws on. An attribute row has 80 entries, so kColumns may not exceed 80.
Snapshot capture(const runtime::ScreenModel& model, Snapshot::Moment moment, nanoseconds when) {
  Snapshot s;
  s.moment = moment;
  s.when = when;
  for (int row = 1; row <= runtime::kRows; ++row) {
    s.rows.push_back(model.rowText(row));
    std::array<std::uint8_t, 80> attributes{};
    for (int column = 1; column <= runtime::kColumns; ++column) {
      attributes[static_cast<std::size_t>(column - 1)] = model.cell(row, column).attribute;
    }
    s.attributes.push_back(attributes);
  }
  s.cursorRow = model.cursorRow();
  s.cursorColumn = model.cursorColumn();
  return s;
}

// Leaves the moment and the time out, so two snapshots that differ only in these count as the same
// screen.
bool sameScreen(const Snapshot& a, const Snapshot& b) {
  return a.rows == b.rows && a.attributes == b.attributes && a.cursorRow == b.cursorRow &&
         a.cursorColumn == b.cursorColumn;
}

}  // namespace

// Row 0 turns into a huge index in the cast, so at() throws std::out_of_range for it just as for a
// row past the end.
std::string Snapshot::row(int r) const {
  std::string text = rows.at(static_cast<std::size_t>(r - 1));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::uint8_t Snapshot::attribute(int r, int column) const {
  return attributes.at(static_cast<std::size_t>(r - 1)).at(static_cast<std::size_t>(column - 1));
}

// Each row is searched by itself, so a text that runs on from one row into the next is not found.
bool Snapshot::shows(std::string_view text) const {
  for (const std::string& r : rows) {
    if (r.find(text) != std::string::npos) return true;
  }
  return false;
}

// Rows not listed stay empty strings, not 80 blanks, so the result compares with rows read through
// Snapshot::row and not with the padded Snapshot::rows. A row listed twice keeps its last text,
// and one outside the screen throws std::out_of_range.
std::vector<std::string> screenOf(const std::vector<std::pair<int, std::string>>& rows) {
  std::vector<std::string> screen(runtime::kRows);
  for (const auto& [row, text] : rows) screen.at(static_cast<std::size_t>(row - 1)) = text;
  return screen;
}

// The program sees the test host through these: each passes every call on
// and takes a snapshot first where the program has stopped to wait, to pause
// or to touch a file.
struct ProgramHarness::Decorators {
  class Terminal : public runtime::platform::Terminal {
   public:
    Terminal(ProgramHarness& h, runtime::platform::Terminal& inner) : h_(h), inner_(inner) {}
    void write(std::string_view bytes) override { inner_.write(bytes); }
    std::string read(std::optional<nanoseconds> timeout) override {
      // No timeout means a wait without limit. A zero timeout is a mere poll and takes no
      // snapshot, or a program that polls in a loop would have its screen copied on every turn.
      if (!timeout || *timeout > nanoseconds{0}) h_.snapshot(Snapshot::Moment::Wait);
      return inner_.read(timeout);
    }
    runtime::platform::TerminalSize size() override { return inner_.size(); }
    int pendingSignal() override { return inner_.pendingSignal(); }
    bool inputMayBePending() override { return inner_.inputMayBePending(); }
    runtime::platform::PollBudget takePollBudget() override { return inner_.takePollBudget(); }

   private:
    ProgramHarness& h_;
    runtime::platform::Terminal& inner_;
  };

  class Clock : public runtime::platform::Clock {
   public:
    Clock(ProgramHarness& h, runtime::platform::Clock& inner) : h_(h), inner_(inner) {}
    runtime::platform::LocalTime localTime() override { return inner_.localTime(); }
    nanoseconds now() override { return inner_.now(); }
    void sleepFor(nanoseconds duration) override {
      // Taken before the sleep, so the snapshot carries the time at which the pause began.
      h_.snapshot(Snapshot::Moment::Pause);
      inner_.sleepFor(duration);
    }

   private:
    ProgramHarness& h_;
    runtime::platform::Clock& inner_;
  };

  class HostFile : public runtime::platform::HostFile {
   public:
    HostFile(ProgramHarness& h, std::unique_ptr<runtime::platform::HostFile> inner)
        : h_(h), inner_(std::move(inner)) {}
    std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override {
      return inner_->readAt(offset, buffer);
    }
    void writeAt(std::uint64_t offset, std::span<const char> bytes) override {
      inner_->writeAt(offset, bytes);
    }
    void cutTo(std::uint64_t length) noexcept override { inner_->cutTo(length); }
    void close() override {
      h_.snapshot(Snapshot::Moment::FileClose);
      inner_->close();
    }

   private:
    ProgramHarness& h_;
    std::unique_ptr<runtime::platform::HostFile> inner_;
  };

  class Folders : public runtime::platform::Folders {
   public:
    Folders(ProgramHarness& h, runtime::platform::Folders& inner) : h_(h), inner_(&inner) {}
    std::vector<std::string> fileNames(char drive) override { return inner_->fileNames(drive); }
    std::unique_ptr<runtime::platform::HostFile> openFile(
        char drive, std::string_view hostName, runtime::platform::OpenMode mode) override {
      // The snapshot and the hook come before the inner open, so both have happened even if that
      // open throws. The hook is told "writing" for every mode other than Read.
      h_.snapshot(Snapshot::Moment::FileOpen);
      if (h_.onOpen_) h_.onOpen_(drive, hostName, mode != runtime::platform::OpenMode::Read);
      return std::make_unique<HostFile>(h_, inner_->openFile(drive, hostName, mode));
    }
    // A file opened earlier keeps the inner file it came with; only later calls go to the new
    // folders, which must outlive their use here.
    void useInner(runtime::platform::Folders& inner) { inner_ = &inner; }

   private:
    ProgramHarness& h_;
    runtime::platform::Folders* inner_;
  };

  Decorators(ProgramHarness& h, runtime::testing::TestHost& t)
      : terminal(h, t.terminal), clock(h, t.clock), folders(h, t.folders) {}
  Terminal terminal;
  Clock clock;
  Folders folders;
  runtime::platform::Host host{terminal, clock, folders};
};

// The decorators hold references into testHost_, so that member has to be declared, and thereby
// built, before decorators_. They only store the reference to the harness here, which is not yet
// complete.
ProgramHarness::ProgramHarness(std::function<void(System&)> program)
    : program_(std::move(program)), decorators_(std::make_unique<Decorators>(*this, testHost_)) {
  testHost_.makeDrive('A');
  testHost_.clock.setLocalTime({13, 5, 59, 72});
}

ProgramHarness::~ProgramHarness() = default;

void ProgramHarness::useFolders(runtime::platform::Folders& folders) {
  decorators_->folders.useInner(folders);
}

// The count runs on across calls: two answers in a first call come at 20 s and 40 s, and the next
// call starts at 60 s.
void ProgramHarness::answers(const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    ++answerCount_;
    testHost_.typeAt(kAnswerSpacing * static_cast<long>(answerCount_), key);
  }
}

int ProgramHarness::run() {
  const int status = runtime::runProgram(decorators_->host, [this](runtime::System& system) {
    // From here on snapshot() has a screen to copy; the start hook runs after this, so what it
    // does can be captured too.
    system_ = &system;
    if (onStart_) onStart_(system);
    try {
      program_(system);
    } catch (...) {
      // The screen as the program leaves it, before the system goes.
      final_ = std::make_unique<Snapshot>(
          capture(system.console().screen(), Snapshot::Moment::Wait, testHost_.clock.now()));
      bellsAtEnd_ = system.console().screen().bellCount();
      throw;
    }
  });
  system_ = nullptr;
  return status;
}

void ProgramHarness::snapshot(Snapshot::Moment moment) {
  // Host calls made before the body starts have no system to copy from and are passed over.
  if (system_ == nullptr) return;
  Snapshot s = capture(system_->console().screen(), moment, testHost_.clock.now());
  // Only the latest snapshot is compared. A repeated screen keeps its first moment and time, while
  // a screen that comes back after a different one is stored again.
  if (!snapshots_.empty() && sameScreen(snapshots_.back(), s)) return;
  snapshots_.push_back(std::move(s));
}

std::size_t ProgramHarness::indexOf(std::string_view text, std::size_t from) const {
  for (std::size_t i = from; i < snapshots_.size(); ++i) {
    if (snapshots_[i].shows(text)) return i;
  }
  return snapshots_.size();
}

// The failure does not stop the test, so the caller still needs a valid reference. It gets a
// static blank screen of full size, on which row() and attribute() work as usual.
const Snapshot& ProgramHarness::first(std::string_view text, std::size_t from) const {
  const std::size_t i = indexOf(text, from);
  if (i == snapshots_.size()) {
    ADD_FAILURE() << "no screen shows \"" << text << "\"";
    static const Snapshot kEmpty = [] {
      Snapshot s;
      s.rows.assign(runtime::kRows, std::string(runtime::kColumns, ' '));
      s.attributes.resize(runtime::kRows);
      return s;
    }();
    return kEmpty;
  }
  return snapshots_[i];
}

// Needs at least one snapshot, as back() on an empty vector is undefined.
const Snapshot& ProgramHarness::last() const {
  return snapshots_.back();
}

// Without a captured screen this is a default Snapshot with no rows at all, on which row() throws.
Snapshot ProgramHarness::finalScreen() const {
  return final_ ? *final_ : Snapshot{};
}

std::uint64_t ProgramHarness::bells() const {
  return bellsAtEnd_;
}

}  // namespace runtime::testing
