// The top level of a program: from main() to the exit status.
//
//   int main(int argc, char** argv) {
//     return runtime::runOnTerminal(argc, argv, converter::run);
//   }
#pragma once

#include <functional>

#include "runtime/platform/platform.h"
#include "runtime/system.h"

namespace runtime {

// A program's body. It ends by calling system.endProgram() (or by an error).
using ProgramBody = std::function<void(System&)>;

// Runs the body on a host and returns the exit status: 0 at a normal end,
// 1 after the standard report of an uncaught error, 128 + signal after an
// interruption (open files closed with what they hold). Tests call this
// with the in-memory host.
int runProgram(platform::Host& host, const ProgramBody& body);

// The real thing: refuses arguments (status 2) and a missing terminal or one
// smaller than 80x24 (status 1), puts the terminal in raw mode, installs the
// signal handlers, runs the body on the working directory's drive folders and
// gives the terminal back as it was on every way out.
int runOnTerminal(int argc, char** argv, const ProgramBody& body);

}  // namespace runtime
