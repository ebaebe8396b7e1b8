#include "converter/scripted/progress_line.h"

#include <algorithm>
#include <utility>

#include "converter/scripted/report.h"

namespace converter {
namespace {

// Carriage return, then the line, then the rest of the row erased.
constexpr std::string_view kToColumnOne = "\r";
constexpr std::string_view kEraseRest = "\x1b[K";

}  // namespace

ProgressLine::ProgressLine(std::function<void(std::string_view)> write, int columns,
                           Clock::time_point start)
    : write_(std::move(write)), columns_(std::max(columns, 2)), start_(start) {}

std::string ProgressLine::text(const Progress& progress, Clock::duration elapsed, int columns) {
  const long seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
  std::string clock = std::to_string(seconds / 60) + ":";
  clock += static_cast<char>('0' + seconds % 60 / 10);
  clock += static_cast<char>('0' + seconds % 10);
  const std::string all = groupedCount(progress.all);
  std::string done = groupedCount(progress.done);
  // The count of files done keeps the width of the whole, so that the line
  // does not shift as it grows.
  if (done.size() < all.size()) done.insert(0, all.size() - done.size(), ' ');
  const bool merging = progress.toMerge > 0;
  std::string line = "  " + done + "/" + all + " files  " +
                     (merging ? groupedCount(progress.merged) + "/" +
                                    countOf(progress.toMerge, "day", "days") + " in order"
                              : countOf(progress.rows, "row", "rows")) +
                     "  " + clock;
  // The bar: of the files, or of the days while they are put in order.
  const long barDone = merging ? progress.merged : progress.done;
  const long barAll = merging ? progress.toMerge : progress.all;
  const auto width = static_cast<std::size_t>(columns);
  // A bar in what is left of the row, when there is room for one worth the
  // name.
  constexpr std::size_t kLeastBar = 10;
  constexpr std::size_t kMostBar = 30;
  if (line.size() + 4 + kLeastBar <= width) {
    const std::size_t bar = std::min(kMostBar, width - line.size() - 4);
    const std::size_t filled =
        barAll <= 0 ? 0
                    : bar * static_cast<std::size_t>(std::clamp(barDone, 0L, barAll)) /
                          static_cast<std::size_t>(barAll);
    line += "  [" + std::string(filled, '#') + std::string(bar - filled, '.') + "]";
  }
  if (line.size() > width) line.resize(width);
  return line;
}

void ProgressLine::draw(Clock::time_point now) {
  drawnText_ = text(progress_, now - start_, columns_ - 1);
  std::string bytes(kToColumnOne);
  bytes += drawnText_;
  bytes += kEraseRest;
  write_(bytes);
  drawn_ = true;
  drawnAt_ = now;
}

void ProgressLine::show(const Progress& progress, Clock::time_point now) {
  progress_ = progress;
  if (now - start_ < kQuietStart) return;
  if (drawn_ && now - drawnAt_ < kBetweenDraws) return;
  draw(now);
}

void ProgressLine::say(std::string_view line) {
  if (!drawn_) {
    write_(line);
    return;
  }
  // Drawn again below the line at once, as it was (its figures change at
  // most ten times a second), in the same write.
  std::string bytes(kToColumnOne);
  bytes += kEraseRest;
  bytes += line;
  bytes += kToColumnOne;
  bytes += drawnText_;
  bytes += kEraseRest;
  write_(bytes);
}

void ProgressLine::finish() {
  if (!drawn_) return;
  std::string bytes(kToColumnOne);
  bytes += kEraseRest;
  write_(bytes);
  drawn_ = false;
}

RunProgress::RunProgress(std::function<void(std::string_view)> write, std::optional<int> columns)
    : write_(std::move(write)) {
  if (columns) line_.emplace(write_, *columns, ProgressLine::Clock::now());
}

void RunProgress::say(std::string_view line) {
  if (line_) {
    line_->say(line);
  } else {
    write_(line);
  }
}

void RunProgress::show(const Progress& progress) {
  if (line_) line_->show(progress, ProgressLine::Clock::now());
}

void RunProgress::finish() {
  if (line_) line_->finish();
}

}  // namespace converter
