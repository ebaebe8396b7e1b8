// How many processors the process may run on: those of its affinity mask
// (taskset, a container's CPU set), else those the host has, at least 1.
//   processorsAvailable() -> 4 under "taskset -c 0-3"
#pragma once

namespace runtime::platform {

int processorsAvailable();

}  // namespace runtime::platform
