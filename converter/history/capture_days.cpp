/*
 * Keeps the trading days of one capture, one per date, as packed records in a single byte string,
 * with two parallel arrays giving each day's date key and the offset of its record. Days are added
 * in the order they come; a repeated date is compared with the one held, and a disagreement is
 * noted and the later line put in its place. That can leave the keys out of order and dead records
 * among the bytes, so each reader of the days calls seal() first, which sorts and repacks only
 * when needed.
 */
#include "converter/history/capture_days.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace converter {

DayVersion TradingDay::version(std::string_view source) const {
  return {.source = source, .line = line, .values = values, .texts = texts};
}

namespace day_record {
namespace {

// A record is the date key and the line number in 4 bytes each, 8 bytes per value, one length byte
// per text, then the texts end to end. Texts of any length mean that a record can start at any
// address, so its numbers are copied with memcpy and never read through a cast pointer.
constexpr std::size_t kKeyAt = 0;
constexpr std::size_t kLineAt = 4;
constexpr std::size_t kValuesAt = 8;
constexpr std::size_t kLengthsAt = kValuesAt + 8 * kFigureCount;
static_assert(kLengthsAt + kFigureCount == kHeader);

}  // namespace

// The lengths are added up first so that the string grows once. The texts are copied after that
// growth, which may move the string, so they must not lie in `bytes` themselves.
void append(const TradingDay& day, std::string& bytes) {
  const std::size_t at = bytes.size();
  std::array<std::uint8_t, kFigureCount> lengths{};
  std::size_t texts = 0;
  for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
    // A length has one byte, so a text of 300 characters keeps its first 255.
    lengths[figure] =
        static_cast<std::uint8_t>(std::min<std::size_t>(day.texts[figure].size(), 255));
    texts += lengths[figure];
  }
  bytes.resize(at + kHeader + texts);
  char* out = bytes.data() + at;
  const std::int32_t key = dateKey(day.date);
  const std::int32_t line = day.line;
  std::memcpy(out + kKeyAt, &key, sizeof key);
  std::memcpy(out + kLineAt, &line, sizeof line);
  std::memcpy(out + kValuesAt, day.values.data(), sizeof day.values);
  std::memcpy(out + kLengthsAt, lengths.data(), kFigureCount);
  out += kHeader;
  for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
    std::memcpy(out, day.texts[figure].data(), lengths[figure]);
    out += lengths[figure];
  }
}

std::size_t sizeAt(const char* record) {
  std::size_t size = kHeader;
  for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
    // A plain char may be signed: without the cast a length of 200 could count as -56.
    size += static_cast<std::uint8_t>(record[kLengthsAt + figure]);
  }
  return size;
}

int keyAt(const char* record) {
  std::int32_t key;
  std::memcpy(&key, record + kKeyAt, sizeof key);
  return key;
}

CaptureDay dayAt(const char* record) {
  CaptureDay day;
  day.date = dateOfKey(keyAt(record));
  std::int32_t line;
  std::memcpy(&line, record + kLineAt, sizeof line);
  day.line = line;
  std::memcpy(day.values.data(), record + kValuesAt, sizeof day.values);
  // The texts have no offsets of their own, so each is found by passing those before it: a first
  // length of 6 puts the second text at kHeader + 6.
  const char* text = record + kHeader;
  for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
    const auto length = static_cast<std::uint8_t>(record[kLengthsAt + figure]);
    day.texts[figure] = std::string_view(text, length);
    text += length;
  }
  return day;
}

}  // namespace day_record

CaptureDays::CaptureDays(CaptureFacts facts) : facts_(std::move(facts)) {}

void CaptureDays::setBytes(std::uint64_t size, std::string sha256) {
  facts_.size = size;
  facts_.sha256 = std::move(sha256);
}

// The position of the key, or keys_.size() when it is not held. The map is filled only while the
// keys are out of order; otherwise a binary search does.
std::size_t CaptureDays::find(int key) const {
  if (sorted_) {
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
    return at != keys_.end() && *at == key ? static_cast<std::size_t>(at - keys_.begin())
                                           : keys_.size();
  }
  const auto at = byKey_.find(key);
  return at != byKey_.end() ? at->second : keys_.size();
}

