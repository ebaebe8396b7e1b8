// A model of the one fixed text storage in which a program's long-lived texts
// live. Texts are counted, not placed: storing a text takes its length from
// the free space; a text released or replaced becomes garbage, which only a
// compaction gives back.
//
// The texts it counts are StoredTexts: each charges its length when it is
// given a text, and releases it when it is given another, is reset or goes,
// so that the figure can never miss a change.
//
//   TextStorage storage;                        // freeText(false) == kCapacity
//   {
//     StoredText line(storage, std::string(255, 'x'));   // 255 in use
//     line = "short";                           // 5 in use, 255 garbage
//   }                                           // gone: 260 garbage
//   storage.freeText(true);                     // compaction: kCapacity again
#pragma once

#include <cassert>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace runtime {

class TextStorage {
 public:
  // Capacity in bytes, and the reason it suffices: see text_storage.cpp.
  static const long kCapacity;

  TextStorage() = default;
  TextStorage(const TextStorage&) = delete;
  TextStorage& operator=(const TextStorage&) = delete;

  // Free bytes; with compactFirst the garbage is reclaimed first. Compaction
  // never lowers the figure.
  long freeText(bool compactFirst) {
    if (compactFirst) garbage_ = 0;
    return kCapacity - live_ - garbage_;
  }

 private:
  friend class StoredText;

  // A text of oldLength bytes is replaced by one of newLength (0 for a new
  // text, or 0 for a release). Never runs out: the storage is large enough
  // for everything the programs keep, and when a new text finds no room among
  // the garbage, the storage compacts itself first. (Texts in use beyond the
  // capacity would raise 14 "Out of string space".)
  void replace(std::size_t oldLength, std::size_t newLength) {
    auto oldBytes = static_cast<long>(oldLength);
    auto newBytes = static_cast<long>(newLength);
    assert(oldBytes <= live_ && "a text released that was never stored");
    live_ -= oldBytes;
    garbage_ += oldBytes;
    // Like any string space, the storage compacts itself when a new text
    // finds no room among the garbage; only texts still in use can exhaust it.
    if (live_ + garbage_ + newBytes > kCapacity) garbage_ = 0;
    if (live_ + newBytes > kCapacity) raiseOutOfStringSpace();
    live_ += newBytes;
  }
  [[noreturn]] static void raiseOutOfStringSpace();

  long live_ = 0;
  long garbage_ = 0;
};

// A text kept in a text storage, which must outlive it. Move-only, so that
// each charge has one owner; moving hands the charge over.
//
//   StoredText cell(storage, "01/03/84");   // 8 in use
//   cell = "";                              // released: 8 garbage
//   cell.text()                             // ""
class StoredText {
 public:
  explicit StoredText(TextStorage& storage) : storage_(&storage) {}
  StoredText(TextStorage& storage, std::string text) : storage_(&storage) {
    *this = std::move(text);
  }
  StoredText(StoredText&& other) noexcept
      : storage_(other.storage_), text_(std::exchange(other.text_, {})) {}
  // The text moves into this one's storage: with one storage the charge is
  // handed over, otherwise it is released there and charged here.
  StoredText& operator=(StoredText&& other);
  StoredText(const StoredText&) = delete;
  StoredText& operator=(const StoredText&) = delete;
  ~StoredText() { reset(); }

  // The old text released, the new one charged. An empty text is never
  // charged, so a text that is and stays empty does not touch the storage (a
  // moved-from one may outlive it).
  StoredText& operator=(std::string&& text) {
    if (text_.empty() && text.empty()) return *this;
    charge(text_.size(), text.size());
    text_ = std::move(text);
    return *this;
  }
  StoredText& operator=(std::string_view text) {
    if (text_.empty() && text.empty()) return *this;
    charge(text_.size(), text.size());
    text_.assign(text);
    return *this;
  }
  StoredText& operator=(const char* text) { return *this = std::string_view(text); }
  // The text changed in place by change(std::string&), and charged as a text
  // replaced by another:
  //   line.edit([](std::string& text) { text.resize(60); });
  template <typename Change>
  void edit(Change&& change) {
    const std::size_t before = text_.size();
    std::forward<Change>(change)(text_);
    if (before != 0 || !text_.empty()) charge(before, text_.size());
  }
  // Released: empty.
  void reset() noexcept {
    if (text_.empty()) return;
    // A release never raises: it only turns the text into garbage.
    storage_->replace(text_.size(), 0);
    text_.clear();
  }

  const std::string& text() const { return text_; }
  operator std::string_view() const { return text_; }
  bool operator==(std::string_view other) const { return text_ == other; }

 private:
  // The storage's replace; a text that finds no room loses its old text too
  // (released first), so that the figure and the text agree.
  void charge(std::size_t oldLength, std::size_t newLength) {
    try {
      storage_->replace(oldLength, newLength);
    } catch (...) {
      text_.clear();
      throw;
    }
  }

  TextStorage* storage_;
  std::string text_;
};

}  // namespace runtime
