// The fixture of the file services' tests: a program's working folder with
// drive A in it on the in-memory disk, and sample bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/files/files.h"
#include "runtime/testing/memory_folders.h"

namespace runtime::files_test {

// The working folder of a program with drive A in it.
class FilesTest : public ::testing::Test {
 protected:
  FilesTest() { disk_.makeDrive('A'); }

  // The names on a drive, as the host has them, sorted.
  std::vector<std::string> hostNames(char drive) { return disk_.fileNames(drive); }

  testing::MemoryFolders disk_;
  Files files_{disk_};
};

// Bytes that differ from their neighbours, so a misplaced block shows.
inline std::string sample(std::size_t length, char first = 'a') {
  std::string text(length, ' ');
  for (std::size_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>(first + static_cast<char>(i % 23));
  }
  return text;
}

}  // namespace runtime::files_test