void CaptureDays::add(const TradingDay& day) {
  const int key = dateKey(day.date);
  // The usual case, a date after every other, needs no search.
  const bool last = sorted_ && (keys_.empty() || keys_.back() < key);
  const std::size_t at = last ? keys_.size() : find(key);
  // Offsets have 32 bits, so the records, replaced ones included, must stay below 4 GiB in all.
  const auto offset = static_cast<std::uint32_t>(bytes_.size());
  if (at == keys_.size()) {
    if (!last && sorted_) {
      sorted_ = false;
      packed_ = false;
      // The first date out of order moves every key held so far into the map. With 5 and 9 held,
      // adding 7 enters 5 at 0 and 9 at 1, and then 7 at 2, the place it takes at the end of the
      // arrays.
      for (std::size_t i = 0; i < keys_.size(); ++i) byKey_.emplace(keys_[i], i);
    }
    if (!sorted_) byKey_.emplace(key, keys_.size());
    keys_.push_back(key);
    offsets_.push_back(offset);
    day_record::append(day, bytes_);
    return;
  }
  ++repeatedLines_;
  // The comparison is with the version now held, which may itself be a replacement: of three lines
  // that each disagree with the one before, two disagreements are noted and the third line stands.
  const CaptureDay there = day_record::dayAt(bytes_.data() + offsets_[at]);
  DayVersion later{
      .source = facts_.source, .line = day.line, .values = day.values, .texts = day.texts};
  std::optional<Disagreement> disagreement =
      disagreementOf(facts_.symbol, day.date, later, there.version(facts_.source),
                     /*withinCapture=*/true, /*keepEarlier=*/false);
  // When the lines agree the earlier record stays, with its own line number; only the count of
  // repeated lines has changed.
  if (!disagreement) return;
  disagreements_.push_back(std::move(*disagreement));
  // The later line's day at the end of the bytes; the one it replaces stays
  // there, unread, until seal().
  offsets_[at] = offset;
  packed_ = false;
  day_record::append(day, bytes_);
}

// Sorting comes first because the packing follows the offsets in their order. Keys 5, 9, 7 at
// offsets 0, 100, 200 become 5, 7, 9 at 0, 200, 100, and packing records of 100 bytes then makes
// the offsets 0, 100, 200.
void CaptureDays::seal() {
  if (!sorted_) {
    std::vector<std::size_t> order(keys_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // No two keys are equal, since add() never enters a date twice, so an unstable sort gives one
    // result.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return keys_[a] < keys_[b]; });
    std::vector<int> keys(order.size());
    std::vector<std::uint32_t> offsets(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      keys[i] = keys_[order[i]];
      offsets[i] = offsets_[order[i]];
    }
    keys_ = std::move(keys);
    offsets_ = std::move(offsets);
    // Old positions must go: emplace leaves an existing entry as it is, so they would survive the
    // next date out of order.
    byKey_.clear();
    sorted_ = true;
  }
  if (!packed_) {
    std::string bytes;
    bytes.reserve(bytes_.size());
    for (std::uint32_t& offset : offsets_) {
      // The old place is taken before the offset, a reference into offsets_, is overwritten with
      // the new one.
      const char* record = bytes_.data() + offset;
      offset = static_cast<std::uint32_t>(bytes.size());
      bytes.append(record, day_record::sizeAt(record));
    }
    bytes_ = std::move(bytes);
    packed_ = true;
  }
}

std::vector<CaptureDay> CaptureDays::days() {
  seal();
  std::vector<CaptureDay> days;
  days.reserve(offsets_.size());
  for (const std::uint32_t offset : offsets_)
    days.push_back(day_record::dayAt(bytes_.data() + offset));
  return days;
}

// The span looks into keys_ itself and holds only until the next add().
std::span<const int> CaptureDays::keys() {
  seal();
  return keys_;
}

// The records lie in date order with no gaps, in step with keys(), so a reader can go from one to
// the next by sizeAt().
std::string_view CaptureDays::records() {
  seal();
  return bytes_;
}

// 0 when there are no days.
int CaptureDays::firstKey() {
  seal();
  return keys_.empty() ? 0 : keys_.front();
}

int CaptureDays::lastKey() {
  seal();
  return keys_.empty() ? 0 : keys_.back();
}

}  // namespace converter
