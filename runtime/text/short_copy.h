// Copies of a few bytes (a DIF line, a cell of a quote line: most often
// under 16), made in machine words with no call: two copies of a word that
// may overlap cover any length from the word to twice the word. Longer runs
// go to memcpy. The bytes go to room of char (the DIF writer's lines) or of
// char8_t (an output record of the file services, whose type says that a
// byte stored there changes nothing else); the room holds them all.
//
//   char out[8];
//   copyShort(out, "23.125");  // the six bytes, by two copies of four
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace runtime {

template <typename Byte>
inline void copyShort(Byte* to, std::string_view bytes) {
  static_assert(sizeof(Byte) == 1);
  const char* from = bytes.data();
  const std::size_t size = bytes.size();
  if (size >= 8 && size <= 16) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4 && size < 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else if (size > 0 && size < 4) {
    to[0] = static_cast<Byte>(from[0]);
    to[size / 2] = static_cast<Byte>(from[size / 2]);
    to[size - 1] = static_cast<Byte>(from[size - 1]);
  } else if (size > 16) {
    std::memcpy(to, from, size);
  }
}

}  // namespace runtime
