#include "filter/copy_window.h"

#include "runtime/files/files.h"
#include "runtime/system.h"
#include "runtime/text/control_codes.h"

namespace filter {

using runtime::Console;
using runtime::Files;
using runtime::HeldBytes;
using runtime::kSpace;
using runtime::System;

FileCopyWindows::FileCopyWindows(System& system, int sourceFile, int outputFile)
    : files_(system.files()),
      console_(system.console()),
      source_(sourceFile),
      output_(outputFile) {}

bool FileCopyWindows::serve(CopyWindow& window, CopyNeed need) {
  // The bytes stored since the last note are noted before anything that may
  // end the copy or needs the output as it stands: the end, more room, and
  // an error of a poll or a read (the program's end closes the files then).
  const auto note = [&] {
    if (window.out == room_) return;
    files_.filled(output_, static_cast<std::size_t>(window.out - room_));
    room_ = window.out;
  };
  try {
    switch (need) {
      case CopyNeed::Nothing:
        note();
        return true;
      case CopyNeed::Poll: {
        const std::string key = console_.pollKey();
        window.polls = console_.takePollBudget();
        return key.size() == 1 && key.front() == kSpace;
      }
      case CopyNeed::Source: {
        const HeldBytes held = files_.heldAt(source_, window.position + 1);
        window.source = held.bytes;
        window.sourceEnd = held.bytes + held.count;
        window.heldEnd = held.bytes + held.held;
        return held.held != 0;
      }
      case CopyNeed::Room: {
        note();
        const std::span<char8_t> room = files_.roomOf(output_);
        room_ = window.out = room.data();
        window.roomEnd = room.data() + room.size();
        return true;
      }
    }
  } catch (...) {
    note();
    throw;
  }
  return false;
}

void FileCopyWindows::echo(CopyWindow& window, std::string_view text) {
  window.polls = {};
  console_.printText(text);
}

}  // namespace filter
