// The host's paths for a test that must hold on the real host and on the
// in-memory one (memory_paths.h) alike: folders, files and links set up the
// same way on both, the paths a job names them by, and what a run left read
// back the same way. A test run on both checks the code under test and,
// with it, that the in-memory host answers as the real one does.
//
//   for (const auto& paths : PathsUnderTest::both()) {
//     SCOPED_TRACE(paths->name());
//     paths->writeFile("a/Q.TXT", "x");
//     PathFolders folders(paths->host(), paths->path("a/Q.TXT"), paths->path("a/Q.DIF"));
//     ...
//     EXPECT_EQ(paths->read("a/Q.DIF"), "...");
//   }
//
// Paths given here are relative to the test's own folder (a fresh folder on
// the real host, the working folder in memory).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/platform/host_paths.h"

namespace runtime::testing {

class PathsUnderTest {
 public:
  // The real host in a fresh folder, then the in-memory one.
  static std::vector<std::unique_ptr<PathsUnderTest>> both();

  virtual ~PathsUnderTest() = default;

  // "the real host" or "in memory", for SCOPED_TRACE.
  virtual const char* name() const = 0;
  virtual platform::HostPaths& host() = 0;
  // The path a job names the file by: absolute on the real host.
  virtual std::string path(const std::string& relative) const = 0;
  // What resolved() gives for the test's own folder.
  virtual std::string resolvedRoot() const = 0;

  // A file of these bytes and that mode, its folders made.
  virtual void writeFile(const std::string& relative, const std::string& bytes,
                         std::uint32_t mode = 0644) = 0;
  virtual void makeFolder(const std::string& relative) = 0;
  virtual void makeLink(const std::string& relative, const std::string& holds) = 0;
  virtual void setMode(const std::string& relative, std::uint32_t mode) = 0;

  // A file's bytes, through links; nothing where no file is.
  virtual std::optional<std::string> read(const std::string& relative) const = 0;
  // The names in a folder, sorted.
  virtual std::vector<std::string> namesIn(const std::string& relative = ".") const = 0;
  // A file's permission bits, through links.
  virtual std::uint32_t modeOf(const std::string& relative) const = 0;
  // Whether the name itself is a link.
  virtual bool isLink(const std::string& relative) const = 0;
};

}  // namespace runtime::testing
