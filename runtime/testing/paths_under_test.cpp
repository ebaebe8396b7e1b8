/*
 * Implements PathsUnderTest twice, so that one test body can run on disk and in memory. One class
 * puts the test folder's root before each relative path and works through std::filesystem, chmod
 * and stat; the other hands the path unchanged to a MemoryPaths it owns. A test sets up and reads
 * back through these methods, and gives the code under test host() with names from path().
 */
#include "runtime/testing/paths_under_test.h"

#include <sys/stat.h>

#include <filesystem>

#include "runtime/testing/child_process.h"
#include "runtime/testing/memory_paths.h"

namespace runtime::testing {
namespace {

namespace fs = std::filesystem;

class RealPaths : public PathsUnderTest {
 public:
  const char* name() const override { return "the real host"; }
  // This host is not confined to the test's folder: only names that went through path() land
  // there.
  platform::HostPaths& host() override { return platform::hostPaths(); }
  std::string path(const std::string& relative) const override {
    // The path must not start with '/', since operator/ would then drop the root.
    return (folder_.root() / relative).native();
  }
  // Links in the root's own path are followed here, unlike in path(), to match what resolved()
  // gives.
  std::string resolvedRoot() const override { return fs::canonical(folder_.root()).native(); }

  void writeFile(const std::string& relative, const std::string& bytes,
                 std::uint32_t mode) override {
    // A file there that may not be written is rewritten all the same.
    ::chmod(path(relative).c_str(), 0600);
    folder_.writeFile(relative, bytes);
    // Set last, as the chmod above left an existing file at 0600.
    setMode(relative, mode);
  }
  void makeFolder(const std::string& relative) override {
    fs::create_directories(folder_.root() / relative);
  }
  void makeLink(const std::string& relative, const std::string& holds) override {
    fs::create_directories((folder_.root() / relative).parent_path());
    // The text is stored as given and read from the link's folder: "a/L.TXT" holding "Q.TXT" leads
    // to a/Q.TXT. The target need not exist, but a name already taken throws.
    fs::create_symlink(holds, folder_.root() / relative);
  }
  void setMode(const std::string& relative, std::uint32_t mode) override {
    ::chmod(path(relative).c_str(), mode);
  }

  std::optional<std::string> read(const std::string& relative) const override {
    if (!fs::is_regular_file(folder_.root() / relative)) return std::nullopt;
    return folder_.readFile(relative);
  }
  std::vector<std::string> namesIn(const std::string& relative) const override {
    return folder_.namesIn(relative);
  }
  std::uint32_t modeOf(const std::string& relative) const override {
    struct stat info {};
    ::stat(path(relative).c_str(), &info);
    // Drops the file type bits: 0100640 gives 0640.
    return info.st_mode & 07777;
  }
  bool isLink(const std::string& relative) const override {
    return fs::is_symlink(folder_.root() / relative);
  }

 private:
  HostFolder folder_;
};

class InMemory : public PathsUnderTest {
 public:
  const char* name() const override { return "in memory"; }
  platform::HostPaths& host() override { return memory_; }
  std::string path(const std::string& relative) const override { return relative; }
  std::string resolvedRoot() const override { return "/work"; }

  void writeFile(const std::string& relative, const std::string& bytes,
                 std::uint32_t mode) override {
    memory_.writeFile(relative, bytes, mode);
  }
  void makeFolder(const std::string& relative) override { memory_.makeFolder(relative); }
  void makeLink(const std::string& relative, const std::string& holds) override {
    memory_.makeLink(relative, holds);
  }
  void setMode(const std::string& relative, std::uint32_t mode) override {
    memory_.setMode(relative, mode);
  }

  std::optional<std::string> read(const std::string& relative) const override {
    return memory_.read(relative);
  }
  std::vector<std::string> namesIn(const std::string& relative) const override {
    return memory_.namesIn(relative);
  }
  std::uint32_t modeOf(const std::string& relative) const override {
    return memory_.factsOf(relative).mode;
  }
  bool isLink(const std::string& relative) const override {
    // factsOf would follow the link and tell of its target.
    return memory_.ownFactsOf(relative).kind == platform::PathFacts::Kind::Link;
  }

 private:
  // Mutable because the const modeOf and isLink call the host's non-const lookups.
  mutable MemoryPaths memory_;
};

}  // namespace

std::vector<std::unique_ptr<PathsUnderTest>> PathsUnderTest::both() {
  std::vector<std::unique_ptr<PathsUnderTest>> hosts;
  hosts.push_back(std::make_unique<RealPaths>());
  // Built anew on each call, so no test sees another's files.
  hosts.push_back(std::make_unique<InMemory>());
  return hosts;
}

}  // namespace runtime::testing
