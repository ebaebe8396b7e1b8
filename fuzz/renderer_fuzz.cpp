// The renderer. Screens built by any sequence of the model's operations,
// and drawn one after another on the test terminal (of 25 rows, or of 24,
// where row 25 is not shown): after every update the terminal shows what
// the model holds, cells, colours and cursor, it met no sequence it does not
// know, and it rang each bell once.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "runtime/render/renderer.h"
#include "runtime/screen/screen_model.h"
#include "runtime/testing/test_vt.h"

namespace {

using fuzz::FuzzInput;
using fuzz::require;

void change(FuzzInput& in, runtime::ScreenModel& screen) {
  switch (in.below(9)) {
    case 0:
      screen.print(in.chunk(100));
      break;
    case 1:
      screen.put(in.byte());
      break;
    case 2:
      screen.setAttribute(in.byte());
      break;
    case 3:
      screen.moveCursor(1 + in.below(runtime::kRows), 1 + in.below(runtime::kColumns));
      break;
    case 4:
      screen.showCursor(in.bit());
      break;
    case 5:
      screen.writeCell(1 + in.below(runtime::kRows), 1 + in.below(runtime::kColumns), in.byte());
      break;
    case 6:
      screen.scrollUp();
      break;
    case 7:
      screen.tabTo(in.byte());
      break;
    default:
      if (in.below(8) == 0) screen.clear();
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const int rows = in.bit() ? runtime::kRows : runtime::kRows - 1;
  runtime::testing::TestVt vt(runtime::kColumns, rows);
  runtime::ScreenModel screen;
  runtime::ShownScreen shown;
  shown.rows = rows;
  vt.feed(runtime::renderStart());
  while (!in.empty()) {
    for (int changes = 1 + in.below(6); changes > 0; --changes) change(in, screen);
    vt.feed(runtime::renderUpdate(shown, screen, rows));
    shown = {screen, true, rows};
    require(vt.differenceFrom(screen, rows).empty(), "the terminal shows the model");
    require(vt.unknown().empty(), "the renderer sends only sequences a terminal knows");
    require(static_cast<std::uint64_t>(vt.bells()) == screen.bellCount(),
            "every bell rung is sent once");
  }
  return 0;
}
