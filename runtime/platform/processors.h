// What the process may use for work at once.
#pragma once

namespace runtime::platform {

// How many processors the process may run on: those of its affinity mask
// (taskset, a container's CPU set), else those the host has, at least 1.
//   processorsAvailable() -> 4 under "taskset -c 0-3"
int processorsAvailable();

// How many more files the process may open now, at most `enough`: its limit
// of open files (RLIMIT_NOFILE, as `ulimit -n` sets it) less those it has
// open, which are counted only where the limit is near enough to matter.
//   openFilesLeft(100) at ulimit -n 16 with 7 open -> 9;  at ulimit -n 65536 -> 100
int openFilesLeft(int enough);

}  // namespace runtime::platform
