#include "runtime/scripted/folder_listings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "runtime/testing/child_process.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;
using Kind = FolderListings::Kind;

// Each name is what its folder's listing says it is, looked up by the
// path's text, with the working folder's names under paths without a '/'.
TEST(FolderListings, EachNameIsWhatItsFolderHolds) {
  testing::HostFolder folder;
  folder.writeFile("in/Q.TXT", "x");
  folder.writeFile("Q.TXT", "x");
  fs::create_symlink("Q.TXT", folder.root() / "in/L.TXT");
  fs::create_symlink("missing", folder.root() / "in/DANGLING.TXT");
  fs::create_directory(folder.root() / "in/sub");
  ASSERT_EQ(::mkfifo((folder.root() / "in/FIFO").c_str(), 0600), 0);
  const std::string root = folder.root().native();
  const struct {
    std::string path;
    Kind kind;
  } cases[] = {
      {root + "/in/Q.TXT", Kind::File},
      {root + "/in/L.TXT", Kind::Link},
      {root + "/in/DANGLING.TXT", Kind::Link},
      {root + "/in/sub", Kind::Other},
      {root + "/in/FIFO", Kind::Other},
      {root + "/in/NEW.DIF", Kind::Absent},
      {root + "/in//Q.TXT", Kind::File},
      {root + "/nowhere/Q.TXT", Kind::Unknown},
      {root + "/in/", Kind::Unknown},
      {root + "/in/.", Kind::Unknown},
      {root + "/in/..", Kind::Unknown},
      {"Q.TXT", Kind::File},
      {"NEW.TXT", Kind::Absent},
      {"in/Q.TXT", Kind::File},
  };
  const fs::path was = fs::current_path();
  fs::current_path(folder.root());
  FolderListings listings;
  for (int twice = 0; twice < 2; ++twice) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path);
      EXPECT_EQ(listings.kindOf(c.path), c.kind);
    }
  }
  // As the folder stood when first asked: a file made since is not there.
  folder.writeFile("in/LATER.TXT", "x");
  EXPECT_EQ(listings.kindOf("in/LATER.TXT"), Kind::Absent);
  fs::current_path(was);
}

// Paths spread over more folders than are listed are Unknown from the
// first folder past the limit on.
TEST(FolderListings, TooManyFoldersAreNotListed) {
  testing::HostFolder folder;
  FolderListings listings;
  for (std::size_t n = 0; n <= FolderListings::kMostFolders; ++n) {
    const std::string name = "f" + std::to_string(n) + "/Q.TXT";
    folder.writeFile(name, "x");
    SCOPED_TRACE(name);
    EXPECT_EQ(listings.kindOf((folder.root() / name).native()),
              n < FolderListings::kMostFolders ? Kind::File : Kind::Unknown);
  }
}

}  // namespace
}  // namespace runtime
