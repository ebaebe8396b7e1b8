// The parts of a host path's text, cut with no splitting of the path: where
// its last name begins, whether that name is a file's, the folder it lives
// in, and whether two paths are one path by their names. The scripted runs
// look at thousands of paths this way on the thread that reports them.
//   lastNameAt("data/Q.TXT") -> 5;  lastNameAt("Q.TXT") -> 0;  lastNameAt("data/") -> 5
//   isFileName("Q.TXT") -> true;  isFileName("") / (".") / ("..") -> false
//   folderOf("data/Q.TXT") -> "data";  folderOf("Q.TXT") -> ".";  folderOf("/Q.TXT") -> "/"
//   samePath("a//Q.TXT", "a/Q.TXT") -> true;  samePath("./Q.TXT", "Q.TXT") -> false
#pragma once

#include <cstddef>
#include <string>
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

// The folder a path's file lives in, as the host finds it: what comes before
// its last '/' ("/" for a file in the root), or "." for a bare name.
inline std::string folderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

// Whether two paths are one path by their names, with no system call: the
// same texts once each run of slashes is one slash ("a//b" is "a/b"; "a/" is
// not "a", nor "./a" "a"), as std::filesystem::path compares them.
inline bool samePath(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  for (;;) {
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (a[i] != b[j]) return false;
    const bool slash = a[i] == '/';
    ++i;
    ++j;
    if (slash) {
      while (i < a.size() && a[i] == '/') ++i;
      while (j < b.size() && b[j] == '/') ++j;
    }
  }
}

}  // namespace runtime
