// The copy window: what a loop that copies one open file into another, with a
// keyboard poll between every two bytes, may use without a call (the source
// bytes held, the room in the output, the polls known to find no key), and
// the one call that makes it hold what the loop needs next. The filter's
// copy loop (filter/copy_loop.h) runs on it.
//
//   CopyWindow window;
//   FileCopyWindows windows(system, 1, 2);
//   windows.serve(window, CopyNeed::Source);   // the bytes from position + 1
//   ... the loop takes bytes, stores bytes, spends polls ...
//   windows.serve(window, CopyNeed::Nothing);  // what it stored, taken note of
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/platform/terminal.h"

namespace runtime {
class Console;
class Files;
class System;
}  // namespace runtime

namespace filter {

// What a copy loop works on between calls. The loop moves `source` and `out`
// forward as it takes and stores bytes, keeps `position` (the last byte
// taken) up to date before each call, and spends `polls`.
struct CopyWindow {
  // The last source byte taken (0 before the first).
  std::int64_t position = 0;
  // The source bytes from position + 1 up to sourceEnd; from heldEnd on
  // (at most sourceEnd) they are the zeros past the source's physical end.
  const std::uint8_t* source = nullptr;
  const std::uint8_t* sourceEnd = nullptr;
  const std::uint8_t* heldEnd = nullptr;
  // Where the next output bytes go, up to roomEnd. char8_t, so that a byte
  // stored there is known to change nothing else (what the loop reads stays
  // in registers).
  char8_t* out = nullptr;
  char8_t* roomEnd = nullptr;
  // Keyboard polls that may answer "no key" without asking.
  runtime::platform::PollBudget polls;
};

// What a call of serve() is for. The bytes stored since the last call that
// took note of them are noted at the end, before more room, and when a call
// fails, so that the output is whole whatever follows.
enum class CopyNeed {
  Nothing,  // only that: the copy ends, or an error leaves it
  Poll,     // one keyboard poll that asks; true when its key is a space
  Source,   // the source bytes from position + 1 (at least one, zeros past
            // its end); false when the source holds none there
  Room,     // room for at least one more output byte
};

// What a copy loop runs on: windows made to hold what it needs by one call,
// and the echo. The program's are the open files and the console
// (FileCopyWindows); the tests' are a source in memory
// (filter/testing/fake_copy_windows.h). The loop calls them only when a
// window runs out (a burst of a whole window of bytes between two calls), or
// for each byte echoed, so a call through the interface costs nothing that
// shows.
class CopyWindows {
 public:
  virtual ~CopyWindows() = default;
  // Makes the window hold what the need asks for; the answer as CopyNeed
  // says.
  virtual bool serve(CopyWindow& window, CopyNeed need) = 0;
  // Shows the text on the screen, with no line end; the window's polls end.
  virtual void echo(CopyWindow& window, std::string_view text) = 0;
};

// The copy windows of a copy between two open files of a system (the source
// by records of 1 byte, the output sequential) with its console's polls. The
// polls last until the next call: serve() hands out new ones only after a
// poll that asked, and echo() takes them back, since what is shown ends them
// (console.h).
class FileCopyWindows final : public CopyWindows {
 public:
  FileCopyWindows(runtime::System& system, int sourceFile, int outputFile);

  bool serve(CopyWindow& window, CopyNeed need) override;
  // Shows the text on the console, with no line end.
  void echo(CopyWindow& window, std::string_view text) override;

 private:
  runtime::Files& files_;
  runtime::Console& console_;
  const int source_;
  const int output_;
  // Where the room handed out last began.
  char8_t* room_ = nullptr;
};

}  // namespace filter
