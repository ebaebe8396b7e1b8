// Maps keyed by texts and looked up by any view of one, with no string
// made for the look: the path and name tables of a scripted call, looked
// up thousands of times with parts of other strings.
//   TextMap<int> counts;  counts.emplace("a", 1);  counts.find(std::string_view("ab", 1))
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace runtime {

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};

template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

}  // namespace runtime
