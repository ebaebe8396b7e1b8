// The converter's second way in: quote files named on the command line,
// converted with no screen and no questions, by the dialogue's own rules.
// What the command line takes and what it does is told once, in kUsage
// (converter/command_line.cpp); the manual page and the README tell it
// again for people. The request (request.h) becomes a FILE's job each
// (each_file.h) or one merged table (merged_table.h), on the scripted host
// (runtime/scripted/scripted_host.h).
#pragma once

#include <string>

#include "runtime/command_line.h"

namespace converter {

// The whole run, from the arguments to the exit status
// (runtime::ArgumentsBody): 0, 1 when a FILE failed, 2 for arguments it
// does not take, 128 + the signal that ended it.
int runBatch(const runtime::Arguments& arguments, const std::string& invokedName);

}  // namespace converter
