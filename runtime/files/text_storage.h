// A model of the one fixed text storage in which a program's long-lived texts
// live. Texts are counted, not placed: storing a text takes its length from
// the free space; a text released or replaced becomes garbage, which only a
// compaction gives back.
//
//   TextStorage storage;               // freeText(false) == kCapacity
//   storage.replace(0, 255);           // a new 255-byte line
//   storage.replace(255, 0);           // released: still counted as garbage
//   storage.freeText(true);            // compaction returns the 255 bytes
#pragma once

#include <cstddef>

namespace runtime {

class TextStorage {
 public:
  // Capacity in bytes, and the reason it suffices: see text_storage.cpp.
  static const long kCapacity;

  // A long-lived text of oldLength bytes is replaced by one of newLength
  // (0 for a new text, or 0 for a release). Never runs out: the storage is
  // large enough for everything the programs keep, and when a new text finds
  // no room among the garbage, the storage compacts itself first. (Texts in
  // use beyond the capacity would raise 14 "Out of string space".)
  void replace(std::size_t oldLength, std::size_t newLength);
  // Free bytes; with compactFirst the garbage is reclaimed first. Compaction
  // never lowers the figure.
  long freeText(bool compactFirst);
  // Everything released at once (a new conversion starts): all of it becomes
  // garbage, given back by the next compaction.
  void reset();

 private:
  long live_ = 0;
  long garbage_ = 0;
};

}  // namespace runtime
