// What a folder of captures holds, without converting it (--list): a line
// for each capture (its symbol, first and last date, days, the lines left
// out and damaged, the days it has twice), then a total for each symbol
// (its captures, first and last date, days, and the days that more than
// one capture has), as text or as one CSV table (history_report.h), on
// standard output. No output file is written.
//
//   tallyverse --list -r many
//     many/1984/IBM.TXT: IBM, 1984-01-03 to 1984-12-31, 252 days, 0 lines left out
//     many/1985/IBM.TXT: IBM, 1984-12-03 to 1985-12-31, 272 days, 0 lines left out
//
//     IBM: 2 captures, 1984-01-03 to 1985-12-31, 502 days, 22 in more than one capture
#pragma once

#include "converter/scripted/progress_line.h"
#include "converter/scripted/request.h"
#include "runtime/files/files.h"
#include "runtime/scripted/scripted_host.h"

namespace converter {

// The listing of the request's FILEs (and walked folders), each read on a
// worker and listed in FILE order; a FILE that fails is said on standard
// error as a conversion's is, and the status is then 1. Returns the exit
// status (128 + the signal that ended it).
int runListing(runtime::ScriptedHost& host, const BatchRequest& request,
               const runtime::FileRules& rules, RunProgress* progress = nullptr);

}  // namespace converter
