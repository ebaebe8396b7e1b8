// Bytes sent for a full-screen redraw and for a one-row change, and the time
// of a flush through the console.
#include <benchmark/benchmark.h>

#include "runtime/console/console.h"
#include "runtime/render/renderer.h"
#include "runtime/testing/fake_clock.h"
#include "runtime/testing/fake_terminal.h"

namespace runtime {
namespace {

// A busy screen: every cell holds a character, colours change every word.
ScreenModel busyScreen() {
  ScreenModel s;
  for (int row = 1; row <= kScrollRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      s.setAttribute(column % 8 == 0 ? 0x70 : 0x07);
      s.writeCell(row, column, static_cast<std::uint8_t>('A' + (row + column) % 26));
    }
  }
  return s;
}

// A typical text screen: a listing of short lines, one colour.
ScreenModel textScreen() {
  ScreenModel s;
  for (int row = 1; row <= 22; ++row) {
    s.print("QUOTE" + std::to_string(row) + ".TXT   FILE.DIF     NOTES   .TXT");
    s.newLine();
  }
  return s;
}

// The update from what the terminal shows (nothing known: a full redraw) to
// the screen, and its size in bytes.
void update(benchmark::State& state, const ShownScreen& shown, const ScreenModel& screen) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = renderUpdate(shown, screen, kRows);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_FullRedrawBusyScreen(benchmark::State& state) {
  update(state, ShownScreen{}, busyScreen());
}
void BM_FullRedrawTextScreen(benchmark::State& state) {
  update(state, ShownScreen{}, textScreen());
}

void BM_OneRowChange(benchmark::State& state) {
  const ScreenModel before = textScreen();
  ScreenModel after = before;
  after.moveCursor(23, 1);
  after.print("TYPE IN ENTIRE FILE NAME AND PRESS RETURN: QUOTES.TXT");
  update(state, ShownScreen{before, true, kRows}, after);
}

void BM_OneCharacterChange(benchmark::State& state) {
  const ScreenModel before = textScreen();
  ScreenModel after = before;
  after.writeCell(12, 40, 'x');
  update(state, ShownScreen{before, true, kRows}, after);
}

// A flush through the console after one row was printed: diffing the model,
// rendering and handing the bytes to the (in-memory) terminal.
void BM_ConsoleFlushOneRow(benchmark::State& state) {
  testing::FakeClock clock;
  testing::FakeTerminal terminal(clock);
  Console console(terminal, clock);
  console.clearScreen();
  console.flush();
  int row = 0;
  for (auto _ : state) {
    console.locate(row % 24 + 1, 1);
    console.printText(row % 2 == 0 ? "Reading line 17 of 250" : "Converting line 18 of 250");
    console.flush();
    ++row;
  }
}

// A flush with nothing to send.
void BM_ConsoleFlushNothing(benchmark::State& state) {
  testing::FakeClock clock;
  testing::FakeTerminal terminal(clock);
  Console console(terminal, clock);
  console.printText("x");
  console.flush();
  for (auto _ : state) console.flush();
}

BENCHMARK(BM_FullRedrawBusyScreen);
BENCHMARK(BM_FullRedrawTextScreen);
BENCHMARK(BM_OneRowChange);
BENCHMARK(BM_OneCharacterChange);
BENCHMARK(BM_ConsoleFlushOneRow);
BENCHMARK(BM_ConsoleFlushNothing);

}  // namespace
}  // namespace runtime

BENCHMARK_MAIN();
