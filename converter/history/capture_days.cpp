#include "converter/history/capture_days.h"

#include <algorithm>

namespace converter {

DayVersion CaptureDay::version(std::string_view source) const {
  DayVersion version{.source = source, .line = line, .values = values, .texts = {}};
  for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
    version.texts[figure] = texts[figure];
  }
  return version;
}

CaptureDays::CaptureDays(CaptureFacts facts) : facts_(std::move(facts)) {}

namespace {

CaptureDay dayOf(const TradingDay& day) {
  CaptureDay kept{.date = day.date, .values = day.values, .texts = {}, .line = day.line};
  for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
    kept.texts[figure] = day.texts[figure];
  }
  return kept;
}

}  // namespace

std::size_t CaptureDays::find(int key) {
  if (sorted_) {
    const auto at = std::lower_bound(
        days_.begin(), days_.end(), key,
        [](const CaptureDay& day, int wanted) { return dateKey(day.date) < wanted; });
    return at != days_.end() && dateKey(at->date) == key
               ? static_cast<std::size_t>(at - days_.begin())
               : days_.size();
  }
  const auto at = byKey_.find(key);
  return at != byKey_.end() ? at->second : days_.size();
}

void CaptureDays::add(const TradingDay& day) {
  const int key = dateKey(day.date);
  // The usual case, a date after every other, needs no search.
  const bool last = sorted_ && (days_.empty() || dateKey(days_.back().date) < key);
  const std::size_t at = last ? days_.size() : find(key);
  if (at == days_.size()) {
    if (!last && sorted_) {
      sorted_ = false;
      for (std::size_t i = 0; i < days_.size(); ++i) byKey_.emplace(dateKey(days_[i].date), i);
    }
    if (!sorted_) byKey_.emplace(key, days_.size());
    days_.push_back(dayOf(day));
    return;
  }
  ++repeatedLines_;
  CaptureDay& there = days_[at];
  DayVersion later{
      .source = facts_.source, .line = day.line, .values = day.values, .texts = day.texts};
  std::optional<Disagreement> disagreement =
      disagreementOf(facts_.symbol, day.date, later, there.version(facts_.source),
                     /*withinCapture=*/true, /*keepEarlier=*/false);
  if (!disagreement) return;
  disagreements_.push_back(std::move(*disagreement));
  there = dayOf(day);
}

std::span<const CaptureDay> CaptureDays::days() {
  if (!sorted_) {
    std::sort(days_.begin(), days_.end(), [](const CaptureDay& a, const CaptureDay& b) {
      return dateKey(a.date) < dateKey(b.date);
    });
    byKey_.clear();
    sorted_ = true;
  }
  return days_;
}

}  // namespace converter
