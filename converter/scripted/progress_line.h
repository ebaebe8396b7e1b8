// The progress of a long scripted run, on a terminal: one line at the bottom
// of standard error, redrawn in place, with the report lines scrolling above
// it, and erased at the end.
//
//   ProgressLine progress(write, 80, start);
//   progress.show({.done = 37, .all = 300, .rows = 12345}, now);
//     // after a second:  "  37/300 files  12,345 rows  0:03  [###.......]" (no line end)
//   progress.say("tallyverse: b.TXT: no data line");   // erased, the line, drawn again
//   progress.finish();                                  // erased; the cursor at column 1
//
// It draws nothing during the first second of a run (a short run shows
// none) and at most ten times a second after it, so that a run of many
// small files spends its time on the files. The caller decides whether there
// is a terminal to draw on (standard error is one, and --quiet was not
// given); this class only makes the bytes: a carriage return, the line, and
// the erasure of what is left of the row (ESC [ K), never a line end of its
// own.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "converter/scripted/jobs_in_order.h"

namespace converter {

struct Progress {
  long done = 0;  // FILEs whose line has been told
  long all = 0;   // FILEs in the call
  long rows = 0;  // rows written so far
  // A history's days being put in order, once every FILE is read: those
  // done, of all of them (0: none to merge, the files' progress is shown).
  long merged = 0;
  long toMerge = 0;
};

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kQuietStart = std::chrono::seconds(1);
  static constexpr Clock::duration kBetweenDraws = std::chrono::milliseconds(100);

  // write takes the bytes for standard error; columns is the terminal's
  // width (the line is cut to one less, so that it never wraps).
  ProgressLine(std::function<void(std::string_view bytes)> write, int columns,
               Clock::time_point start);

  // The progress now: drawn when the run has gone on for a second and the
  // last drawing is a tenth of a second old.
  void show(const Progress& progress, Clock::time_point now);
  // A report line (with its line end) above the progress line, which is
  // drawn again below it as it was, in one write.
  void say(std::string_view line);
  // The progress line erased, if it was drawn.
  void finish();

  // The line as drawn for this progress after `elapsed`, `columns` wide at
  // most (one less than the terminal's).
  //   ({37, 300, 12345}, 3 s, 79) -> "  37/300 files  12,345 rows  0:03  [###...]"
  //   ({300, 300, 0, 5000, 80000}, ...) -> "  300/300 files  5,000/80,000 days in order  0:03
  //   [#...]"
  static std::string text(const Progress& progress, Clock::duration elapsed, int columns);

 private:
  void draw(Clock::time_point now);

  std::function<void(std::string_view)> write_;
  int columns_;
  Clock::time_point start_;
  Clock::time_point drawnAt_{};
  std::string drawnText_;
  Progress progress_;
  bool drawn_ = false;
};

// The progress of a call as its calling thread tells it: a ProgressLine on
// standard error while that is a terminal and --quiet was not given, from
// the call's start; else the report lines alone, as they come. The calling
// thread shows it after each FILE and, while it waits for a FILE's body,
// every kStep (its waits are timed only when there is a line to draw).
//
//   RunProgress progress(printError, standardErrorColumns());   // nothing: no line
//   ScriptedHost host(name, paths, [&](auto line) { progress.say(line); });
//   progress.show({.done = 1, .all = 300, .rows = 39});
//   progress.finish();
class RunProgress {
 public:
  static constexpr ProgressLine::Clock::duration kStep = ProgressLine::kBetweenDraws;

  // columns: the terminal's width, or nothing for no terminal.
  RunProgress(std::function<void(std::string_view bytes)> write, std::optional<int> columns);

  // Whether there is a line to draw (the waits are then timed).
  bool drawing() const { return line_.has_value(); }
  // A report line (with its line end).
  void say(std::string_view line);
  // The progress now.
  void show(const Progress& progress);
  // The line erased, if it was drawn.
  void finish();

 private:
  std::function<void(std::string_view)> write_;
  std::optional<ProgressLine> line_;
};

// The result of job i, the progress shown while the calling thread waits
// for it, where there is a line to draw (the wait then sleeps in steps).
template <class Result>
Result takeShowing(JobsInOrder<Result>& jobs, std::size_t i, RunProgress* progress,
                   const Progress& sofar) {
  if (progress == nullptr || !progress->drawing()) return jobs.take(i);
  return jobs.take(i, RunProgress::kStep, [&] { progress->show(sofar); });
}

}  // namespace converter
