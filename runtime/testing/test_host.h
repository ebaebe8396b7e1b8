// The in-memory platform for program tests: a FakeTerminal with scripted keys,
// a FakeClock whose pauses take no time, and a MemoryFolders disk.
//
//   runtime::testing::TestHost t;                 // an empty working folder
//   t.makeDrive('A');
//   t.writeFile("A/QUOTES.TXT", bytes);           // a file on drive A
//   t.type("a" + t.kEnter);                       // keys typed ahead
//   int status = runtime::runProgram(t.host, converter::run);   // or t.run(...)
//   EXPECT_EQ(t.rowTrimmed(6), "AVAILABLE FILES ON DISK: A:");
//
// The screen read here is what the terminal shows: everything the program
// sent, replayed through TestVt and read back as code-page-437 codes and PC
// attributes. It is there after the program has ended, and between flushes
// it is what the user saw last. The keys below are the bytes an xterm sends.
// A resize of the terminal (terminal.resizeAt) is replayed where it came, as
// an xterm takes it (TestVt::resize).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/platform.h"
#include "runtime/program.h"
#include "runtime/testing/fake_clock.h"
#include "runtime/testing/fake_terminal.h"
#include "runtime/testing/memory_folders.h"
#include "runtime/testing/test_vt.h"

namespace runtime::testing {

class TestHost {
 public:
  TestHost() = default;
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  // --- keys, as an xterm sends them --------------------------------------
  static inline const std::string kEnter = "\r";
  static inline const std::string kEsc = "\x1b";
  static inline const std::string kBackspace = "\x7f";
  static inline const std::string kTab = "\t";
  static inline const std::string kLineFeed = "\n";
  static inline const std::string kUp = "\x1b[A";
  static inline const std::string kDown = "\x1b[B";
  static inline const std::string kRight = "\x1b[C";
  static inline const std::string kLeft = "\x1b[D";
  static inline const std::string kHome = "\x1b[H";
  static inline const std::string kEnd = "\x1b[F";
  static inline const std::string kIns = "\x1b[2~";
  static inline const std::string kDel = "\x1b[3~";
  static inline const std::string kPgUp = "\x1b[5~";
  static inline const std::string kPgDn = "\x1b[6~";
  static inline const std::string kCtrlLeft = "\x1b[1;5D";
  static inline const std::string kCtrlRight = "\x1b[1;5C";
  static inline const std::string kCtrlHome = "\x1b[1;5H";
  static inline const std::string kCtrlEnd = "\x1b[1;5F";
  static inline const std::string kCtrlPgUp = "\x1b[5;5~";
  static inline const std::string kCtrlPgDn = "\x1b[6;5~";
  static inline const std::string kF1 = "\x1bOP";
  static inline const std::string kF2 = "\x1bOQ";
  static inline const std::string kF3 = "\x1bOR";
  static inline const std::string kF4 = "\x1bOS";
  static inline const std::string kF5 = "\x1b[15~";
  static inline const std::string kF6 = "\x1b[17~";
  static inline const std::string kF7 = "\x1b[18~";
  static inline const std::string kF8 = "\x1b[19~";
  static inline const std::string kF9 = "\x1b[20~";
  static inline const std::string kF10 = "\x1b[21~";
  static inline const std::string kF11 = "\x1b[23~";
  static inline const std::string kF12 = "\x1b[24~";

  // Keys typed now (before the program starts: typed ahead).
  void type(std::string bytes) { terminal.type(std::move(bytes)); }
  // Keys typed at a virtual time since the start, e.g. during a pause.
  void typeAt(std::chrono::nanoseconds when, std::string bytes) {
    terminal.typeAt(when, std::move(bytes));
  }
  // Ctrl-C (or another signal) at a virtual time.
  void interruptAt(std::chrono::nanoseconds when, int signal) {
    terminal.interruptAt(when, signal);
  }

  // runProgram on this host: the exit status.
  int run(const ProgramBody& body) { return runProgram(host, body); }

  // --- the disk (see folders below for its conditions) ---------------------
  // A file is named "A/QUOTES.TXT" on drive A, or "QUOTES.TXT" in the
  // working folder.
  // Makes the drive of letter 'A'-'Z', empty.
  void makeDrive(char letter) { folders.makeDrive(letter); }
  // Writes a file of these bytes (its drive made if need be).
  void writeFile(std::string_view file, std::string_view bytes) { folders.writeFile(file, bytes); }
  bool hasFile(std::string_view file) const { return folders.hasFile(file); }
  // The bytes of a file; throws std::out_of_range when there is none.
  std::string readFile(std::string_view file) const { return folders.readFile(file); }

  // --- the screen as the terminal shows it ----------------------------------
  // 25 rows of 80 code-page-437 bytes.
  std::vector<std::string> screenRows() const;
  // Row 1-25, all 80 columns.
  std::string rowText(int row) const;
  // The same without trailing blanks.
  std::string rowTrimmed(int row) const;
  // Code and PC attribute of a cell.
  Cell cell(int row, int column) const;
  int cursorRow() const { return vt().cursorRow(); }
  int cursorColumn() const { return vt().cursorColumn(); }
  // BELs the program sent.
  int bells() const { return vt().bells(); }
  // The whole interpreted terminal.
  const TestVt& vt() const;
  // The terminal as it was while the program waited for the i-th time (for
  // a key, counting from 0): t.screenAtWait(0).rowText(23).
  TestVt screenAtWait(std::size_t index) const;
  std::size_t waitCount() const { return terminal.waitMarks().size(); }

  // --- the parts, for tests that need them ----------------------------------
  FakeClock clock;
  FakeTerminal terminal{clock};
  MemoryFolders folders;
  platform::Host host{terminal, clock, folders};

 private:
  mutable TestVt vt_{kColumns, kRows};
  mutable std::size_t replayed_ = 0;
  mutable std::size_t resizesReplayed_ = 0;
};

}  // namespace runtime::testing
