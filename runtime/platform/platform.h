// The seam between the run-time services and the host. Everything that
// touches the operating system (terminal bytes, raw mode, signals, the clock,
// sleeping, folders and files) sits behind these interfaces; posix/ holds the
// real implementation and testing/ the in-memory one.
#pragma once

#include "runtime/platform/clock.h"
#include "runtime/platform/folders.h"
#include "runtime/platform/terminal.h"

namespace runtime::platform {

struct Host {
  Terminal& terminal;
  Clock& clock;
  Folders& folders;
  // False when the user asked for no colour (NO_COLOR): the screens are then
  // drawn in the terminal's own colours (render/renderer.h).
  bool colour = true;
};

}  // namespace runtime::platform
