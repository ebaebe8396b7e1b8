// Several FILEs into one table: -o with --format csv or xlsx.
#pragma once

#include "converter/scripted/progress_line.h"
#include "converter/scripted/request.h"
#include "runtime/files/files.h"
#include "runtime/scripted/scripted_host.h"

namespace converter {

// Several FILEs into one table (-o with --format csv or xlsx). One job
// writes OUTPUT; within it each FILE is read by a job of its own, which opens
// its INPUT and nothing else, and gives its rows to the table: CSV rows go to
// OUTPUT as they are read (a merge of any size runs in the memory of a row),
// while a workbook, which cannot take a sheet back, takes a capture's rows
// once its whole file has been read, so that a file that fails adds nothing.
// The table is committed when any FILE gave it rows, with a line for each
// one that failed (status 1); a failure of OUTPUT itself, or a CSV FILE whose
// reading failed after some of its rows were written, ends it unwritten.
// The progress is shown after each FILE.
int runMerged(runtime::ScriptedHost& host, const BatchRequest& request,
              const runtime::FileRules& rules, RunProgress* progress = nullptr);

}  // namespace converter
