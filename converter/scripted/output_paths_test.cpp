#include "converter/scripted/output_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "runtime/testing/child_process.h"

namespace converter {
namespace {

namespace fs = std::filesystem;

// Paths of every shape the texts can take: names with and without points,
// leading points, "." and "..", runs of '/', a '/' at either end.
std::vector<std::string> pathsOfEveryShape() {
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

// The names of a path are what the standard library's paths make of them,
// whatever the shape: the extension replaced, the last name in a folder, two
// paths compared.
TEST(OutputPaths, NamesAreThoseOfTheStandardPaths) {
  const std::vector<std::string> paths = pathsOfEveryShape();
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
  for (std::size_t n = 0; n + 1 < paths.size(); ++n) {
    for (const std::string& other : {paths[n + 1], paths[n] + "/", "/" + paths[n],
                                     paths[n].empty() ? std::string() : paths[n].substr(1)}) {
      SCOPED_TRACE("\"" + paths[n] + "\" and \"" + other + "\"");
      EXPECT_EQ(samePath(paths[n], other), fs::path(paths[n]) == fs::path(other));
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
  EXPECT_TRUE(samePath("a//Q.TXT", "a/Q.TXT"));
  EXPECT_FALSE(samePath("./Q.TXT", "Q.TXT"));
}

// A resolved path is its folder's absolute, normal path with the links on
// the way followed, and its own name as it stands; through links, the name
// is followed too.
TEST(OutputPaths, ResolvedPathsFollowTheLinksOfTheirFolders) {
  runtime::testing::HostFolder folder;
  folder.writeFile("real/Q.TXT", "x");
  fs::create_symlink("real", folder.root() / "link");
  fs::create_symlink("Q.TXT", folder.root() / "real/L.TXT");
  const std::string root = fs::canonical(folder.root()).native();
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {"real/Q.TXT", root + "/real/Q.TXT"},
      {"link/Q.TXT", root + "/real/Q.TXT"},
      {"./link/../real/./Q.TXT", root + "/real/Q.TXT"},
      {"link//NEW.DIF", root + "/real/NEW.DIF"},
      {"missing/sub/Q.DIF", root + "/missing/sub/Q.DIF"},
      {"link/L.TXT", root + "/real/L.TXT"},
      {"Q.TXT", root + "/Q.TXT"},
      {folder.root().native() + "/link/Q.TXT", root + "/real/Q.TXT"},
      {"link/.", root + "/real/."},
      {"real/", root + "/real/"},
  };
  const fs::path was = fs::current_path();
  fs::current_path(folder.root());
  ResolvedPaths paths;
  for (int twice = 0; twice < 2; ++twice) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path);
      EXPECT_EQ(paths.of(c.path), c.expected);
    }
  }
  EXPECT_EQ(paths.throughLinks("link/L.TXT"), root + "/real/Q.TXT");
  EXPECT_TRUE(isLink("link/L.TXT"));
  EXPECT_TRUE(isLink("link"));
  EXPECT_FALSE(isLink("link/Q.TXT"));
  EXPECT_FALSE(isLink("missing"));
  fs::current_path(was);
}

}  // namespace
}  // namespace converter
