/*
 * Checks samePath twice, against the equality of std::filesystem::path over generated shapes and
 * against a table of fixed answers, then folderOf, lastNameAt and isFileName together on one table
 * of paths.
 */
#include "runtime/scripted/path_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/testing/path_shapes.h"

namespace runtime {
namespace {

// Two paths are one path by their names where the standard library's paths
// compare equal, whatever their shape.
TEST(PathText, OnePathByItsNamesAsTheStandardPathsCompare) {
  const std::vector<std::string> paths = testing::pathsOfEveryShape();
  // Each path is paired with its successor, so the last one serves only as a partner; writing n +
  // 1 on the left keeps an empty list from wrapping below zero.
  for (std::size_t n = 0; n + 1 < paths.size(); ++n) {
    // The near misses differ by one character at either end. An empty path has no first character
    // to drop, and substr(1) on it would throw.
    for (const std::string& other : {paths[n + 1], paths[n] + "/", "/" + paths[n], paths[n],
                                     paths[n].empty() ? std::string() : paths[n].substr(1)}) {
      SCOPED_TRACE("\"" + paths[n] + "\" and \"" + other + "\"");
      EXPECT_EQ(samePath(paths[n], other),
                std::filesystem::path(paths[n]) == std::filesystem::path(other));
    }
  }
  const struct {
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {"sub//NEW.TXT", "sub/NEW.TXT", true},
      {"sub///NEW.TXT", "sub//NEW.TXT", true},
      {"NEW.TXT", "new.txt", false},
      {"NEW.TXT", "NEW.TX", false},
      {"./NEW.TXT", "NEW.TXT", false},
      {"sub/NEW.TXT/", "sub/NEW.TXT", false},
      {"sub/../NEW.TXT", "NEW.TXT", false},
      {"subNEW.TXT", "sub/NEW.TXT", false},
      {"sub/", "sub//", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " | " + c.b);
    EXPECT_EQ(samePath(c.a, c.b), c.same);
    // Asked both ways round, since samePath steps through its two texts with separate indexes.
    EXPECT_EQ(samePath(c.b, c.a), c.same);
  }
}

TEST(PathText, TheFolderAndTheLastNameOfAPath) {
  const struct {
    const char* path;
    const char* folder;
    std::size_t nameAt;
    bool fileName;
  } cases[] = {
      {"data/Q.TXT", "data", 5, true}, {"Q.TXT", ".", 0, true},     {"/Q.TXT", "/", 1, true},
      {"a/b/c", "a/b", 4, true},       {"data/", "data", 5, false}, {"a/.", "a", 2, false},
      {"a/..", "a", 2, false},         {"..", ".", 0, false},       {"", ".", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(folderOf(c.path), c.folder);
    EXPECT_EQ(lastNameAt(c.path), c.nameAt);
    // For "data/" the name begins at 5, the text's own length, where substr still gives an empty
    // name, not an exception.
    EXPECT_EQ(isFileName(std::string_view(c.path).substr(lastNameAt(c.path))), c.fileName);
  }
}

}  // namespace
}  // namespace runtime
