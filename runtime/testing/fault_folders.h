// A fault shim of the host's folders for tests: it passes every call on to
// the folders it wraps and makes one chosen operation fail as the host
// would, with a host error number (ENOSPC, EROFS, EIO, ENOENT, EMFILE, ...)
// turned into its code by the host's own rules (errorFromHost and
// errorFromHostOpen, posix/posix_folders.h).
//
// Operations are counted by kind over the whole run, from 1: the n-th
// listing of a folder, open, block read, record write or close of any file.
// Only the chosen one fails; everything before and after it goes through.
// A read of many blocks at once (a read ahead) is as many block reads, one
// for each block of platform::kReadBlock bytes it brings (a read that finds
// nothing is one); when the chosen block is among them, the read brings the
// blocks before it and the next read, which asks for it, fails, as a host
// read does that meets a spot it cannot read (folders.h).
//
//   FaultFolders faults(testHost.folders);
//   faults.failAt(FaultFolders::Step::Write, 3, ENOSPC);  // the third write: 61
//   platform::Host host{testHost.terminal, testHost.clock, faults};
//   runProgram(host, converter::run);
//   EXPECT_TRUE(faults.fired());
//   EXPECT_EQ(faults.openFiles(), 0);    // every host file closed or destroyed
//
//   FaultFolders::forEachFault(counting, [&](Step step, int n, int error,
//                                            const std::string& name) { ... });
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/platform/folders.h"

namespace runtime::testing {

class FaultFolders : public platform::Folders {
 public:
  enum class Step { List, Open, Read, Write, Close };
  static constexpr std::size_t kSteps = 5;

  explicit FaultFolders(platform::Folders& inner) : inner_(inner) {}

  // The n-th operation of this kind (n >= 1) raises the code of hostError.
  void failAt(Step step, int n, int hostError) {
    step_ = step;
    n_ = n;
    hostError_ = hostError;
    code_.reset();
  }
  // The same with a code that no host error number gives (57 Device I/O
  // Error): the n-th operation raises the code itself.
  void failAt(Step step, int n, ErrorCode code) {
    failAt(step, n, 0);
    code_ = code;
  }
  // Whether the chosen operation came (and failed).
  bool fired() const { return fired_; }
  // Operations of a kind so far, the failed one included.
  int count(Step step) const { return counts_[static_cast<std::size_t>(step)]; }
  // Host files opened and neither closed nor destroyed yet.
  int openFiles() const { return live_; }

  // For tables of cases: calls each(step, n, hostError, name) for every
  // operation the counted run made (counted.count(step) of each kind) and
  // for every answer a disk can give (disk full, write protect, media error,
  // not ready, too many files, a file that may not be read), name telling
  // the case ("disk full, write 3").
  static void forEachFault(
      const FaultFolders& counted,
      const std::function<void(Step step, int n, int hostError, const std::string& name)>& each);

  std::vector<std::string> fileNames(char drive) override;
  std::unique_ptr<platform::HostFile> openFile(char drive, std::string_view hostName,
                                               platform::OpenMode mode) override;

 private:
  class File;
  // Counts one operation; raises when it is the chosen one.
  void step(Step step, platform::OpenMode mode = platform::OpenMode::Update);
  // How many operations of the kind may come before the chosen one (a very
  // large number when it is not of this kind or has come), and counting
  // operations that went through.
  std::size_t blocksBeforeFault(Step step) const;
  void add(Step step, std::size_t count);

  platform::Folders& inner_;
  Step step_ = Step::List;
  int n_ = 0;
  int hostError_ = 0;
  std::optional<ErrorCode> code_;
  bool fired_ = false;
  std::array<int, kSteps> counts_{};
  int live_ = 0;
};

}  // namespace runtime::testing
