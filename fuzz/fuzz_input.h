// What every fuzz target shares: the fuzzer's bytes taken apart piece by
// piece, and the one way a target reports a broken property.
//
//   FuzzInput in(data, size);
//   bool flag = in.bit();               // false once the bytes run out
//   std::string name = in.chunk(12);    // up to 12 bytes, length from the input
//   std::string rest = in.rest();
//   require(name.size() <= 12, "a chunk is never longer than asked");
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size)
      : bytes_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return bytes_.empty(); }
  // The next byte, or 0 when none is left.
  std::uint8_t byte() {
    if (bytes_.empty()) return 0;
    auto value = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return value;
  }
  bool bit() { return (byte() & 1) != 0; }
  // A number from 0 to bound - 1 (bound 1-256), from one byte.
  int below(int bound) { return byte() % bound; }
  // A piece whose length (0 to most) is the next byte, cut to what is left.
  std::string chunk(std::size_t most) {
    std::size_t length = byte() % (most + 1);
    if (length > bytes_.size()) length = bytes_.size();
    std::string piece(bytes_.substr(0, length));
    bytes_.remove_prefix(length);
    return piece;
  }
  // Everything not taken yet.
  std::string rest() {
    std::string all(bytes_);
    bytes_ = {};
    return all;
  }

 private:
  std::string_view bytes_;
};

// A property that must hold for every input: when it does not, the input is
// a finding, and libFuzzer keeps it (abort is its crash).
inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", property);
  std::abort();
}

}  // namespace fuzz
