// A small file system of its own (tmpfs, 300 KB unless told) mounted on a
// folder for a test, as root can, and unmounted after it; where it cannot be
// mounted (not root, no tmpfs) the test skips.
//
//   SmallFileSystem small(folder.root() / "small");
//   SmallFileSystem larger(folder.root() / "larger", "2m");
//   if (!small.mounted()) GTEST_SKIP() << "...";
#pragma once

#include <filesystem>
#include <string>

namespace converter::testing {

class SmallFileSystem {
 public:
  // size as mount takes it: "300k", "2m".
  explicit SmallFileSystem(std::filesystem::path folder, const std::string& size = "300k");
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
