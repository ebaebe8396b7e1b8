// The process's standard output and standard error, written whole: the
// answers of --help and --version, the report lines of a scripted run and
// its refusals, each at once, in order with anything else the run prints;
// and whether standard error is a terminal to draw a progress line on.
//   writeStandard(StandardOutput::Output, "tallyverse 1.3.0\n") -> 0
//   writeStandard(StandardOutput::Output, text) (to /dev/full)  -> ENOSPC
#pragma once

#include <optional>
#include <string_view>

namespace runtime::platform {

enum class StandardOutput { Output, Error };

// Writes all of the text and flushes it: 0, or the host's error number
// when it could not be written (a full disk, a closed pipe).
int writeStandard(StandardOutput stream, std::string_view text);

// The width of standard error in columns when it is a terminal (80 where
// the terminal does not tell its size); nothing when it is no terminal (a
// file, a pipe, /dev/null), where nothing is drawn.
//   standardErrorColumns() -> 120 (a terminal 120 wide);  -> nothing (2>log)
std::optional<int> standardErrorColumns();

}  // namespace runtime::platform
