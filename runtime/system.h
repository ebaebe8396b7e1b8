// Everything a program uses of the run-time services, in one place: the
// console, the files, the text storage and the error trap, plus the end of
// the program and the standard report.
//
//   void run(runtime::System& system);  // each program's entry (program.h)
//   system.where("at the file screen"); // named in the standard report
//   system.endProgram();                // throws ProgramEnd{0}
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/console/console.h"
#include "runtime/errors/error_trap.h"
#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/text_storage.h"

namespace runtime {

namespace platform {
struct Host;
}

class System {
 public:
  // The file rules are the dialogue's unless a scripted run sets others.
  explicit System(platform::Host& host, FileRules fileRules = {});
  // On file services made beforehand, which outlive it, with nothing open
  // in them: the jobs one thread of a scripted run runs one after another
  // keep one Files (runtime/scripted/scripted_host.cpp).
  System(platform::Host& host, Files& files);

  Console& console() { return console_; }
  Files& files() { return files_; }
  TextStorage& textStorage() { return textStorage_; }
  ErrorTrap& trap() { return trap_; }

  // Names where the program is, in words, for the position suffix of the
  // standard report: where("while copying") gives "Disk full while copying".
  void where(std::string_view position) { position_ = position; }
  const std::string& position() const { return position_; }

  // Prints the names that match the pattern ("A:*.*") on the console from
  // where the cursor stands: 12-character entries, six to a row from column
  // 1 (file_listing.h). No match: 53, no drive: 71, and nothing printed.
  void listFiles(std::string_view pattern);

  // A line end on the screen, all files closed, the key line off, the cursor
  // shown, the terminal brought up to date; then throws ProgramEnd{status}.
  [[noreturn]] void endProgram(int status = 0);

  // The standard report of an error: a line end, the message and the
  // position suffix, a line end, then the end of endProgram with status 1.
  // It takes over from any handling under way, so it ends the program
  // whether or not the trap was handling an error.
  [[noreturn]] void standardReport(const Error& error);

 private:
  // endProgram from the line end on.
  [[noreturn]] void end(int status);

  Console console_;
  std::optional<Files> ownFiles_;
  Files& files_;
  TextStorage textStorage_;
  ErrorTrap trap_;
  std::string position_;
};

}  // namespace runtime
