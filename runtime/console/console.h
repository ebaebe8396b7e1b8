// The console: the text screen, the keyboard and the clock, as the programs see
// them. Rows and columns count from 1 (row 1 is the top, column 1 the left).
//
// Every operation works on the screen model (screen/screen_model.h), which is
// the truth; the terminal is brought up to date from the model before every
// wait for a key and every pause, and at least every 1/30 s while output
// streams. Texts are bytes of code page 437.
//
// A terminating signal (Ctrl-C, SIGTERM, a hang-up) is noticed by every
// operation that waits, pauses, polls or brings the terminal up to date: it
// throws Interrupted (errors.h) for the top level to end the program. When
// the console goes, the terminal is given back: colours reset, auto-wrap
// and cursor on, the cursor below the last row in use.
//
// A stop asked for from outside (SIGTSTP, platform/terminal.h) is made at the
// next wait, pause, poll that asks, or refresh: the terminal is given back as
// when the console goes, the process stops, and once it is continued the
// whole screen is drawn again from the model. A resize, or a continue after
// a stop the console did not see, is drawn whole at once, pauses included;
// a pause does not count the time stopped. A terminal of fewer than 25 rows
// shows rows 1 to 24 (row 25 is the blank key line).
//
// On a terminal nobody sees (Terminal::shown() false: a run from the command
// line) the console draws nothing: no model, no refresh, no renderer. Its
// arguments are still checked (error 5), and its prints, polls, waits and
// pauses still notice a terminating signal.
//
//   console.clearScreen();
//   console.tabTo(34); console.printText("Tallyverse", LineEnd::Yes);
//   std::string key = console.waitKey();   // "a", "\r", or "\0H" for Up
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/text/line_end.h"
#include "runtime/platform/terminal.h"
#include "runtime/render/renderer.h"
#include "runtime/screen/screen_model.h"

namespace runtime {

namespace platform {
class Clock;
}  // namespace platform

// One step of a counting pause. The converter's pauses are counted in steps
// (42000 for the notice: 10.5 s; 12000: 3 s; 1500: 0.375 s; 250: 62.5 ms).
inline constexpr std::chrono::microseconds kStepDuration{250};

class Console {
 public:
  // The colour mode is the terminal's for the whole run (NO_COLOR).
  Console(platform::Terminal& terminal, platform::Clock& clock,
          ColourMode colourMode = ColourMode::Colour);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // 80-column colour text mode, 25 rows, line width 80.
  void selectTextScreen();
  // All 25 rows blanked in the current attribute; cursor to row 1, column 1.
  void clearScreen();
  // Foreground 0-31 (16 and up blink), background 0-15; others: error 5.
  void setColor(int foreground, int background);
  // The function-key line (row 25). Off: blanked, kept blank, reachable by locate.
  void setKeyLine(bool on);
  // Each argument may be left out and keeps its value. Out of range: error 5.
  void locate(std::optional<int> row, std::optional<int> column = std::nullopt,
              std::optional<bool> cursorShown = std::nullopt);
  // Writes the text by the character rules (line-fit rule first), then a line
  // end if asked: printText("abc", LineEnd::Yes).
  void printText(std::string_view text, LineEnd end = LineEnd::No);
  // Spaces up to column ((n - 1) mod 80) + 1; a line end first when past it.
  void tabTo(int column);

  // Never waits, echoes nothing: "" when no key waits; one character for an
  // ordinary key; code 0 and the scan code for an extended key.
  // While no key is held, nothing waits to be shown and the terminal's
  // inputMayBePending() (platform/terminal.h) says no, that is the answer: no
  // system call and no clock, so a loop may poll between every two bytes it
  // copies. The polls the terminal hands out in advance (takePollBudget) are
  // spent here, inline: such a poll is a test of one word, with no call.
  std::string pollKey() {
    if (quietPoll()) return {};
    return pollKeyAsking();
  }
  // Hands the polls known to find no key over to the caller, who keeps none
  // here: the caller may take each of them as made, with "no key". They hold
  // only until the caller shows anything on this console or polls it; the
  // copy window (copy_window.h) drops what is left of them then, so that a
  // copy keeps them in registers.
  //   PollBudget polls = console.takePollBudget();
  //   if (!polls.take()) { key = console.pollKey(); polls = console.takePollBudget(); }
  platform::PollBudget takePollBudget() { return std::exchange(quiet_, {}); }
  // Brings the terminal up to date and sleeps in the kernel until a key comes;
  // the same texts as pollKey. This is the programs' "poll until a key".
  std::string waitKey();

  // Shows the prompt as passed, reads one edited line, returns it exactly as
  // typed, then a line end. The cursor is shown only while the line is read.
  // A refused key (keys/line_editor.h) sounds two bells, the high and the
  // low tone of the PC's refusal.
  std::string lineInput(std::string_view prompt);
  // Shows the prompt and "? ", reads one line and returns one item by the
  // item rules ("?Redo from start" and a new prompt for more than one item).
  std::string itemInput(std::string_view prompt);

  // "hh:mm:ss" of the local clock, seconds rounded at 50 hundredths.
  std::string timeOfDay();

  // A counting pause of n empty steps, each kStepDuration long; no key ends it
  // and keys typed meanwhile stay waiting. The terminal is brought up to date
  // first and the process sleeps in the kernel.
  void countingPause(long steps);

  // Brings the terminal up to date now.
  void flush();

  const ScreenModel& screen() const;

 private:
  struct State;
  // The poll that pollKey() makes first: when the polls handed out in
  // advance say no key can be waiting, one is spent and the result is true,
  // "no key"; false otherwise, and nothing is done.
  bool quietPoll() { return quiet_.take(); }
  std::string pollKeyAsking();

  // The polls handed out by the terminal at the last poll that asked.
  // Held only while nothing waits to be shown and no key is held: every
  // operation that changes the screen or reads the terminal drops them.
  platform::PollBudget quiet_;
  std::unique_ptr<State> state_;
};

}  // namespace runtime
