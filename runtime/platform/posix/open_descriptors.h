// The descriptors a process holds open, as the host lists them
// (/proc/self/fd), for the descriptors a program was started with
// (standard_streams.h) and the files it may still open (processors.h).
//   descriptorsOpenAbove(2) -> {3, 7} (started with 3>log, 7 opened since)
#pragma once

#include <vector>

namespace runtime::platform {

// The descriptors open now above `lowest`, sorted; without /proc, each
// number up to the limit of open files (at most 4,096) asked in turn.
std::vector<int> descriptorsOpenAbove(int lowest);

}  // namespace runtime::platform
