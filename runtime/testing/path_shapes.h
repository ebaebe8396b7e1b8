// Paths of every shape a path's text can take, for the tests of what is cut
// from such texts: names with and without points, leading points, "." and
// "..", runs of '/', a '/' at either end; the same ones on every run.
//   pathsOfEveryShape() -> {"", "/", ".", "..", "a", "a.b.txt", ..., "b./a", ...}
#pragma once

#include <random>
#include <string>
#include <vector>

namespace runtime::testing {

inline std::vector<std::string> pathsOfEveryShape() {
  std::vector<std::string> paths = {"",        "/",          ".",      "..",      "a",
                                    "a.b.txt", ".profile",   ".a",     "..b",     "a.",
                                    "dir/",    "a//b.txt",   "/x.TXT", "a/..",    "a/.",
                                    "./Q.TXT", "../x/Q.DIF", "d.d/q",  "//q.txt", "a/b/c.d.e"};
  std::mt19937 random(1984);
  const std::string letters = "ab./";
  for (int n = 0; n < 3000; ++n) {
    std::string path;
    const int length = static_cast<int>(random() % 9);
    for (int c = 0; c < length; ++c) path += letters[random() % letters.size()];
    paths.push_back(path);
  }
  return paths;
}

}  // namespace runtime::testing
