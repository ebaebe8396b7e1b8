// Copies of the few bytes of a cell (a date, a price, a volume: most often
// under 16), made in words with no call: two copies of a word that may
// overlap cover any length from the word to twice the word. Longer runs go
// to memcpy.
//
//   char out[8];
//   copyShort(out, "23.125");  // the six bytes, by two copies of four
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace converter {

inline void copyShort(char* to, std::string_view bytes) {
  const char* from = bytes.data();
  const std::size_t size = bytes.size();
  if (size >= 8 && size <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4 && size < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else if (size > 0 && size < 4) {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  } else if (size > 16) {
    std::memcpy(to, from, size);
  }
}

}  // namespace converter
