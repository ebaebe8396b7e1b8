// The inside of the file services (files.h), shared by the files that hold
// their code by idea: the table and the names, the read ahead (files.cpp),
// lines (file_lines.cpp), records (file_records.cpp) and writes
// (file_writes.cpp). Only they include it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/files/file_name.h"
#include "runtime/files/files.h"
#include "runtime/platform/folders.h"
#include "runtime/text/control_codes.h"

namespace runtime {

struct Files::State {
  static constexpr std::size_t kBlockSize = kRecordSize;
  static constexpr char kEndMarkByte = static_cast<char>(kEndMark);
  static_assert(kBlockSize == platform::kReadBlock);
  // A file being read is read ahead: one host read brings this many bytes (a
  // whole number of blocks), from which its records and lines are served.
  static constexpr std::size_t kReadAhead = 64 * 1024;
  static_assert(kReadAhead % kBlockSize == 0);
  static constexpr int kMaxRecordLength = 32767;
  // A plain output file has no records to keep: its bytes gather in blocks of
  // this many, each one host write, and a writer that stores bytes in the
  // block itself (Files::roomOf) is handed room for many at once.
  static constexpr std::size_t kPlainBlockSize = 64 * 1024;
  // Gathered writes (FileRules::Writes::Gathered): the records of an output
  // go to the host this many bytes at a time (a whole number of records).
  static constexpr std::size_t kGatheredWrite = 64 * 1024;
  static_assert(kGatheredWrite % kBlockSize == 0);

  // The bytes of a file read ahead: offset start of the file, span bytes
  // (past its end, zeros), of which the first held are the file's own.
  struct Window {
    std::uint64_t start = 0;
    std::uint64_t span = 0;
    const std::uint8_t* bytes = nullptr;
    std::uint64_t held = 0;
  };

  // What every open file has: its mode, its name and the host's file.
  struct OpenFile {
    explicit OpenFile(FileMode openMode, FileName fileName)
        : mode(openMode), name(std::move(fileName)) {}
    virtual ~OpenFile() = default;
    const FileMode mode;
    const FileName name;
    std::unique_ptr<platform::HostFile> host;
  };

  // A file being read (input and record): the bytes read ahead, kReadAhead
  // of them from seen.start (a block boundary), made at the first read. The
  // file has windowLength of them; the window answers for seen.span, which
  // also takes in the rest of a block that the end of the file cut short, as
  // zeros (a short block always read so). Span 0 before the first read.
  struct ReadFile : OpenFile {
    using OpenFile::OpenFile;
    std::unique_ptr<char[]> window;
    Window seen;
    std::size_t windowLength = 0;
  };

  // A sequential input file, read by lines.
  struct InputFile : ReadFile {
    static constexpr FileMode kMode = FileMode::Input;
    explicit InputFile(FileName fileName) : ReadFile(kMode, std::move(fileName)) {}
    // Where in the window its first code 26 is (windowLength when there is
    // none), found once for each window.
    std::size_t windowEndMark = 0;
    // The next byte to read; set once the first code 26 is met there, after
    // which nothing more of the file is ever read.
    std::uint64_t position = 0;
    bool endMarkMet = false;
    // The last character stored was a lone code 10, so a code 13 right after
    // it belongs to the line (also across a cut at 255 characters).
    bool afterLineFeed = false;
    // A line that readLineView could not hand out from the window: one that
    // goes on past it, holds a code 0, is cut, or ends where the window does
    // (a read of the next byte would make the window anew). Its room stays
    // from line to line.
    std::string line;
  };

  // A file of records of recordLength bytes. Records past lastRecordIndex
  // (0-based) would begin beyond what a host file offset can hold.
  struct RecordFile : ReadFile {
    static constexpr FileMode kMode = FileMode::Record;
    RecordFile(FileName fileName, std::size_t length)
        : ReadFile(kMode, std::move(fileName)),
          recordLength(length),
          lastRecordIndex((std::uint64_t{std::numeric_limits<std::int64_t>::max()} - length) /
                          length) {}
    const std::size_t recordLength;
    const std::uint64_t lastRecordIndex;
  };

