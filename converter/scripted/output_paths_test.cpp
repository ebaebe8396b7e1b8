#include "converter/scripted/output_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/testing/path_shapes.h"
#include "runtime/testing/paths_under_test.h"

namespace converter {
namespace {

namespace fs = std::filesystem;

// The names of a path are what the standard library's paths make of them,
// whatever the shape: the extension replaced, the last name in a folder.
TEST(OutputPaths, NamesAreThoseOfTheStandardPaths) {
  const std::vector<std::string> paths = runtime::testing::pathsOfEveryShape();
  for (const std::string& path : paths) {
    SCOPED_TRACE("\"" + path + "\"");
    for (const char* extension : {".DIF", ".csv", "xlsx", ""}) {
      EXPECT_EQ(withExtension(path, extension),
                fs::path(path).replace_extension(extension).native());
    }
    for (const char* folder : {"out", "out/", "", "/", "a/.."}) {
      EXPECT_EQ(inFolder(folder, path), (fs::path(folder) / fs::path(path).filename()).native());
    }
  }
  const struct {
    const char* path;
    const char* extension;
    const char* expected;
  } named[] = {{"data/QUOTES.TXT", ".DIF", "data/QUOTES.DIF"},
               {".profile", ".DIF", ".profile.DIF"},
               {"a.b/c", ".csv", "a.b/c.csv"}};
  for (const auto& n : named) EXPECT_EQ(withExtension(n.path, n.extension), n.expected);
}

// A resolved path is its folder's absolute, normal path with the links on
// the way followed, and its own name as it stands; through links, the name
// is followed too. On the real host and in memory alike.
TEST(OutputPaths, ResolvedPathsFollowTheLinksOfTheirFolders) {
  const struct {
    std::string path;
    std::string expected;  // from the test's folder
  } cases[] = {
      {"real/Q.TXT", "/real/Q.TXT"},
      {"link/Q.TXT", "/real/Q.TXT"},
      {"./link/../real/./Q.TXT", "/real/Q.TXT"},
      {"link//NEW.DIF", "/real/NEW.DIF"},
      {"missing/sub/Q.DIF", "/missing/sub/Q.DIF"},
      {"link/L.TXT", "/real/L.TXT"},
      {"Q.TXT", "/Q.TXT"},
      {"link/.", "/real/."},
      {"real/", "/real/"},
  };
  for (const auto& paths : runtime::testing::PathsUnderTest::both()) {
    SCOPED_TRACE(paths->name());
    paths->writeFile("real/Q.TXT", "x");
    paths->makeLink("link", "real");
    paths->makeLink("real/L.TXT", "Q.TXT");
    ResolvedPaths resolved(paths->host());
    for (int twice = 0; twice < 2; ++twice) {
      for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(resolved.of(paths->path(c.path)), paths->resolvedRoot() + c.expected);
      }
    }
    EXPECT_EQ(resolved.throughLinks(paths->path("link/L.TXT")),
              paths->resolvedRoot() + "/real/Q.TXT");
  }
}

}  // namespace
}  // namespace converter
