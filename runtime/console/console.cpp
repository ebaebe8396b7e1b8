#include "runtime/console/console.h"

#include <algorithm>

#include "runtime/text/control_codes.h"
#include "runtime/errors/errors.h"
#include "runtime/keys/key_decoder.h"
#include "runtime/keys/line_editor.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/terminal.h"
#include "runtime/render/renderer.h"

namespace runtime {
namespace {

using std::chrono::nanoseconds;

// Output that streams without a wait still reaches the terminal this often.
constexpr nanoseconds kRefreshInterval{std::chrono::nanoseconds{1'000'000'000} / 30};

// The item rules: one text item of a typed line, or nothing when more than
// one item was typed.
std::optional<std::string> singleItem(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\n')) ++i;
  if (i < line.size() && line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    if (close == std::string_view::npos) return std::string(line.substr(i + 1));
    std::size_t after = close + 1;
    while (after < line.size() && line[after] == ' ') ++after;
    if (after != line.size()) return std::nullopt;
    return std::string(line.substr(i + 1, close - i - 1));
  }
  const std::size_t comma = line.find(',', i);
  if (comma != std::string_view::npos) return std::nullopt;
  std::string_view item = line.substr(i);
  while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  return std::string(item);
}

}  // namespace

struct Console::State {
  State(platform::Terminal& t, platform::Clock& c, ColourMode m, platform::PollBudget& q)
      : terminal(t), clock(c), colourMode(m), unseen(!t.shown()), changed(!unseen), quiet(q) {
    if (!unseen) drawn = std::make_unique<Drawn>();
  }

  platform::Terminal& terminal;
  platform::Clock& clock;
  const ColourMode colourMode;
  // Nobody sees the terminal: nothing is drawn, not even in the model.
  const bool unseen;
  // The model and what the terminal shows of it, made only for a terminal
  // that someone sees: an unseen console has neither, nor their 8 KB to set
  // up (a command-line run makes a console for every file it converts).
  struct Drawn {
    ScreenModel model;
    ShownScreen shown;
  };
  std::unique_ptr<Drawn> drawn;
  platform::TerminalSize shownSize;
  bool started = false;
  // The terminal may show anything (it was resized, or continued after a
  // stop): the next flush takes it over again and draws every cell.
  bool lost = false;
  // The key line of an unseen console, which has no model to keep it in.
  bool unseenKeyLine = false;
  KeyDecoder decoder;
  nanoseconds lastFlush{0};
  // Time spent stopped (job control), which a counting pause does not count.
  nanoseconds stopped{0};
  // The model has changed since the terminal was last brought up to date;
  // while it has not, there is nothing to show and no clock to read. An
  // unseen console has nothing to show, ever.
  bool changed;
  // The console's poll budget (console.h), which holds only while nothing
  // has changed and no key is held.
  platform::PollBudget& quiet;

  void modelChanged() {
    changed = true;
    quiet.count = 0;
  }

  void checkSignal() {
    if (const int signal = terminal.pendingSignal(); signal != 0) throw Interrupted{signal};
  }

  // Acts on what the terminal tells: a stop asked for is made at once, and a
  // terminal that may have lost what it shows is drawn whole at the next
  // flush.
  void takeChanges() {
    for (;;) {
      const platform::TerminalChanges changes = terminal.takeChanges();
      if (changes.redraw) lost = true;
      if (!changes.stop) return;
      stop();
    }
  }

  // Stopped from outside: the terminal is given back as on exit (colours,
  // auto-wrap, the cursor shown below what is shown), the process stops, and
  // once it is continued everything is drawn again.
  void stop() {
    quiet.count = 0;
    if (started) {
      ScreenModel& model = drawn->model;
      ShownScreen& shown = drawn->shown;
      const platform::TerminalSize size = terminal.size();
      const int rows = std::min(size.rows, kRows);
      std::string bytes = lost ? renderStart() : std::string();
      if (lost) shown.known = false;
      bytes += renderUpdate(shown, model, rows, colourMode);
      bytes += renderEnd(model, rows, size.rows);
      terminal.write(bytes);
      shown.screen = model;
      shown.known = true;
      shown.rows = rows;
      lost = true;
    }
    const nanoseconds before = clock.now();
    terminal.stop();
    stopped += clock.now() - before;
  }

  // Brings the terminal up to date: only what changed, or everything after
  // the terminal was resized or continued.
  void flush() {
    if (unseen) {
      checkSignal();
      changed = false;
      return;
    }
    checkSignal();
    takeChanges();
    ScreenModel& model = drawn->model;
    ShownScreen& shown = drawn->shown;
    const platform::TerminalSize size = terminal.size();
    const int rows = std::min(size.rows, kRows);
    std::string bytes;
    if (!started || lost || size.rows != shownSize.rows || size.columns != shownSize.columns) {
      // At the start, and whenever the terminal may have moved or dropped
      // anything: taken over afresh, cleared, and every cell drawn.
      bytes = renderStart();
      shown.known = false;
      started = true;
      lost = false;
      shownSize = size;
    }
    bytes += renderUpdate(shown, model, rows, colourMode);
    if (!bytes.empty()) terminal.write(bytes);
    shown.screen = model;
    shown.known = true;
    shown.rows = rows;
    lastFlush = clock.now();
    changed = false;
  }

  void flushIfDue() {
    if (changed && !unseen && clock.now() - lastFlush >= kRefreshInterval) flush();
  }

  // What a look at the terminal finds beside keys: a stop is made, and a
  // resized or continued terminal is drawn again at once, even when the
  // model is as it was.
  void attend() {
    if (unseen) return;
    takeChanges();
    if (!started) return;  // nothing shown yet to draw again
    const platform::TerminalSize size = terminal.size();
    if (lost || size.rows != shownSize.rows || size.columns != shownSize.columns) flush();
  }

  void readInput(std::optional<nanoseconds> timeout) {
    quiet.count = 0;
    std::string bytes = terminal.read(timeout);
    if (!bytes.empty()) decoder.feed(bytes, clock.now());
  }

  std::optional<std::string> nextKey() { return decoder.next(clock.now()); }

  std::string waitKey() {
    for (;;) {
      checkSignal();
      if (auto key = nextKey()) return *key;
      flush();
      std::optional<nanoseconds> timeout;
      if (auto deadline = decoder.deadline()) {
        timeout = std::max(nanoseconds{0}, *deadline - clock.now());
      }
      readInput(timeout);
    }
  }

  void leave() noexcept {
    if (!started) return;
    try {
      ScreenModel& model = drawn->model;
      ShownScreen& shown = drawn->shown;
      const platform::TerminalSize size = terminal.size();
      std::string bytes;
      if (lost) {
        bytes = renderStart();
        shown.known = false;
      }
      bytes += renderUpdate(shown, model, std::min(size.rows, kRows), colourMode);
      bytes += renderEnd(model, std::min(size.rows, kRows), size.rows);
      terminal.write(bytes);
    } catch (...) {
      // The terminal is going away; there is no one left to tell.
    }
    started = false;
  }
};

Console::Console(platform::Terminal& terminal, platform::Clock& clock, ColourMode colourMode)
    : state_(std::make_unique<State>(terminal, clock, colourMode, quiet_)) {
  // Only a console that draws refreshes by the clock.
  if (!state_->unseen) state_->lastFlush = clock.now();
}

Console::~Console() {
  state_->leave();
}

void Console::selectTextScreen() {
  // The model is always the 80-column colour text screen of 25 rows; there
  // is no other mode to leave.
}

void Console::clearScreen() {
  if (state_->unseen) return;
  state_->drawn->model.clear();
  state_->modelChanged();
}

void Console::setColor(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) {
    raise(ErrorCode::IllegalFunctionCall);
  }
  if (state_->unseen) return;
  state_->drawn->model.setAttribute(attributeOf(foreground, background));
}

void Console::setKeyLine(bool on) {
  if (state_->unseen) {
    state_->unseenKeyLine = on;
    return;
  }
  state_->drawn->model.setKeyLine(on);
  state_->modelChanged();
}

void Console::locate(std::optional<int> row, std::optional<int> column,
                     std::optional<bool> cursorShown) {
  const ScreenModel& now = screen();
  const int newRow = row.value_or(now.cursorRow());
  const int newColumn = column.value_or(now.cursorColumn());
  const bool keyLineOn = state_->unseen ? state_->unseenKeyLine : now.keyLineOn();
  const int lastRow = keyLineOn ? kScrollRows : kRows;
  if (newRow < 1 || newRow > lastRow || newColumn < 1 || newColumn > kColumns) {
    raise(ErrorCode::IllegalFunctionCall);
  }
  if (state_->unseen) return;
  ScreenModel& m = state_->drawn->model;
  m.moveCursor(newRow, newColumn);
  if (cursorShown) m.showCursor(*cursorShown);
  state_->modelChanged();
}

void Console::printText(std::string_view text, LineEnd end) {
  // Unseen, a print is still where a terminating signal is noticed, as at a
  // refresh.
  if (state_->unseen) return state_->checkSignal();
  ScreenModel& m = state_->drawn->model;
  m.fitLine(text.size());
  for (char c : text) {
    const auto code = static_cast<std::uint8_t>(c);
    m.put(code);
    // The bell sounds in its place: what came before it is shown first.
    if (code == kBell) state_->flush();
  }
  if (end == LineEnd::Yes) m.newLine();
  state_->modelChanged();
  state_->flushIfDue();
}

void Console::tabTo(int column) {
  if (state_->unseen) return state_->checkSignal();
  state_->drawn->model.tabTo(column);
  state_->modelChanged();
  state_->flushIfDue();
}

std::string Console::pollKeyAsking() {
  State& s = *state_;
  // Nothing to show, no key held, and the terminal knows that nothing came:
  // "no key" without a system call or the clock. This is the poll between
  // the passes of a copy loop; the answers the terminal hands out in advance
  // make the polls after it a test of one word (console.h).
  s.flushIfDue();
  if (!s.decoder.holdsBytes() && !s.terminal.inputMayBePending()) {
    if (!s.changed) quiet_ = s.terminal.takePollBudget();
    return {};
  }
  s.checkSignal();
  // Read first, then the terminal's changes: the read lowers the word that
  // says something happened, so a stop or resize that comes after the look
  // at them raises it again for the next poll.
  s.readInput(nanoseconds{0});
  s.attend();
  return s.nextKey().value_or("");
}

std::string Console::waitKey() {
  return state_->waitKey();
}

std::string Console::lineInput(std::string_view prompt) {
  State& s = *state_;
  printText(prompt);
  // Unseen, the line is edited on a screen of its own, which nobody sees
  // either: the console's stays as it is.
  ScreenModel unseenScreen;
  ScreenModel& screen = s.unseen ? unseenScreen : s.drawn->model;
  const bool wasShown = screen.cursorShown();
  screen.showCursor(true);
  LineEditor editor(screen);
  for (;;) {
    const LineEditor::Result result = editor.press(s.waitKey());
    if (result == LineEditor::Result::Finished) break;
    if (result == LineEditor::Result::Refused) {
      // The two-tone refusal: a terminal has one bell, so two of them.
      screen.put(kBell);
      screen.put(kBell);
      s.flush();
    }
  }
  screen.showCursor(wasShown);
  s.modelChanged();
  return editor.text();
}

std::string Console::itemInput(std::string_view prompt) {
  const std::string shown = std::string(prompt) + "? ";
  for (;;) {
    const std::string line = lineInput(shown);
    if (auto item = singleItem(line)) return *item;
    printText("?Redo from start", LineEnd::Yes);
  }
}

std::string Console::timeOfDay() {
  platform::LocalTime t = state_->clock.localTime();
  // Seconds rounded at 50 hundredths, carrying into minutes and hours; from
  // 23:59:59.50 on that is midnight.
  int total = (t.hours * 60 + t.minutes) * 60 + t.seconds + (t.hundredths >= 50 ? 1 : 0);
  total %= 24 * 60 * 60;
  char text[9];
  const int h = total / 3600;
  const int m = total / 60 % 60;
  const int sec = total % 60;
  text[0] = static_cast<char>('0' + h / 10);
  text[1] = static_cast<char>('0' + h % 10);
  text[2] = ':';
  text[3] = static_cast<char>('0' + m / 10);
  text[4] = static_cast<char>('0' + m % 10);
  text[5] = ':';
  text[6] = static_cast<char>('0' + sec / 10);
  text[7] = static_cast<char>('0' + sec % 10);
  return std::string(text, 8);
}

void Console::countingPause(long steps) {
  State& s = *state_;
  s.flush();
  if (steps <= 0) return;
  const nanoseconds length = std::chrono::duration_cast<nanoseconds>(kStepDuration) * steps;
  const nanoseconds start = s.clock.now();
  const nanoseconds stoppedBefore = s.stopped;
  // The time spent stopped is not counted: the pause goes on for what was
  // left of it.
  auto left = [&] { return start + length + (s.stopped - stoppedBefore) - s.clock.now(); };
  for (nanoseconds rest = length; rest > nanoseconds{0}; rest = left()) {
    // Woken early by a resize or a stop, which are seen to at once.
    if (!s.terminal.waitForChange(rest)) s.clock.sleepFor(rest);
    s.checkSignal();
    s.attend();
  }
}

void Console::flush() {
  state_->flush();
}

const ScreenModel& Console::screen() const {
  // Unseen, nothing is ever drawn: the screen stays as it starts, blank with
  // the cursor at row 1, column 1.
  static const ScreenModel blank;
  return state_->drawn ? state_->drawn->model : blank;
}

}  // namespace runtime
