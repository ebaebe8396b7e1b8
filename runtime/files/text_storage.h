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

#include <cstddef>
#include <string>
#include <string_view>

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
  long freeText(bool compactFirst);

 private:
  friend class StoredText;

  // A text of oldLength bytes is replaced by one of newLength (0 for a new
  // text, or 0 for a release). Never runs out: the storage is large enough
  // for everything the programs keep, and when a new text finds no room among
  // the garbage, the storage compacts itself first. (Texts in use beyond the
  // capacity would raise 14 "Out of string space".)
  void replace(std::size_t oldLength, std::size_t newLength);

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
  explicit StoredText(TextStorage& storage, std::string text = {});
  StoredText(StoredText&& other) noexcept;
  // The text moves into this one's storage: with one storage the charge is
  // handed over, otherwise it is released there and charged here.
  StoredText& operator=(StoredText&& other);
  StoredText(const StoredText&) = delete;
  StoredText& operator=(const StoredText&) = delete;
  ~StoredText() { reset(); }

  // The old text released, the new one charged.
  StoredText& operator=(std::string text);
  // Released: empty.
  void reset() noexcept;

  const std::string& text() const { return text_; }
  operator std::string_view() const { return text_; }
  bool operator==(std::string_view other) const { return text_ == other; }

 private:
  TextStorage* storage_;
  std::string text_;
};

}  // namespace runtime
