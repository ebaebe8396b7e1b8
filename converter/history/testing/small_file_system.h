// A small file system of its own (tmpfs of 300 KB) mounted on a folder for
// a test, as root can, and unmounted after it; where it cannot be mounted
// (not root, no tmpfs) the test skips.
//
//   SmallFileSystem small(folder.root() / "small");
//   if (!small.mounted()) GTEST_SKIP() << "...";
#pragma once

#include <filesystem>

namespace converter::testing {

class SmallFileSystem {
 public:
  explicit SmallFileSystem(std::filesystem::path folder);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

}  // namespace converter::testing
