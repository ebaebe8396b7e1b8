// The file services: numbered files on lettered drives, read and written
// through 128-byte records, and the listing of a drive's files.
//
// A drive letter X names the folder X in the working directory (see
// drives.h); a name with no drive is in the working directory itself. Every
// failure raises an error (errors.h); no operation returns a status.
//
//   files.openFile(1, "A:QUOTES.TXT", FileMode::Input);
//   while (!files.atEnd(1)) lines.push_back(files.readLine(1));
//   files.closeFile(1);
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "runtime/console/console.h"

namespace runtime {

namespace platform {
class Folders;
}

inline constexpr int kRecordSize = 128;
inline constexpr int kMaxFileNumber = 127;

enum class FileMode { Input, Output, Record };

class Files {
 public:
  explicit Files(platform::Folders& folders);
  ~Files();
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // Number 1-127 (else 52); already open, or an output file open under
  // another number: 55. Input: must exist (53). Output: replaces. Record:
  // opened or created empty, records of recordLength bytes.
  void openFile(int number, std::string_view name, FileMode mode, int recordLength = kRecordSize);
  // A number that is not open is ignored. Output: end mark and last record.
  void closeFile(int number);
  void closeAll();

  // The next line of an input file, without its line end (at most 255).
  std::string readLine(int number);
  // True when nothing is left to read or the next byte is code 26.
  bool atEnd(int number);
  // The bytes of record n (1-based) of a record-mode file; past the end: zeros.
  std::string readRecord(int number, long recordNumber);
  // Bytes as they are; LineEnd::Yes adds 13, 10.
  void writeText(int number, std::string_view text, LineEnd end = LineEnd::No);

  // Prints the matching names ("A:*.*") on the console: 12-character entries,
  // six to a row. No match: 53; no drive: 71.
  void listFiles(std::string_view pattern, Console& console);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace runtime
