// The line editor and the item rules. Any keys pressed from any cursor
// place: the line never holds more than 255 characters, the cursor stays on
// the screen, and Enter finishes with the cursor at column 1. Any typed
// line given to itemInput on the in-memory terminal: the item it returns is
// at most 255 characters.
#include <chrono>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "runtime/console/console.h"
#include "runtime/errors/errors.h"
#include "runtime/keys/line_editor.h"
#include "runtime/screen/screen_model.h"
#include "runtime/testing/fake_clock.h"
#include "runtime/testing/fake_terminal.h"

namespace {

using fuzz::FuzzInput;
using fuzz::require;

bool cursorOnScreen(const runtime::ScreenModel& screen) {
  return screen.cursorRow() >= 1 && screen.cursorRow() <= runtime::kRows &&
         screen.cursorColumn() >= 1 && screen.cursorColumn() <= runtime::kColumns;
}

// Code 0 and the next byte is an extended key; any other byte is the
// one-character key of that code.
std::string nextKey(FuzzInput& in) {
  const std::uint8_t code = in.byte();
  if (code == 0) return std::string{'\0', static_cast<char>(in.byte())};
  return std::string(1, static_cast<char>(code));
}

void editLine(FuzzInput& in) {
  runtime::ScreenModel screen;
  screen.moveCursor(1 + in.below(runtime::kRows), 1 + in.below(runtime::kColumns));
  if (in.bit()) screen.print(in.chunk(200));
  runtime::LineEditor editor(screen);
  while (!in.empty()) {
    const std::string key = nextKey(in);
    const runtime::LineEditor::Result result = editor.press(key);
    require(editor.text().size() <= runtime::kMaxLineLength, "at most 255 characters");
    require(cursorOnScreen(screen), "the cursor stays on the screen");
    if (result == runtime::LineEditor::Result::Finished) {
      require(screen.cursorColumn() == 1, "Enter leaves the cursor at column 1");
      break;
    }
  }
}

void readItem(FuzzInput& in) {
  runtime::testing::FakeClock clock;
  runtime::testing::FakeTerminal terminal(clock);
  runtime::Console console(terminal, clock);
  terminal.type(in.rest());
  try {
    const std::string item = console.itemInput("Enter source filename ");
    require(item.size() <= runtime::kMaxLineLength, "an item has at most 255 characters");
  } catch (const runtime::Interrupted&) {
    // The keys ran out before a line was finished: the terminal hung up.
  }
  require(cursorOnScreen(console.screen()), "the cursor stays on the screen");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  if (in.bit()) {
    editLine(in);
  } else {
    readItem(in);
  }
  return 0;
}
