// The process's standard output and standard error, written whole: the
// answers of --help and --version, the report lines of a scripted run and
// its refusals, each at once, in order with anything else the run prints.
//   writeStandard(StandardOutput::Output, "tallyverse 1.3.0\n") -> 0
//   writeStandard(StandardOutput::Output, text) (to /dev/full)  -> ENOSPC
#pragma once

#include <string_view>

namespace runtime::platform {

enum class StandardOutput { Output, Error };

// Writes all of the text and flushes it: 0, or the host's error number
// when it could not be written (a full disk, a closed pipe).
int writeStandard(StandardOutput stream, std::string_view text);

}  // namespace runtime::platform
