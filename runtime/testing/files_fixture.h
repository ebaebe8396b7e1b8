// The fixture of the file services' tests (runtime/files/*_test.cpp): a
// program's working folder with drive A in it on the in-memory disk
// (MemoryFolders), the file services over it, and sample bytes that tell
// their places.
//
//   TEST_F(FilesTest, ...) {
//     disk_.writeFile("A/IN.TXT", sampleBytes(300));
//     files_.openFile(1, "A:IN.TXT", FileMode::Input);
//   }
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "runtime/files/files.h"
#include "runtime/testing/memory_folders.h"

namespace runtime::testing {

// The working folder of a program with drive A in it, and its file services.
class FilesTest : public ::testing::Test {
 protected:
  FilesTest() { disk_.makeDrive('A'); }

  // The names on a drive, as the host has them, sorted.
  std::vector<std::string> hostNames(char drive) { return disk_.fileNames(drive); }

  MemoryFolders disk_;
  Files files_{disk_};
};

// Bytes that differ from their neighbours, so that a misplaced block shows:
// the letters from `first` on, 23 in turn.
//   sampleBytes(5) -> "abcde";  sampleBytes(3, 'A') -> "ABC"
inline std::string sampleBytes(std::size_t length, char first = 'a') {
  std::string text(length, ' ');
  for (std::size_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>(first + static_cast<char>(i % 23));
  }
  return text;
}

}  // namespace runtime::testing
