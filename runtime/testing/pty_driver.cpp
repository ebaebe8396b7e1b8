/*
 * Runs a program on the slave end of a pseudo-terminal while a thread drains the master end and
 * counts the bytes. The thread lives as long as the driver, so one driver can do several runs,
 * each measured as the difference between two settled counts.
 */
#include "runtime/testing/pty_driver.h"

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

#include "runtime/platform/platform.h"
#include "runtime/platform/posix/posix_clock.h"
#include "runtime/platform/posix/posix_folders.h"
#include "runtime/platform/posix/posix_terminal.h"
#include "runtime/program.h"

namespace runtime::testing {

PtyDriver::PtyDriver() {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("pty");
  // Without this steady reading the pseudo-terminal's buffer would fill up and the program's
  // writes would block.
  reader_ = std::thread([this] {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return;
      received_ += static_cast<std::size_t>(n);
    }
  });
}

// The slave must be closed before the join, or the reader would stay blocked in its read. The
// master is closed after it, so the thread never reads a closed descriptor.
PtyDriver::~PtyDriver() {
  ::close(slave_);  // the reader's read ends with EIO
  reader_.join();
  ::close(master_);
}

PtyDriver::Run PtyDriver::run(const std::filesystem::path& folder, const std::string& keys,
                              const std::function<void(System&)>& program) {
  using Steady = std::chrono::steady_clock;
  const std::size_t before = settled();
  platform::PosixTerminal terminal(slave_, slave_);
  if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    throw std::runtime_error("keys");
  }
  platform::PosixClock clock;
  platform::PosixFolders folders(folder);
  platform::Host host{terminal, clock, folders};
  Run result;
  const Steady::time_point start = Steady::now();
  result.status = runProgram(host, program);
  // Taken before settled() is called again, whose wait of at least 20 ms would otherwise count as
  // running time.
  result.took = Steady::now() - start;
  result.sent = settled() - before;
  return result;
}

std::size_t PtyDriver::settled() {
  std::size_t last = received_;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (received_ == last) return last;
    last = received_;
  }
}

}  // namespace runtime::testing
