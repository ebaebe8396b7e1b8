/*
 * Passes folder and file operations on to inner_ while counting them by kind, and makes the n_-th
 * operation of kind step_ fail. Open files count into the FaultFolders that made them, so it must
 * outlive them. The counts of one run tell forEachFault which faults to try in later ones.
 */
#include "runtime/testing/fault_folders.h"

#include <cerrno>
#include <limits>

#include "runtime/errors/errors.h"
#include "runtime/platform/posix/posix_folders.h"

namespace runtime::testing {

class FaultFolders::File : public platform::HostFile {
 public:
  File(FaultFolders& faults, std::unique_ptr<platform::HostFile> inner)
      : faults_(faults), inner_(std::move(inner)) {
    // Reached only once the inner open has succeeded, so a failed open leaves live_ alone.
    ++faults_.live_;
  }
  ~File() override { letGo(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override {
    // A read of many blocks stops short before the one chosen to fail, as a
    // host read stops before a spot it cannot read; the read from there
    // fails (folders.h).
    const std::size_t before = faults_.blocksBeforeFault(Step::Read);
    if (before == 0) faults_.step(Step::Read);
    if (buffer.size() > before * platform::kReadBlock) {
      buffer = buffer.first(before * platform::kReadBlock);
    }
    const std::size_t got = inner_->readAt(offset, buffer);
    // One block read for each block it brought; a read that found nothing
    // is one too.
    faults_.add(Step::Read, got == 0 ? 1 : (got + platform::kReadBlock - 1) / platform::kReadBlock);
    return got;
  }
  void writeAt(std::uint64_t offset, std::span<const char> bytes) override {
    // Comes before the inner write, so a write chosen to fail changes nothing in the file.
    faults_.step(Step::Write);
    inner_->writeAt(offset, bytes);
  }
  void cutTo(std::uint64_t length) noexcept override { inner_->cutTo(length); }
  void close() override {
    if (gone_) return;
    // The host file is closed whether or not the close reports a failure, as
    // a POSIX close lets the descriptor go either way.
    letGo();
    inner_->close();
    faults_.step(Step::Close);
  }

 private:
  // Both close() and the destructor come here; gone_ makes live_ drop once per file.
  void letGo() {
    if (!gone_) --faults_.live_;
    gone_ = true;
  }

  FaultFolders& faults_;
  std::unique_ptr<platform::HostFile> inner_;
  bool gone_ = false;
};

// How many blocks may still be read before the chosen one: with n_ at 4 and one read counted, next
// is 2 and the answer is 2. With no fault ahead, the huge answer is divided by kReadBlock so that
// readAt can multiply it back without overflow.
std::size_t FaultFolders::blocksBeforeFault(Step step) const {
  const int next = counts_[static_cast<std::size_t>(step)] + 1;
  if (step != step_ || n_ < next) return std::numeric_limits<std::size_t>::max() / platform::kReadBlock;
  return static_cast<std::size_t>(n_ - next);
}

void FaultFolders::add(Step step, std::size_t count) {
  counts_[static_cast<std::size_t>(step)] += static_cast<int>(count);
}

void FaultFolders::step(Step step, platform::OpenMode mode) {
  const int n = ++counts_[static_cast<std::size_t>(step)];
  // The count rises before this test, so the failing operation is counted too and a retry gets
  // past it.
  if (step != step_ || n != n_) return;
  fired_ = true;
  // A set code_ takes precedence over hostError_.
  if (code_) raise(*code_);
  raiseFromHost(step == Step::Open ? platform::errorFromHostOpen(hostError_, mode)
                                   : platform::errorFromHost(hostError_),
                hostError_);
}

void FaultFolders::forEachFault(
    const FaultFolders& counted,
    const std::function<void(Step, int, int, const std::string&)>& each) {
  struct Answer {
    const char* name;
    int hostError;
  };
  static constexpr Answer kAnswers[] = {{"disk full", ENOSPC},      {"write protect", EROFS},
                                        {"media error", EIO},       {"not ready", ENOENT},
                                        {"too many files", EMFILE}, {"may not be read", EACCES}};
  // Indexed by the value of Step, so the order must match that enum.
  static constexpr const char* kStepNames[] = {"listing", "open", "read", "write", "close"};
  for (const Answer& answer : kAnswers) {
    for (std::size_t kind = 0; kind < kSteps; ++kind) {
      const auto step = static_cast<Step>(kind);
      // Numbers start at 1, as in step(): two opens and three reads counted give five calls for
      // each answer, labelled like "disk full, read 2".
      for (int n = 1; n <= counted.count(step); ++n) {
        each(step, n, answer.hostError,
             std::string(answer.name) + ", " + kStepNames[kind] + " " + std::to_string(n));
      }
    }
  }
}

std::vector<std::string> FaultFolders::fileNames(char drive) {
  step(Step::List);
  return inner_.fileNames(drive);
}

std::unique_ptr<platform::HostFile> FaultFolders::openFile(char drive, std::string_view hostName,
                                                           platform::OpenMode mode) {
  step(Step::Open, mode);
  return std::make_unique<File>(*this, inner_.openFile(drive, hostName, mode));
}

}  // namespace runtime::testing
