// The real terminal on a pseudo-terminal: the input notice that lets a
// keyboard poll skip its system call, and what arming it leaves untouched.
#include "runtime/platform/posix/posix_terminal.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/console/console.h"
#include "runtime/errors/errors.h"
#include "runtime/keys/pc_keys.h"
#include "runtime/platform/posix/posix_clock.h"
#include "runtime/platform/posix/posix_signals.h"

namespace runtime::platform {
namespace {

using std::chrono::nanoseconds;

void sleepMicroseconds(long us) {
  const timespec t{0, us * 1000};
  ::nanosleep(&t, nullptr);
}

int openDescriptors() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

// A pseudo-terminal: the program's side (slave) and the keyboard's (master).
// The handlers are installed for every test, which also forgets a signal
// noted by an earlier one.
struct PosixTerminalTest : ::testing::Test {
  void SetUp() override { ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
  void TearDown() override {
    ::close(master);
    ::close(slave);
  }
  void type(const std::string& bytes) const {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Asks until the terminal says "may be pending", sleeping in between, at
  // most about 2 s: far fewer answers than the safety net's count, so a yes
  // here is the notice's.
  static bool noticed(PosixTerminal& terminal) {
    for (int tries = 0; tries < 2000; ++tries) {
      if (terminal.inputMayBePending()) return true;
      sleepMicroseconds(1000);
    }
    return false;
  }

  SignalHandlers handlers;
  int master = -1;
  int slave = -1;
};

TEST_F(PosixTerminalTest, QuietUntilSomethingComesThenRaised) {
  struct Row {
    const char* name;
    std::function<void(PosixTerminalTest&)> happen;
  };
  const Row rows[] = {
      {"a key", [](PosixTerminalTest& t) { t.type("k"); }},
      {"a resize", [](PosixTerminalTest&) { ::raise(SIGWINCH); }},
      {"a terminating signal", [](PosixTerminalTest&) { ::raise(SIGTERM); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PosixTerminal terminal(slave, slave);
    ASSERT_TRUE(terminal.inputNoticeArmed());
    // Armed, it is up: bytes may have been typed before.
    EXPECT_TRUE(terminal.inputMayBePending());
    EXPECT_EQ(terminal.read(nanoseconds{0}), "");
    for (int i = 0; i < 100; ++i) ASSERT_FALSE(terminal.inputMayBePending()) << i;
    row.happen(*this);
    EXPECT_TRUE(noticed(terminal));
    terminal.read(nanoseconds{0});
  }
  EXPECT_EQ(pendingSignal(), SIGTERM);
}

TEST_F(PosixTerminalTest, KeysTypedBetweenPollsComeInOrderAndNoneIsLost) {
  PosixTerminal terminal(slave, slave);
  PosixClock clock;
  Console console(terminal, clock);
  EXPECT_EQ(console.pollKey(), "");
  // Typed ahead, then one at a time between polls, then a sequence: every
  // key is seen, in order, by a poll after it reached the terminal.
  type("ab");
  std::vector<std::string> keys;
  const auto pollFor = [&](std::size_t count) {
    for (int tries = 0; tries < 20000 && keys.size() < count; ++tries) {
      if (std::string key = console.pollKey(); !key.empty()) {
        keys.push_back(key);
      } else {
        sleepMicroseconds(100);
      }
    }
  };
  pollFor(2);
  for (const char* key : {"c", "d", "\x1b[A", "e"}) {
    type(key);
    pollFor(keys.size() + 1);
  }
  const std::vector<std::string> expected = {"a", "b", "c", "d", extendedKey(ScanCode::Up), "e"};
  EXPECT_EQ(keys, expected);
  // Nothing more: the terminal is quiet again.
  EXPECT_EQ(console.pollKey(), "");
  EXPECT_FALSE(terminal.inputMayBePending());
}

TEST_F(PosixTerminalTest, AQuietNoticeStillLooksEveryCountOfAnswers) {
  PosixTerminal terminal(slave, slave);
  terminal.read(nanoseconds{0});
  for (unsigned i = 1; i < PosixTerminal::kPollsPerLook; ++i) {
    ASSERT_FALSE(terminal.inputMayBePending()) << i;
  }
  EXPECT_TRUE(terminal.inputMayBePending());
  EXPECT_FALSE(terminal.inputMayBePending());  // the count starts again
}

TEST_F(PosixTerminalTest, APollBudgetIsTheWordAndThePollsLeftBeforeTheLook) {
  PosixTerminal terminal(slave, slave);
  ASSERT_TRUE(terminal.inputNoticeArmed());
  // Up at first (bytes may have been typed before): none handed out.
  EXPECT_EQ(terminal.takePollBudget().count, 0u);
  terminal.read(nanoseconds{0});
  ASSERT_FALSE(terminal.inputMayBePending());  // one answer given
  const PollBudget quiet = terminal.takePollBudget();
  ASSERT_NE(quiet.raised, nullptr);
  EXPECT_EQ(*quiet.raised, 0);
  EXPECT_EQ(quiet.count, PosixTerminal::kPollsPerLook - 2);
  // Handed out, they count as given: the next answer is the look.
  EXPECT_TRUE(terminal.inputMayBePending());
  // A key raises the word they hang on, and none are handed out while it
  // is up.
  type("k");
  for (int tries = 0; tries < 2000 && *quiet.raised == 0; ++tries) sleepMicroseconds(1000);
  EXPECT_NE(*quiet.raised, 0);
  EXPECT_EQ(terminal.takePollBudget().count, 0u);
  EXPECT_EQ(terminal.read(nanoseconds{0}), "k");
  EXPECT_GT(terminal.takePollBudget().count, 0u);
}

// The console's polls run on the answers handed out, far fewer of them here
// than the count before a look: what comes is seen through the word alone.
TEST_F(PosixTerminalTest, AConsolePollingOnItsBudgetSeesWhatComesAtOnce) {
  struct Row {
    const char* name;
    std::function<void(PosixTerminalTest&)> happen;
    // Polls until it is seen, at most about 2 s; whether it was.
    std::function<bool(PosixTerminalTest&, Console&)> seen;
  };
  const auto pollUntil = [](const std::function<bool()>& done) {
    for (int tries = 0; tries < 2000; ++tries) {
      if (done()) return true;
      sleepMicroseconds(1000);
    }
    return false;
  };
  const Row rows[] = {
      {"a key", [](PosixTerminalTest& t) { t.type("k"); },
       [&](PosixTerminalTest&, Console& console) {
         return pollUntil([&] { return console.pollKey() == "k"; });
       }},
      // The screen is drawn again at the new size: bytes reach the keyboard's
      // side of the terminal.
      {"a resize",
       [](PosixTerminalTest& t) {
         winsize size{};
         size.ws_row = 30;
         size.ws_col = 100;
         ::ioctl(t.master, TIOCSWINSZ, &size);
         ::raise(SIGWINCH);
       },
       [&](PosixTerminalTest& t, Console& console) {
         return pollUntil([&] {
           console.pollKey();
           pollfd out{t.master, POLLIN, 0};
           return ::poll(&out, 1, 0) == 1;
         });
       }},
      // Last: the signal stays pending for the rest of the test.
      {"a terminating signal", [](PosixTerminalTest&) { ::raise(SIGTERM); },
       [&](PosixTerminalTest&, Console& console) {
         return pollUntil([&] {
           try {
             console.pollKey();
           } catch (const Interrupted& interrupted) {
             return interrupted.signal == SIGTERM;
           }
           return false;
         });
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PosixTerminal terminal(slave, slave);
    PosixClock clock;
    {
      Console console(terminal, clock);
      console.printText("shown");
      console.flush();
      // The first poll reads (the word is up at first), the next takes the
      // answers.
      EXPECT_EQ(console.pollKey(), "");
      EXPECT_EQ(console.pollKey(), "");
      char drain[4096];
      for (pollfd out{master, POLLIN, 0}; ::poll(&out, 1, 0) == 1;) {
        if (::read(master, drain, sizeof drain) <= 0) break;
      }
      row.happen(*this);
      EXPECT_TRUE(row.seen(*this, console));
    }
  }
}

// Waits up to about 5 s for the child to stop or end (WUNTRACED); the
// status, or nothing when it did neither.
std::optional<int> waitForChild(pid_t child) {
  for (int tries = 0; tries < 5000; ++tries) {
    int status = 0;
    const pid_t got = ::waitpid(child, &status, WNOHANG | WUNTRACED);
    if (got == child) return status;
    sleepMicroseconds(1000);
  }
  return std::nullopt;
}

// Everything the program side has written so far.
std::string drain(int master) {
  std::string bytes;
  char chunk[4096];
  for (pollfd out{master, POLLIN, 0}; ::poll(&out, 1, 100) == 1;) {
    const ssize_t n = ::read(master, chunk, sizeof chunk);
    if (n <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  return bytes;
}

// A stop asked for from outside (SIGTSTP), in a child process: its console
// gives the terminal back at its next poll and the process stops, with the
// terminal's modes as they were (echo, lines); continued, it takes raw mode
// again and draws its screen anew.
TEST_F(PosixTerminalTest, AStopAskedForGivesTheModesBackStopsAndTakesThemAgain) {
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  ASSERT_NE(before.c_lflag & ECHO, 0u);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A process group of its own, with its parent outside it: not orphaned,
    // so that the stop is not discarded.
    ::setpgid(0, 0);
    PosixTerminal terminal(slave, slave);
    PosixClock clock;
    Console console(terminal, clock);
    console.printText("shown before the stop");
    console.flush();
    ::raise(SIGTSTP);   // only noted
    console.pollKey();  // gives back, stops, is continued, draws again
    termios after{};
    ::tcgetattr(slave, &after);
    ::_exit((after.c_lflag & (ECHO | ICANON)) == 0 ? 0 : 3);
  }
  const std::optional<int> stopped = waitForChild(child);
  ASSERT_TRUE(stopped.has_value());
  EXPECT_TRUE(WIFSTOPPED(*stopped));
  if (WIFSTOPPED(*stopped)) {
    EXPECT_EQ(WSTOPSIG(*stopped), SIGTSTP);
  }
  termios whileStopped{};
  ASSERT_EQ(::tcgetattr(slave, &whileStopped), 0);
  EXPECT_EQ(whileStopped.c_lflag & (ECHO | ICANON), before.c_lflag & (ECHO | ICANON));
  EXPECT_EQ(whileStopped.c_iflag & ICRNL, before.c_iflag & ICRNL);
  const std::string givenBack = drain(master);
  EXPECT_NE(givenBack.find("shown before the stop"), std::string::npos);
  EXPECT_NE(givenBack.rfind("\x1b[?25h"), std::string::npos);  // the cursor shown
  EXPECT_NE(givenBack.rfind("\x1b[?7h"), std::string::npos);   // auto-wrap on
  ::kill(child, SIGCONT);
  const std::optional<int> ended = waitForChild(child);
  if (!ended) ::kill(child, SIGKILL);
  ASSERT_TRUE(ended.has_value());
  ASSERT_TRUE(WIFEXITED(*ended));
  EXPECT_EQ(WEXITSTATUS(*ended), 0) << "raw mode not taken again";
  const std::string again = drain(master);
  EXPECT_NE(again.find("\x1b[?7l"), std::string::npos);  // taken over anew
  EXPECT_NE(again.find("shown before the stop"), std::string::npos);
}

TEST_F(PosixTerminalTest, TheSharedDescriptorAndTheSignalAreLeftAsTheyWere) {
  struct sigaction before {};
  ::sigaction(SIGURG, nullptr, &before);
  const int flags = ::fcntl(slave, F_GETFL);
  const int owner = ::fcntl(slave, F_GETOWN);
  const int descriptors = openDescriptors();
  {
    PosixTerminal terminal(slave, slave);
    ASSERT_TRUE(terminal.inputNoticeArmed());
    // The asynchronous mode is on a description of its own, never on the
    // one the shell shares.
    EXPECT_EQ(::fcntl(slave, F_GETFL), flags);
    EXPECT_EQ(::fcntl(slave, F_GETFL) & O_ASYNC, 0);
    EXPECT_EQ(::fcntl(slave, F_GETOWN), owner);
    EXPECT_EQ(openDescriptors(), descriptors + 1);
  }
  EXPECT_EQ(::fcntl(slave, F_GETFL), flags);
  EXPECT_EQ(openDescriptors(), descriptors);
  struct sigaction after {};
  ::sigaction(SIGURG, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(PosixTerminalTest, WithoutANoticeEveryPollReads) {
  // A pipe is no terminal: no notice can be armed, so the answer is always
  // "read to find out".
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  {
    PosixTerminal terminal(fds[0], fds[1]);
    EXPECT_FALSE(terminal.inputNoticeArmed());
    for (int i = 0; i < 3; ++i) {
      terminal.read(nanoseconds{0});
      EXPECT_TRUE(terminal.inputMayBePending());
      EXPECT_EQ(terminal.takePollBudget().count, 0u);
    }
  }
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace runtime::platform
