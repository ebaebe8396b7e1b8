// Each FILE to its own output: the jobs of a scripted conversion that are
// not one merged table.
#pragma once

#include "converter/scripted/progress_line.h"
#include "converter/scripted/request.h"
#include "runtime/files/files.h"
#include "runtime/scripted/scripted_host.h"

namespace converter {

// Each FILE to its own output, in FILE order as one after another. The
// bodies (open, read, convert, write into a new file with no name) may run
// on workers (--jobs); everything after a body happens here, on the calling
// thread, FILE after FILE: whether the output was written already in this
// call, the commit, the FILE's line, the summary. A FILE that an earlier
// output was committed as is read again here, as is one that is a stream.
// Returns the exit status: 0, 1 when a FILE failed, 128 + the signal that
// ended the call.
// The progress is shown after each FILE, and while the calling thread waits
// for a body.
int runEach(runtime::ScriptedHost& host, const BatchRequest& request,
            const runtime::FileRules& rules, RunProgress* progress = nullptr);

}  // namespace converter