  // A sequential output file: the record being filled, through which every
  // byte passes: zeros at the open and never cleared between records (a
  // plain output's block is not cleared at all: only the bytes written into
  // it are ever written out, so no byte of it shows unwritten). Its
  // bytes are char8_t, which unlike char is no type that may stand for any
  // other: a byte stored in it is known to change nothing else, so a loop
  // that writes byte after byte keeps what it reads in registers (the
  // filter's copy). blockSize is kBlockSize, the record, or kPlainBlockSize
  // in plain output; fill the bytes in it, recordsWritten the blocks written
  // (on the disk, or gathered). Gathered writes keep records written in
  // gathered until there are kGatheredWrite bytes or the file is closed (plain
  // output's blocks are large already, and gather nothing).
  struct OutputFile : OpenFile {
    static constexpr FileMode kMode = FileMode::Output;
    OutputFile(FileName fileName, std::size_t size, bool zeroed, bool gather)
        : OpenFile(kMode, std::move(fileName)),
          block(zeroed ? std::make_unique<char8_t[]>(size)
                       : std::make_unique_for_overwrite<char8_t[]>(size)),
          blockSize(size),
          gathers(gather && size < kGatheredWrite) {
      if (gathers) gathered.reserve(kGatheredWrite);
    }
    std::unique_ptr<char8_t[]> block;
    const std::size_t blockSize;
    std::size_t fill = 0;
    std::uint64_t recordsWritten = 0;
    const bool gathers;
    std::vector<char> gathered;
  };

  State(platform::Folders& hostFolders, FileRules fileRules)
      : folders(hostFolders), rules(fileRules) {}

  OpenFile& file(int number) {
    if (number < 1 || number > kMaxFileNumber) raise(ErrorCode::BadFileNumber);
    auto& slot = table[static_cast<std::size_t>(number)];
    if (!slot) raise(ErrorCode::BadFileNumber);
    return *slot;
  }

  // The open file of the number, of the mode its type is for (else 54).
  template <class Kind>
  Kind& file(int number) {
    OpenFile& open = file(number);
    if (open.mode != Kind::kMode) raise(ErrorCode::BadFileMode);
    return static_cast<Kind&>(open);
  }

  // The host's own spelling of a file of the drive folder, matched without
  // regard to case. Should the host hold several spellings of one name
  // ("quotes.dif" and "Quotes.Dif"), the first in byte order is the file
  // ("Quotes.Dif"), for reading and for replacing alike, so that every open
  // picks the same one; the listing shows the name once. (files.cpp)
  std::optional<std::string> findHostName(const FileName& name);

  // Where record n (1-based) of a record-mode file begins. 0 is error 63, a
  // negative number error 5; offsets past what a host file offset can hold
  // name no record (63). (file_records.cpp)
  static std::uint64_t recordOffset(const RecordFile& open, long recordNumber);

  // Makes the window of a file being read answer for the byte at offset,
  // and returns where that byte is in it. The host read starts at the block
  // of that byte, so a failure it meets is the failure of that block, raised
  // when that byte is asked for: the host brings the blocks before a failure
  // and fails only the read that asks for its block (folders.h).
  static std::size_t cover(ReadFile& open, std::uint64_t offset) {
    if (offset - open.seen.start < open.seen.span) return offset - open.seen.start;
    return readAhead(open, offset);
  }

  // cover's host read: the window made anew from the block of offset. Kept
  // out of line, so that a cover that needs no read costs only its test.
  // (files.cpp)
  [[gnu::noinline]] static std::size_t readAhead(ReadFile& open, std::uint64_t offset);

  // The bytes of an input file from the read position to the end of the
  // window, stopping short of a code 26; empty at the end of the file (its
  // real length or its first code 26). (file_lines.cpp, as peek)
  std::string_view available(InputFile& open);
  // The next byte of an input file, or -1 at its end. Consumes nothing.
  int peek(InputFile& open);
  // Past the codes 0 at the read position.
  void skipZeros(InputFile& open);

  // The bytes written at `at`, or, when the host refuses, the file closed
  // with what came before them (any part of them that got onto the disk
  // taken back), and the error on its way; a later close of the number
  // finds nothing open and writes nothing. (file_writes.cpp, as the others
  // that write)
  void writeOrClose(int number, OutputFile& open, std::uint64_t at, std::span<const char> bytes);
  // Writes the record buffer as the next record (writeOrClose).
  // Gathered writes: the record joins those gathered, which are written
  // once they are kGatheredWrite bytes.
  void writeRecord(int number, OutputFile& open);
  // Gathered writes: the records gathered, in one host write (writeOrClose).
  void writeGathered(int number, OutputFile& open);
  // Plain output: the bytes of the record being filled, and nothing after
  // them (writeOrClose).
  void writeTail(int number, OutputFile& open);
  // The bytes into the record being filled, the records filled written.
  void put(int number, OutputFile& open, std::string_view bytes);
  // writeText of a text that does not fit in the record being filled: kept
  // out of writeText, so that the text that fits costs only its copy.
  [[gnu::noinline]] void putAcross(int number, OutputFile& open, std::string_view text,
                                   LineEnd end);

  // The open file taken out of the table, to be closed or discarded.
  std::unique_ptr<OpenFile> takeOut(int number) {
    return std::move(table[static_cast<std::size_t>(number)]);
  }

  platform::Folders& folders;
  FileRules rules;
  std::array<std::unique_ptr<OpenFile>, kMaxFileNumber + 1> table;
};

}  // namespace runtime
