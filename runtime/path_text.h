// The parts of a host path's text, cut with no splitting of the path: where
// its last name begins, and whether that name is a file's. The scripted
// runs look at thousands of paths this way on the thread that reports them.
//   lastNameAt("data/Q.TXT") -> 5;  lastNameAt("Q.TXT") -> 0;  lastNameAt("data/") -> 5
//   isFileName("Q.TXT") -> true;  isFileName("") / (".") / ("..") -> false
#pragma once

#include <cstddef>
#include <string_view>

namespace runtime {

// Where the last name of a path begins: after its last '/'.
inline std::size_t lastNameAt(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// A last name that names a file of its folder: not empty (a path ending in
// '/'), not "." or "..".
inline bool isFileName(std::string_view name) {
  return !name.empty() && name != "." && name != "..";
}

}  // namespace runtime
