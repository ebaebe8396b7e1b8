// A program run in this process on a pseudo-terminal of 80x25, with the real
// terminal, clock and drive folders, for what only the real host shows (a
// keyboard poll that is a system call, the bytes the terminal is sent).
// The other end of the pseudo-terminal is read all the time, counting the
// bytes the program sends.
//
//   PtyDriver pty;
//   PtyDriver::Run run = pty.run(folder.root(), "IN.TXT\rOUT.TXT\r...", filter::run);
//   run.status -> 0; run.took -> the run's duration; run.sent -> terminal bytes
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "runtime/system.h"

namespace runtime::testing {

class PtyDriver {
 public:
  PtyDriver();
  ~PtyDriver();
  PtyDriver(const PtyDriver&) = delete;
  PtyDriver& operator=(const PtyDriver&) = delete;

  struct Run {
    int status = 0;
    std::chrono::steady_clock::duration took{};  // the program's run alone
    std::size_t sent = 0;                        // terminal bytes it sent
  };

  // One whole run of the program with `folder` as its working folder and the
  // keys typed ahead, once the terminal is in its raw mode (which discards
  // what was typed before it).
  Run run(const std::filesystem::path& folder, const std::string& keys,
          const std::function<void(System&)>& program);

 private:
  // The count once the reader has caught up (nothing new for 20 ms).
  std::size_t settled();

  int master_ = -1;
  int slave_ = -1;
  std::atomic<std::size_t> received_{0};
  std::thread reader_;
};

}  // namespace runtime::testing
