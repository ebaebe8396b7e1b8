#include "converter/history/quote_history.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "runtime/errors/errors.h"
#include "runtime/platform/temporary_file.h"
#include "runtime/text/shown_name.h"

namespace converter {
namespace {

// A run's buffer as it is read back from the temporary file: never less
// than two of the longest days, so that a day is always whole in it, and
// no more than a read that costs little beside the bytes it brings.
constexpr std::size_t kLeastBuffer = 2 * day_record::kLongest + 64;
constexpr std::size_t kMostBuffer = 64 * 1024;

}  // namespace

// The days of one run as a read goes through them, one at a time: straight
// from the history's memory where the run is there, else through a buffer
// filled from the temporary file.
class RunCursor {
 public:
  using Fetch = std::function<void(std::uint64_t offset, char* out, std::size_t size)>;

  // A run of `bytes` bytes from `offset`; `direct` its bytes where they lie
  // in memory, or nullptr to fetch them into `buffer` (of the read's own,
  // kept from symbol to symbol), made `size` bytes.
  RunCursor(std::uint64_t offset, std::uint64_t bytes, const char* direct, std::string& buffer,
            std::size_t size)
      : at_(offset), end_(offset + bytes), direct_(direct), buffer_(buffer) {
    if (direct_ == nullptr) buffer_.resize(std::max(size, kLeastBuffer));
  }

  // The first day, or the next one: false at the run's end.
  bool advance(const Fetch& fetch) {
    if (direct_ != nullptr) {
      if (record_ != nullptr) direct_ += day_record::sizeAt(record_);
      const bool more = at_ < end_;
      record_ = more ? direct_ : nullptr;
      if (more) at_ += day_record::sizeAt(direct_);
      return more;
    }
    if (record_ != nullptr) pos_ += day_record::sizeAt(record_);
    record_ = nullptr;
    // A day is whole in the buffer once its header and its texts are.
    if (filled_ - pos_ < day_record::kHeader ||
        filled_ - pos_ < day_record::sizeAt(buffer_.data() + pos_)) {
      refill(fetch);
    }
    if (pos_ == filled_) return false;
    record_ = buffer_.data() + pos_;
    return true;
  }

  // The day the cursor is at (after an advance that gave true).
  const char* record() const { return record_; }
  int key() const { return day_record::keyAt(record_); }

 private:
  void refill(const Fetch& fetch) {
    const std::size_t left = filled_ - pos_;
    std::memmove(buffer_.data(), buffer_.data() + pos_, left);
    pos_ = 0;
    filled_ = left;
    const auto more =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer_.size() - filled_, end_ - at_));
    if (more == 0) return;
    fetch(at_, buffer_.data() + filled_, more);
    at_ += more;
    filled_ += more;
  }

  std::uint64_t at_;
  std::uint64_t end_;
  const char* direct_;
  std::string& buffer_;
  std::size_t pos_ = 0;
  std::size_t filled_ = 0;
  const char* record_ = nullptr;
};

QuoteHistory::QuoteHistory(HistoryTuning tuning) : tuning_(tuning) {}

QuoteHistory::~QuoteHistory() = default;

std::unique_ptr<QuoteHistory> QuoteHistory::make(std::string& failure, HistoryTuning tuning) {
  std::unique_ptr<QuoteHistory> history(new QuoteHistory(tuning));
  history->folder_ = runtime::platform::temporaryFolder();
  // Room for the runs up to the spill, made once (and touched only as it
  // fills).
  history->memory_.reserve(static_cast<std::size_t>(tuning.memoryKib) * 1024 + 256 * 1024);
  // The file is made now, in the temporary folder of now, for the runs
  // that do not fit in memory.
  try {
    history->file_ = runtime::platform::makeTemporaryFile();
  } catch (...) {
    history->failWith(std::current_exception());
    failure = history->failure_;
    return nullptr;
  }
  return history;
}

void QuoteHistory::failWith(const std::exception_ptr& thrown) {
  std::string reason;
  try {
    std::rethrow_exception(thrown);
  } catch (const runtime::Error& error) {
    reason = runtime::errorReason(error);
  } catch (const std::bad_alloc&) {
    reason = std::strerror(ENOMEM);
  } catch (...) {
    reason = std::strerror(EIO);
  }
  if (failure_.empty()) {
    failure_ = runtime::shownName(folder_) + ": " + reason;
  }
}

bool QuoteHistory::add(CaptureDays& capture) {
  if (!failure_.empty()) return false;
  try {
    const std::string_view records = capture.records();
    const CaptureFacts& facts = capture.facts();
    Run run{.offset = memoryAt_ + memory_.size(),
            .bytes = records.size(),
            .days = static_cast<std::uint32_t>(capture.dayCount()),
            .nameAt = static_cast<std::uint32_t>(names_.size()),
            .nameSize = static_cast<std::uint32_t>(facts.source.size())};
    // A spill before the room made for the runs overflows, rather than a
    // copy of them all into a larger one.
    if (!memory_.empty() && memory_.size() + records.size() > memory_.capacity()) spill();
    run.offset = memoryAt_ + memory_.size();
    memory_.append(records);
    names_.append(facts.source);
    runs_.push_back(run);
    days_ += run.days;
    if (run.days != 0) {
      auto known = symbols_.find(facts.symbol);
      if (known == symbols_.end()) {
        known =
            symbols_.emplace(facts.symbol, Symbol{{}, capture.firstKey(), capture.lastKey()}).first;
      }
      Symbol& symbol = known->second;
      symbol.runs.push_back(static_cast<std::uint32_t>(runs_.size() - 1));
      symbol.first = std::min(symbol.first, capture.firstKey());
      symbol.last = std::max(symbol.last, capture.lastKey());
    }
    // Past the memory given, the runs go to the temporary file.
    if (memory_.size() > static_cast<std::size_t>(tuning_.memoryKib) * 1024) spill();
  } catch (...) {
    failWith(std::current_exception());
    return false;
  }
  return true;
}

