// The converter's second way in: quote files named on the command line,
// converted with no screen and no questions, by the dialogue's own rules.
// What the command line takes and what it does is told once, in kUsage
// (converter/command_line.cpp); the manual page and the README tell it
// again for people. The request (request.h) becomes a FILE's job each
// (each_file.h) or one merged table (merged_table.h), on the scripted host
// (runtime/scripted/scripted_host.h).
#pragma once

#include <string>

#include "converter/scripted/progress_line.h"
#include "converter/scripted/request.h"
#include "runtime/command_line.h"
#include "runtime/scripted/scripted_host.h"

namespace converter {

// The whole run, from the arguments to the exit status
// (runtime::ArgumentsBody): 0, 1 when a FILE failed, 2 for arguments it
// does not take, 128 + the signal that ended it.
int runBatch(const runtime::Arguments& arguments, const std::string& invokedName);

// The request carried out on the host, to the exit status: a listing
// (--list, listing.h), a history or a database (--history, --format sqlite:
// history_run.h), each FILE to its own output (each_file.h), or one table
// of them all (merged_table.h) when -o names one for several FILEs or with
// -r.
// The progress is shown as it goes, where it is given.
int runRequest(runtime::ScriptedHost& host, const BatchRequest& request,
               RunProgress* progress = nullptr);

}  // namespace converter
