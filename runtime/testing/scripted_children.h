// What the tests of the two built programs as whole processes share: the
// example capture, longer captures made from it, a child started in a
// folder, a descriptor opened in the child as a shell opens one, and the
// files of a folder with their bytes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/testing/child_process.h"

namespace runtime::testing {

// The example capture of the repository.
inline std::string exampleCapture() {
  const char* source = std::getenv("TALLYVERSE_SOURCE_DIR");
  std::ifstream in(
      std::filesystem::path(source != nullptr ? source : ".") / "examples/A/QUOTES.TXT",
      std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A capture of the example's header lines and `days` data lines of its
// own (CR LF line ends).
inline std::string captureOfDays(int days) {
  std::string bytes =
      "QVX  QUILLVALE EXPRESS CORP  DAILY HISTORICAL QUOTES\r\n\r\n"
      "DATE        HIGH      LOW       CLOSE     VOLUME (100S)\r\n"
      " --------  --------  --------  --------  --------\r\n";
  for (int day = 0; day < days; ++day) {
    char line[80];
    std::snprintf(line, sizeof line, "%02d/%02d/84    %2d 1/8    %2d 3/4    %2d        %6d\r\n",
                  day % 12 + 1, day % 28 + 1, 20 + day % 7, 19 + day % 5, 20 + day % 3,
                  1000 + day % 9000);
    bytes += line;
  }
  return bytes;
}

// A child of the program in the folder, with a timeout: none may hang.
inline ChildStart childIn(const char* program, std::vector<std::string> arguments,
                          const HostFolder& folder) {
  ChildStart start;
  start.program = program;
  start.arguments = std::move(arguments);
  start.folder = folder.root();
  start.timeout = std::chrono::seconds(60);
  return start;
}

// For ChildStart::inChild: the path (from the child's folder) opened onto
// the descriptor, as a shell's `3>>log` (O_WRONLY | O_APPEND), `1<>a.TXT`
// (O_RDWR) or `0<a.TXT` (O_RDONLY) opens it.
inline std::function<void()> descriptorOn(int fd, std::string path, int flags) {
  return [fd, path = std::move(path), flags] {
    const int opened = ::open(path.c_str(), flags | O_CREAT, 0644);
    if (opened < 0) ::_exit(125);
    if (opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  };
}

// Every entry under the folder by its path from there: a file's bytes, or
// "link to X", or "folder".
inline std::map<std::string, std::string> contentsOf(const HostFolder& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.root())) {
    const std::string name = entry.path().lexically_relative(folder.root()).string();
    if (entry.is_symlink()) {
      contents[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      contents[name] = "folder";
    } else {
      contents[name] = folder.readFile(name);
    }
  }
  return contents;
}

}  // namespace runtime::testing
