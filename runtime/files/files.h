// The file services: numbered files on lettered drives, read and written
// through 128-byte records, and the entries of a drive's listing.
//
// The drives are whatever platform::Folders the program runs on: on the
// terminal a drive letter X names the folder X (or x) in the working
// directory and a name with no drive is in the working directory itself
// (platform/posix/posix_folders.h); a scripted run's INPUT and OUTPUT are
// host paths (runtime/scripted/path_folders.h); the tests' disk is in memory.
// The form of names is in file_name.h. Every failure raises
// an error (errors.h); no operation returns a status.
//
// Every byte written passes through a 128-byte record buffer. A sequential
// output file is written as whole 128-byte records, one host write each (a
// full disk stops it at the record that does not fit): its bytes are what
// was written, then one end mark (code 26) at the close, and the last record
// is written whole, so its tail holds zeros in a file of one record and
// otherwise whatever the record before left in the buffer. A plain output
// file (FileRules::Output::Plain) is exactly the bytes written, gathered in
// blocks of 64 KB, one host write each. Where FileRules::writes asks for it
// (a scripted run, converting many files in a row), the records too are
// gathered into host writes of 64 KB: the bytes are the same, and a full
// disk is then met by a later write or the close, never unreported.
//
// A file being read (input or record) is read ahead: one host read brings
// 64 KB, from which its lines and records are served. A read that fails does
// so when the block of 128 bytes it failed in is asked for, as it would if
// each block were read alone (platform/folders.h).
//
//   files.openFile(1, "A:QUOTES.TXT", FileMode::Input);
//   while (!files.atEnd(1)) lines.push_back(files.readLine(1));
//   files.closeFile(1);
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/text/line_end.h"

namespace runtime {

namespace platform {
class Folders;
}

inline constexpr int kRecordSize = 128;
inline constexpr int kMaxFileNumber = 127;

enum class FileMode { Input, Output, Record };

// Where a script expects other rules than the dialogue's, the file services
// take these settings; the dialogues keep the defaults.
struct FileRules {
  // A sequential output file: the dialogue's 128-byte records ending in the
  // end mark (Records), or exactly the bytes written, nothing after them
  // (Plain).
  enum class Output { Records, Plain };
  Output output = Output::Records;
  // Where readLine ends a line: the dialogue's rule (a code 13, with a code
  // 10 right after it taken along; a code 10 alone belongs to the line), or
  // any of CR LF, LF and a lone CR (Any), as files from other systems have.
  enum class LineEnds { Dialogue, Any };
  LineEnds lineEnds = LineEnds::Dialogue;
  // How a sequential output's records reach the disk: each by itself when
  // it is written, so that a refusal is met by the write of the record that
  // met it (PerRecord, the dialogue's), or gathered into host writes of
  // 64 KB (Gathered), a refusal then met by a later write or the close.
  enum class Writes { PerRecord, Gathered };
  Writes writes = Writes::PerRecord;

  friend bool operator==(const FileRules&, const FileRules&) = default;
};

// Records first .. first + count - 1 of a file of 1-byte records are
// bytes[0 .. count - 1] (past the end of the file, zeros). The first `held`
// of them are the file's own; when held is less than count the rest are the
// zeros past its physical end, which is then known.
//   records "abc", heldAt(1, 1) -> {1, "abc\0...", 128, 3}
struct HeldBytes {
  std::uint64_t first = 0;
  const std::uint8_t* bytes = nullptr;
  std::uint64_t count = 0;
  std::uint64_t held = 0;
};

class Files {
 public:
  explicit Files(platform::Folders& folders, FileRules rules = {});
  ~Files();
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  // Number 1-127 (else 52); already open, or an output file open under
  // another number: 55. Input: must exist (53). Output: replaces. Record:
  // opened or created empty, records of recordLength bytes.
  // Host files are matched without regard to case; where the folder holds
  // several spellings of the name ("quotes.dif", "Quotes.Dif"), the first in
  // byte order is the file, for every mode. A new file gets the upper-case
  // name, with codes 128-255 in UTF-8 (FileName::hostText).
  // The disk's refusals of a read (listing the folder, opening for input,
  // reading a block, closing an input file) are never 61: a "full" read is a
  // media error, 72.
  void openFile(int number, std::string_view name, FileMode mode, int recordLength = kRecordSize);
  // A number that is not open is ignored. Output: end mark and last record
  // (plain output: the bytes of the last record that were written, only).
  // closeAll closes every file even when one fails, then raises the first
  // failure.
  void closeFile(int number);
  void closeAll();

