// One history per symbol out of every FILE and walked folder (--history),
// written as one table (-o OUTPUT, --format csv or xlsx) or loaded into a
// quote database (--format sqlite, which is always a history).
//
// Each FILE is read on a worker (captured_days.h) and taken in FILE order:
// its line (what it held, what it left out, its days of no valid date) and
// the disagreements between its own lines are told then, as it is added to
// the history (converter/history/quote_history.h). Once every FILE is read,
// the history is read in the order of symbol and date, each day once, the
// capture given later winning a disagreement, each told as it is met:
//
//   tallyverse: 1984/IBM.TXT: 254 lines, 252 days, 0 lines left out
//   tallyverse: 1985/IBM.TXT: 276 lines, 272 days, 0 lines left out
//   tallyverse: IBM 1984-12-31: close 23.25 in 1985/IBM.TXT, 23.375 in 1984/IBM.TXT;
//     1985/IBM.TXT kept
//   tallyverse: 2 files, 502 rows, 1 disagreement, 0 failed
//
// A table's rows are Symbol, Date (ISO), High, Low, Close, Volume and
// Source, the capture the row came from; a workbook has a sheet and a chart
// for each symbol, then All. It is written as one output, committed once
// whole, or not at all.
//
// A database (converter/history/quote_store.h) is opened first, one
// transaction for the call: a capture it has loaded already (by its
// SHA-256) is skipped and said so as it is met; once the FILEs are read the
// history is merged into it, and each capture's line tells what its days
// came to there (added, the same as there, replaced; kept with
// --keep-existing), then the call's. A signal, a failure, or with --strict
// a disagreement rolls it back.
#pragma once

#include "converter/scripted/progress_line.h"
#include "converter/scripted/request.h"
#include "runtime/files/files.h"
#include "runtime/scripted/scripted_host.h"

namespace converter {

// The history of the request's FILEs to its OUTPUT; the exit status (0, 1
// when a FILE or the output failed, 128 + the signal that ended it).
int runHistory(runtime::ScriptedHost& host, const BatchRequest& request,
               const runtime::FileRules& rules, RunProgress* progress = nullptr);

}  // namespace converter