void QuoteHistory::spill() {
  file_->writeAt(memoryAt_, memory_);
  memoryAt_ += memory_.size();
  memory_.clear();
}

std::string_view QuoteHistory::sourceOf(long capture) const {
  const Run& run = runs_.at(static_cast<std::size_t>(capture));
  return std::string_view(names_).substr(run.nameAt, run.nameSize);
}

void QuoteHistory::fetch(std::uint64_t offset, char* out, std::size_t size) {
  // A run is either in the file or in memory, never part of each: a spill
  // takes every run in memory.
  if (offset >= memoryAt_) {
    std::memcpy(out, memory_.data() + (offset - memoryAt_), size);
    return;
  }
  for (std::size_t got = 0; got < size;) {
    const std::size_t read = file_->readAt(offset + got, std::span<char>(out + got, size - got));
    if (read == 0) runtime::raiseHostError(EIO);  // the file is shorter than what was written
    got += read;
  }
}

bool QuoteHistory::readDays(
    const std::function<void(std::string_view symbol, int first, int last)>& beginSymbol,
    const std::function<void(const HistoryDay&)>& takeDay) {
  if (!failure_.empty()) return false;
  const RunCursor::Fetch fetch = [this](std::uint64_t offset, char* out, std::size_t size) {
    this->fetch(offset, out, size);
  };
  std::vector<RunCursor> cursors;
  std::vector<std::string> buffers;  // the cursors' in turn, kept from symbol to symbol
  std::vector<std::size_t> heap;     // cursors by (key, place)
  std::vector<std::size_t> met;      // the cursors of the day being given
  std::vector<CapturedVersion> versions;
  merged_ = 0;
  try {
    for (const auto& [name, symbol] : symbols_) {
      if (beginSymbol) beginSymbol(name, symbol.first, symbol.last);
      // The memory given, shared out among the runs read at once.
      const std::size_t buffer = std::clamp<std::size_t>(
          static_cast<std::size_t>(tuning_.memoryKib) * 1024 / symbol.runs.size(), kLeastBuffer,
          kMostBuffer);
      cursors.clear();
      cursors.reserve(symbol.runs.size());
      if (buffers.size() < symbol.runs.size()) buffers.resize(symbol.runs.size());
      for (std::size_t c = 0; c < symbol.runs.size(); ++c) {
        const Run& run = runs_[symbol.runs[c]];
        const char* direct =
            run.offset >= memoryAt_ ? memory_.data() + (run.offset - memoryAt_) : nullptr;
        cursors.emplace_back(run.offset, run.bytes, direct, buffers[c], buffer);
      }
      // The earliest date first, and of one date the capture added first.
      const auto later = [&](std::size_t a, std::size_t b) {
        const int keyA = cursors[a].key();
        const int keyB = cursors[b].key();
        return keyA != keyB ? keyA > keyB : a > b;
      };
      heap.clear();
      for (std::size_t c = 0; c < cursors.size(); ++c) {
        if (cursors[c].advance(fetch)) heap.push_back(c);
      }
      std::make_heap(heap.begin(), heap.end(), later);
      while (!heap.empty()) {
        const int key = cursors[heap.front()].key();
        met.clear();
        versions.clear();
        while (!heap.empty() && cursors[heap.front()].key() == key) {
          std::pop_heap(heap.begin(), heap.end(), later);
          const std::size_t c = heap.back();
          heap.pop_back();
          met.push_back(c);
          versions.push_back(
              {static_cast<long>(symbol.runs[c]), day_record::dayAt(cursors[c].record())});
        }
        merged_ += static_cast<long>(versions.size());
        if (takeDay) takeDay({name, dateOfKey(key), versions});
        for (const std::size_t c : met) {
          if (!cursors[c].advance(fetch)) continue;
          heap.push_back(c);
          std::push_heap(heap.begin(), heap.end(), later);
        }
      }
    }
  } catch (const runtime::Error&) {
    failWith(std::current_exception());
    return false;
  }
  return true;
}

bool QuoteHistory::read(const std::function<void(const HistoryRow&)>& takeRow,
                        const std::function<void(const Disagreement&)>& takeDisagreement) {
  std::vector<DayVersion> versions;
  return readDays(nullptr, [&](const HistoryDay& day) {
    versions.clear();
    for (const CapturedVersion& version : day.versions) {
      versions.push_back(version.day.version(sourceOf(version.capture)));
    }
    const std::size_t kept = foldVersions(
        day.symbol, day.date, versions, /*keepEarlier=*/false, [](std::size_t, DayOutcome) {},
        [&](Disagreement&& disagreement) {
          if (takeDisagreement) takeDisagreement(disagreement);
        });
    const DayVersion& version = versions[kept];
    takeRow({.symbol = day.symbol,
             .date = day.date,
             .values = version.values,
             .texts = version.texts,
             .source = version.source,
             .line = version.line});
  });
}

}  // namespace converter
