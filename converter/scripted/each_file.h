// Each FILE to its own output: the jobs of a scripted conversion that are
// not one merged table.
#pragma once

#include "converter/scripted/request.h"
#include "runtime/files/files.h"
#include "runtime/scripted/scripted_host.h"

namespace converter {

// new output) may run ahead on workers; everything after a body happens
// here, in FILE order, as if they had run one after the other: whether the
// output was written already in this call (a body that ran ahead for such
// an output is let go of), putting it in place, the FILE's line.
int runEach(runtime::ScriptedHost& host, const BatchRequest& request,
            const runtime::FileRules& rules);

}  // namespace converter
