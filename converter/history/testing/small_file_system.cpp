/*
 * Runs the system's mount program in the constructor and umount in the destructor, so the mount
 * lasts as long as the object.
 */
#include "converter/history/testing/small_file_system.h"

#include "runtime/testing/child_process.h"

namespace converter::testing {

using runtime::testing::ChildStart;
using runtime::testing::runChild;

SmallFileSystem::SmallFileSystem(std::filesystem::path folder, const std::string& size)
    : folder_(std::move(folder)) {
  // The mount point must exist before mount runs.
  std::filesystem::create_directories(folder_);
  ChildStart start;
  start.program = "/bin/mount";
  start.arguments = {"-t", "tmpfs", "-o", "size=" + size + ",mode=0700", "tmpfs", folder_.string()};
  // Checked first, so no child starts where mount is absent.
  mounted_ = std::filesystem::exists(start.program) && runChild(start).status == 0;
}

SmallFileSystem::~SmallFileSystem() {
  if (!mounted_) return;
  ChildStart start;
  start.program = "/bin/umount";
  start.arguments = {folder_.string()};
  runChild(start);
}

}  // namespace converter::testing