  // The next line of an input file, without its line end (at most 255).
  // Line ends as FileRules::lineEnds says:
  //   "a\r\nb\nc\rd", Dialogue -> "a", "b\nc", "d";  Any -> "a", "b", "c", "d"
  std::string readLine(int number);
  // The same line without a copy of its own: the bytes where the file's
  // read-ahead holds them, or where the file keeps a line that is not whole
  // there. Good until the next read of the file or its close; atEnd leaves
  // it as it is.
  //   std::string_view line = files.readLineView(1);
  //   if (!files.atEnd(1)) use(line);  // still the line
  std::string_view readLineView(int number);
  // True when nothing is left to read or the next byte is code 26.
  bool atEnd(int number);
  // The bytes of record n (1-based) of a record-mode file; past the end: zeros.
  std::string readRecord(int number, long recordNumber);
  // The first byte of record n, with the same checks and errors as
  // readRecord and nothing built. Past the end: 0. A copy that reads byte
  // after byte takes the bytes read ahead instead (heldAt).
  //   records "ab" of 1 byte: readRecordByte(1, 2) -> 'b'; (1, 3) -> 0
  std::uint8_t readRecordByte(int number, long recordNumber);

  // Bytes as they are; LineEnd::Yes adds 13, 10. Printing to an input or
  // record file: 54. When the disk refuses a record (61 when it is full),
  // here or at the close, the file is closed with the records written before
  // it and no end mark, the error is raised, and a later close writes nothing.
  // Gathered writes: the refused write is of many records, and the file is
  // closed with those that reached the disk before it.
  void writeText(int number, std::string_view text, LineEnd end = LineEnd::No);
  // writeText of a text of one byte, with no line end.
  //   writeByte(2, 'A') == writeText(2, "A")
  void writeByte(int number, char byte);

  // A copy's own way into two open files, for a copy that reads and stores
  // bytes itself between calls (the filter's copy window,
  // filter/copy_window.h), with the same checks and errors as the reads and
  // writes it stands for:
  //   HeldBytes held = files.heldAt(1, 5);      // records 5 on of file 1
  //   std::span<char8_t> room = files.roomOf(2);
  //   room[0] = u8'A';  files.filled(2, 1);     // == writeText(2, "A")
  // The bytes read ahead from record n on of a file of 1-byte records, read
  // as readRecordByte(n) would read them. They stay valid until the next
  // call on the file.
  HeldBytes heldAt(int number, long recordNumber);
  // The room left in the record being filled of an output file (in plain
  // output, the block); a full record is written first, as the next byte
  // written would write it (with its errors). The writer stores bytes there
  // itself and says how many (filled) before any other call on the file.
  std::span<char8_t> roomOf(int number);
  void filled(int number, std::size_t count);

  // The entries of the listing (System::listFiles prints them, laid out by
  // runtime/file_listing.h), sorted by name, each 8.3 name once however many host
  // spellings it has. No match: 53; no drive: 71.
  //   listEntries("A:*.*") -> {"DATA    .DIF", "QUOTES  .TXT", "README      "}
  std::vector<std::string> listEntries(std::string_view pattern) const;

  // Whether two names denote the same file: the same drive and the same name
  // once cut to 8 + 3, regardless of case. A name that is not valid gives
  // false, never an error.
  //   sameFile("A:XYZ.TXT.DIF", "a:xyz.txt") -> true
  //   sameFile("A:X.TXT", "B:X.TXT")         -> false
  bool sameFile(std::string_view nameA, std::string_view nameB) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace runtime
