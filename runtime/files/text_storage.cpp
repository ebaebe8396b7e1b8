#include "runtime/files/text_storage.h"

#include <cassert>
#include <utility>

#include "runtime/errors/errors.h"

namespace runtime {

// The most the programs ever keep at once is the converter's conversion:
//   250 lines of at most 255 characters, which tab expansion can lengthen by
//   at most 48 blanks (tabs only expand up to column 49):  250 x 303 =  75,750
//   250 x 5 cells, each cut from such a line and led by at
//   most one text marker, so at most 304 characters each:  1250 x 304 = 380,000
// together 455,750 bytes, below 2^19. The line and cell bounds are far above
// what the fixed columns really put in a cell, so the figure has room to
// spare, and the garbage is taken back whenever it would be needed.
const long TextStorage::kCapacity = 524288;

void TextStorage::replace(std::size_t oldLength, std::size_t newLength) {
  auto oldBytes = static_cast<long>(oldLength);
  auto newBytes = static_cast<long>(newLength);
  assert(oldBytes <= live_ && "a text released that was never stored");
  live_ -= oldBytes;
  garbage_ += oldBytes;
  // Like any string space, the storage compacts itself when a new text finds
  // no room among the garbage; only texts still in use can exhaust it.
  if (live_ + garbage_ + newBytes > kCapacity) garbage_ = 0;
  if (live_ + newBytes > kCapacity) raise(ErrorCode::OutOfStringSpace);
  live_ += newBytes;
}

long TextStorage::freeText(bool compactFirst) {
  if (compactFirst) garbage_ = 0;
  return kCapacity - live_ - garbage_;
}

StoredText::StoredText(TextStorage& storage, std::string text) : storage_(&storage) {
  *this = std::move(text);
}

StoredText::StoredText(StoredText&& other) noexcept
    : storage_(other.storage_), text_(std::exchange(other.text_, {})) {}

StoredText& StoredText::operator=(StoredText&& other) {
  if (this == &other) return *this;
  if (other.storage_ == storage_) {
    reset();
    text_ = std::exchange(other.text_, {});
  } else {
    std::string text = other.text_;
    other.reset();
    *this = std::move(text);
  }
  return *this;
}

StoredText& StoredText::operator=(std::string text) {
  // An empty text is never charged, so a text that is and stays empty does
  // not touch the storage (a moved-from one may outlive it).
  if (text_.empty() && text.empty()) return *this;
  try {
    storage_->replace(text_.size(), text.size());
  } catch (...) {
    // The old text was released before the new one found no room.
    text_.clear();
    throw;
  }
  text_ = std::move(text);
  return *this;
}

void StoredText::reset() noexcept {
  if (text_.empty()) return;
  // A release never raises: it only turns the text into garbage.
  storage_->replace(text_.size(), 0);
  text_.clear();
}

}  // namespace runtime
