#include "runtime/files/files.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/text/control_codes.h"
#include "runtime/errors/errors.h"
#include "runtime/files/file_bytes.h"
#include "runtime/text/short_copy.h"
#include "runtime/files/file_name.h"
#include "runtime/platform/folders.h"

namespace runtime {
namespace {

constexpr std::size_t kBlockSize = kRecordSize;
constexpr char kEndMarkByte = static_cast<char>(kEndMark);
static_assert(kBlockSize == platform::kReadBlock);
// A file being read is read ahead: one host read brings this many bytes (a
// whole number of blocks), from which its records and lines are served.
constexpr std::size_t kReadAhead = 64 * 1024;
static_assert(kReadAhead % kBlockSize == 0);
constexpr int kMaxRecordLength = 32767;
// A plain output file has no records to keep: its bytes gather in blocks of
// this many, each one host write, and a writer that stores bytes in the
// block itself (FileBytes::roomOf) is handed room for many at once.
constexpr std::size_t kPlainBlockSize = 64 * 1024;
// Gathered writes (FileRules::Writes::Gathered): the records of an output
// go to the host this many bytes at a time (a whole number of records).
constexpr std::size_t kGatheredWrite = 64 * 1024;
static_assert(kGatheredWrite % kBlockSize == 0);

// How many of the count bytes at from come before the first code a line
// read looks at one by one: 0 (skipped), LF or CR (count when there is
// none). The bytes are looked at 16 at a time where the processor compares
// that many at once (the last 16 end at from + count, so nothing past the
// bytes is read); else each code is looked for with memchr, only as far as
// the code found before it.
std::size_t plainLength(const char* from, std::size_t count) {
#if defined(__SSE2__)
  constexpr std::size_t kStep = 16;
  if (count >= kStep) {
    const __m128i carriageReturns = _mm_set1_epi8(kCarriageReturn);
    const __m128i lineFeeds = _mm_set1_epi8(kLineFeed);
    const __m128i zeros = _mm_setzero_si128();
    // One bit for each of the 16 bytes at the place that is a line code.
    const auto codesAt = [&](const char* place) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(place));
      const __m128i codes = _mm_or_si128(
          _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturns), _mm_cmpeq_epi8(bytes, lineFeeds)),
          _mm_cmpeq_epi8(bytes, zeros));
      return static_cast<unsigned>(_mm_movemask_epi8(codes));
    };
    std::size_t at = 0;
    for (; at + kStep <= count; at += kStep) {
      if (const unsigned codes = codesAt(from + at)) {
        return at + static_cast<std::size_t>(std::countr_zero(codes));
      }
    }
    if (at == count) return count;
    // The last 16 bytes, of which those before at were looked at already.
    const std::size_t back = count - kStep;
    if (const unsigned codes = codesAt(from + back) >> (at - back)) {
      return at + static_cast<std::size_t>(std::countr_zero(codes));
    }
    return count;
  }
#endif
  for (const char code : {kCarriageReturn, kLineFeed, '\0'}) {
    if (const void* at = std::memchr(from, code, count)) {
      count = static_cast<std::size_t>(static_cast<const char*>(at) - from);
    }
  }
  return count;
}

// Runs a read of the disk (a listing, an open for input, a block read, the
// close of an input file).
// A disk-full code tells of a write that found no room, so from a read it can
// only be the disk failing in some other way: it goes on as 72, and the
// converter's trap takes it for what it is instead of offering to write the
// DIF file again.
template <class Read>
auto readSide(Read read) -> decltype(read()) {
  try {
    return read();
  } catch (const Error& error) {
    if (error.code() == ErrorCode::DiskFull) raise(ErrorCode::DiskMediaError);
    throw;
  }
}

bool sameIdentity(const FileName& a, const FileName& b) {
  return a.drive == b.drive && a.stem == b.stem && a.extension == b.extension;
}

}  // namespace

struct Files::State {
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
  // picks the same one; the listing shows the name once.
  std::optional<std::string> findHostName(const FileName& name) {
    std::optional<std::string> found;
    const std::string text = name.text();
    for (std::string& hostName : readSide([&] { return folders.fileNames(name.drive); })) {
      if (!spellsName(hostName, name, text)) continue;
      if (!found || hostName < *found) found = std::move(hostName);
    }
    return found;
  }

  // Whether a host name is a spelling of the name (whose text() is text).
  // A host name of printable ASCII is one exactly when it is the text in
  // any case: that is what hostFileName takes (a name with nothing cut), and
  // the text of a name holds no character a name may not hold.
  static bool spellsName(std::string_view hostName, const FileName& name, std::string_view text) {
    const bool printable =
        std::all_of(hostName.begin(), hostName.end(), [](char c) { return c >= ' ' && c < 127; });
    if (printable) {
      return std::equal(hostName.begin(), hostName.end(), text.begin(), text.end(),
                        [](char host, char wanted) {
                          return (host >= 'a' && host <= 'z' ? host - 'a' + 'A' : host) == wanted;
                        });
    }
    std::optional<FileName> parsed = hostFileName(hostName);
    return parsed && parsed->stem == name.stem && parsed->extension == name.extension;
  }

  // Where record n (1-based) of a record-mode file begins. 0 is error 63, a
  // negative number error 5; offsets past what a host file offset can hold
  // name no record (63).
  static std::uint64_t recordOffset(const RecordFile& open, long recordNumber) {
    if (recordNumber < 0) raise(ErrorCode::IllegalFunctionCall);
    if (recordNumber == 0) raise(ErrorCode::BadRecordNumber);
    const auto index = static_cast<std::uint64_t>(recordNumber - 1);
    if (index > open.lastRecordIndex) raise(ErrorCode::BadRecordNumber);
    return index * open.recordLength;
  }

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
  [[gnu::noinline]] static std::size_t readAhead(ReadFile& open, std::uint64_t offset) {
    if (!open.window) {
      open.window = std::make_unique_for_overwrite<char[]>(kReadAhead);
      open.seen.bytes = reinterpret_cast<const std::uint8_t*>(open.window.get());
    }
    const std::uint64_t start = offset / kBlockSize * kBlockSize;
    open.seen.span = 0;  // nothing held if the read fails
    open.seen.held = 0;
    const std::size_t got = readSide(
        [&] { return open.host->readAt(start, std::span<char>(open.window.get(), kReadAhead)); });
    // Short by a whole number of blocks, the file may go on past a failure
    // that a read from there meets; short by less than a block, or with
    // nothing at all, it has ended, and the rest of that block reads as
    // zeros.
    std::size_t span = got;
    if (got == 0 || got % kBlockSize != 0) span = (got / kBlockSize + 1) * kBlockSize;
    std::fill(open.window.get() + got, open.window.get() + span, '\0');
    open.seen.start = start;
    open.windowLength = got;
    open.seen.span = span;
    open.seen.held = got;
    if (open.mode == FileMode::Input) {
      const char* window = open.window.get();
      const void* endMark = std::memchr(window, kEndMark, got);
      static_cast<InputFile&>(open).windowEndMark =
          endMark != nullptr ? static_cast<std::size_t>(static_cast<const char*>(endMark) - window)
                             : got;
    }
    return offset - start;
  }

  // The bytes of an input file from the read position to the end of the
  // window, stopping short of a code 26; empty at the end of the file (its
  // real length or its first code 26).
  std::string_view available(InputFile& open) {
    if (open.endMarkMet) return {};
    const std::size_t offset = cover(open, open.position);
    if (offset == open.windowEndMark && offset < open.windowLength) {
      open.endMarkMet = true;
      return {};
    }
    if (offset >= open.windowEndMark) return {};
    return {open.window.get() + offset, open.windowEndMark - offset};
  }

  // The next byte of an input file, or -1 at its end. Consumes nothing.
  int peek(InputFile& open) {
    std::string_view bytes = available(open);
    return bytes.empty() ? -1 : static_cast<unsigned char>(bytes.front());
  }

  void skipZeros(InputFile& open) {
    while (peek(open) == 0) ++open.position;
  }

  // Writes the record buffer as the next record. When the host refuses, the
  // file is closed with the records written before (any part of this one
  // that got onto the disk is taken back), and the error goes on; a later
  // close of the number finds nothing open and writes nothing.
  // Gathered writes: the record joins those gathered, which are written
  // once they are kGatheredWrite bytes.
  void writeRecord(int number, OutputFile& open) {
    if (open.gathers) {
      const auto* bytes = reinterpret_cast<const char*>(open.block.get());
      open.gathered.insert(open.gathered.end(), bytes, bytes + open.blockSize);
      ++open.recordsWritten;
      open.fill = 0;
      if (open.gathered.size() >= kGatheredWrite) writeGathered(number, open);
      return;
    }
    try {
      open.host->writeAt(
          open.recordsWritten * open.blockSize,
          std::span(reinterpret_cast<const char*>(open.block.get()), open.blockSize));
    } catch (const Error&) {
      open.host->cutTo(open.recordsWritten * open.blockSize);
      letGo(number);
      throw;
    }
    ++open.recordsWritten;
    open.fill = 0;
  }

  // Gathered writes: the records gathered, in one host write. When the host
  // refuses, the file is closed with the records that reached the disk
  // before (any part of these that got there is taken back), as writeRecord
  // does.
  void writeGathered(int number, OutputFile& open) {
    if (open.gathered.empty()) return;
    const std::uint64_t at = open.recordsWritten * open.blockSize - open.gathered.size();
    try {
      open.host->writeAt(at, open.gathered);
    } catch (const Error&) {
      open.host->cutTo(at);
      letGo(number);
      throw;
    }
    open.gathered.clear();
  }

  // Plain output: the bytes of the record being filled, and nothing after
  // them; a refusal closes the file as writeRecord does.
  void writeTail(int number, OutputFile& open) {
    if (open.fill == 0) return;
    try {
      open.host->writeAt(open.recordsWritten * open.blockSize,
                         std::span(reinterpret_cast<const char*>(open.block.get()), open.fill));
    } catch (const Error&) {
      open.host->cutTo(open.recordsWritten * open.blockSize);
      letGo(number);
      throw;
    }
    open.fill = 0;
  }

  void put(int number, OutputFile& open, std::string_view bytes) {
    while (!bytes.empty()) {
      if (open.fill == open.blockSize) writeRecord(number, open);
      std::size_t take = std::min(bytes.size(), open.blockSize - open.fill);
      std::memcpy(open.block.get() + open.fill, bytes.data(), take);
      open.fill += take;
      bytes.remove_prefix(take);
    }
  }

  // writeText of a text that does not fit in the record being filled: kept
  // out of writeText, so that the text that fits costs only its copy.
  [[gnu::noinline]] void putAcross(int number, OutputFile& open, std::string_view text,
                                   LineEnd end) {
    put(number, open, text);
    if (end == LineEnd::Yes) put(number, open, "\r\n");
  }

  // Takes the open file out of the table.
  std::unique_ptr<OpenFile> letGo(int number) {
    return std::move(table[static_cast<std::size_t>(number)]);
  }

  platform::Folders& folders;
  FileRules rules;
  std::array<std::unique_ptr<OpenFile>, kMaxFileNumber + 1> table;
};

Files::Files(platform::Folders& folders, FileRules rules)
    : state_(std::make_unique<State>(folders, rules)) {}

// Files still open here are let go without their end mark: a program's end
// closes them first (endProgram), and a destructor must not raise.
Files::~Files() = default;

void Files::openFile(int number, std::string_view name, FileMode mode, int recordLength) {
  if (number < 1 || number > kMaxFileNumber) raise(ErrorCode::BadFileNumber);
  auto& slot = state_->table[static_cast<std::size_t>(number)];
  if (slot) raise(ErrorCode::FileAlreadyOpen);
  FileName fileName = parseFileName(name);
  if (mode == FileMode::Output) {
    for (const auto& other : state_->table) {
      if (other && sameIdentity(other->name, fileName)) raise(ErrorCode::FileAlreadyOpen);
    }
  }
  if (mode == FileMode::Record && (recordLength < 1 || recordLength > kMaxRecordLength)) {
    raise(ErrorCode::IllegalFunctionCall);
  }

  std::optional<std::string> hostName = state_->findHostName(fileName);
  std::unique_ptr<State::OpenFile> open;
  switch (mode) {
    case FileMode::Input:
      if (!hostName) raise(ErrorCode::FileNotFound);
      open = std::make_unique<State::InputFile>(fileName);
      open->host = readSide([&] {
        return state_->folders.openFile(fileName.drive, *hostName, platform::OpenMode::Read);
      });
      break;
    case FileMode::Output: {
      // Records: zeros at the open (the padding of a file of one record).
      const bool plain = state_->rules.output == FileRules::Output::Plain;
      open = std::make_unique<State::OutputFile>(
          fileName, plain ? kPlainBlockSize : kBlockSize, !plain,
          state_->rules.writes == FileRules::Writes::Gathered);
      // An existing file is replaced under its own spelling; a new one gets
      // the upper-case name, in UTF-8.
      open->host = state_->folders.openFile(fileName.drive, hostName.value_or(fileName.hostText()),
                                            platform::OpenMode::Replace);
      break;
    }
    case FileMode::Record:
      open = std::make_unique<State::RecordFile>(fileName, static_cast<std::size_t>(recordLength));
      open->host = state_->folders.openFile(fileName.drive, hostName.value_or(fileName.hostText()),
                                            platform::OpenMode::Update);
      break;
  }
  slot = std::move(open);
}

void Files::closeFile(int number) {
  if (number < 1 || number > kMaxFileNumber) return;
  auto& slot = state_->table[static_cast<std::size_t>(number)];
  if (!slot) return;
  if (slot->mode == FileMode::Output) {
    // The end mark goes in like any byte (a full buffer is written first),
    // then the buffer is written whole as the last record, and what is
    // gathered goes to the disk. Any write may fail, which closes the file
    // as it stands.
    auto& open = static_cast<State::OutputFile&>(*slot);
    if (state_->rules.output == FileRules::Output::Records) {
      state_->put(number, open, std::string_view(&kEndMarkByte, 1));
      state_->writeRecord(number, open);
      state_->writeGathered(number, open);
    } else {
      state_->writeTail(number, open);
    }
  }
  std::unique_ptr<State::OpenFile> open = state_->letGo(number);
  if (open->mode == FileMode::Input) {
    readSide([&] { open->host->close(); });
  } else {
    open->host->close();
  }
}

void Files::closeAll() {
  // Every file is closed even when one of them fails; the first failure is
  // raised afterwards.
  std::optional<Error> first;
  for (int number = 1; number <= kMaxFileNumber; ++number) {
    try {
      closeFile(number);
    } catch (const Error& error) {
      if (!first) first = error;
    }
  }
  if (first) throw *first;
}

std::string Files::readLine(int number) {
  return std::string(readLineView(number));
}

std::string_view Files::readLineView(int number) {
  State::InputFile& open = state_->file<State::InputFile>(number);
  std::string_view bytes = state_->available(open);
  if (bytes.empty()) raise(ErrorCode::InputPastEnd);
  // Mostly the whole line is at hand: plain characters, then its line end
  // (CR, with a code 10 after it taken along, or under the rule of any line
  // end a code 10), with no code 0 right after the CR, and a byte of the
  // window after it all, so that the next look (atEnd) reads nothing anew.
  {
    const std::size_t plain = plainLength(bytes.data(), std::min(bytes.size(), kMaxLineLength));
    if (plain + 1 < bytes.size() && (plain != 0 || !open.afterLineFeed)) {
      const char code = bytes[plain];
      const char next = bytes[plain + 1];
      const bool lineFeedEnds =
          code == kLineFeed && state_->rules.lineEnds == FileRules::LineEnds::Any;
      if (lineFeedEnds || (code == kCarriageReturn && next != 0)) {
        const std::size_t used = plain + (lineFeedEnds || next != kLineFeed ? 1 : 2);
        if (used < bytes.size()) {
          open.position += used;
          open.afterLineFeed = false;
          return bytes.substr(0, plain);
        }
      }
    }
  }
  std::string& line = open.line;
  line.clear();
  // Taken a window's bytes at a time; open.position moves past what is used.
  for (; !bytes.empty(); bytes = state_->available(open)) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      // The bytes up to the next code 0, 10 or 13 (or to the cut) go into
      // the line as they are, in one piece.
      const std::size_t limit = std::min(bytes.size(), i + (kMaxLineLength - line.size()));
      const std::size_t plain = i + plainLength(bytes.data() + i, limit - i);
      if (plain > i) {
        line.append(bytes.data() + i, plain - i);
        open.afterLineFeed = false;
        i = plain;
      }
      if (i == bytes.size()) break;
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0) {
        ++i;
        continue;
      }
      // Under the rule of any line end, a code 10 ends the line by itself
      // (it is never stored, so no code 13 ever follows a stored one).
      if (byte == kLineFeed && state_->rules.lineEnds == FileRules::LineEnds::Any) {
        open.position += i + 1;
        return line;
      }
      if (byte == kCarriageReturn && !open.afterLineFeed) {
        // Mostly the byte after the CR is at hand, and no code 0: a code 10
        // there goes with the line end.
        if (i + 1 < bytes.size() && bytes[i + 1] != 0) {
          open.position += i + (bytes[i + 1] == kLineFeed ? 2 : 1);
          open.afterLineFeed = false;
          return line;
        }
        open.position += i + 1;
        state_->skipZeros(open);
        if (state_->peek(open) == kLineFeed) ++open.position;
        open.afterLineFeed = false;
        return line;
      }
      // The cut comes after the line end test, so that a line of exactly 255
      // characters takes its own line end with it. A lone code 10 as its last
      // character keeps its meaning for the next read.
      if (line.size() == kMaxLineLength) {
        open.position += i;
        return line;
      }
      line.push_back(static_cast<char>(byte));
      open.afterLineFeed = byte == kLineFeed;
      ++i;
    }
    open.position += bytes.size();
  }
  open.afterLineFeed = false;
  return line;
}

bool Files::atEnd(int number) {
  State::InputFile& open = state_->file<State::InputFile>(number);
  return state_->peek(open) < 0;
}

std::string Files::readRecord(int number, long recordNumber) {
  State::RecordFile& open = state_->file<State::RecordFile>(number);
  const std::uint64_t length = open.recordLength;
  std::string record(length, '\0');
  std::uint64_t offset = State::recordOffset(open, recordNumber);
  std::size_t done = 0;
  while (done < length) {
    // Bytes past the end of the file are the zeros the window answers with.
    const std::size_t within = State::cover(open, offset);
    const std::size_t take = std::min<std::size_t>(length - done, open.seen.span - within);
    std::copy_n(open.window.get() + within, take, record.data() + done);
    done += take;
    offset += take;
  }
  return record;
}

std::uint8_t Files::readRecordByte(int number, long recordNumber) {
  State::RecordFile& open = state_->file<State::RecordFile>(number);
  const std::uint64_t offset = State::recordOffset(open, recordNumber);
  const std::size_t within = State::cover(open, offset);
  return open.seen.bytes[within];
}

void Files::writeText(int number, std::string_view text, LineEnd end) {
  State::OutputFile& open = state_->file<State::OutputFile>(number);
  const std::size_t lineEnd = end == LineEnd::Yes ? 2 : 0;
  // Most texts fit in the record being filled (one that fills it exactly is
  // written when the next byte comes).
  // The copy comes last, so that nothing waits on it.
  if (text.size() + lineEnd <= open.blockSize - open.fill) {
    char8_t* at = open.block.get() + open.fill;
    open.fill += text.size() + lineEnd;
    if (lineEnd != 0) {
      at[text.size()] = static_cast<char8_t>(kCarriageReturn);
      at[text.size() + 1] = static_cast<char8_t>(kLineFeed);
    }
    copyShort(at, text);
    return;
  }
  state_->putAcross(number, open, text, end);
}

void Files::writeByte(int number, char byte) {
  State::OutputFile& open = state_->file<State::OutputFile>(number);
  if (open.fill == open.blockSize) state_->writeRecord(number, open);
  open.block[open.fill++] = static_cast<char8_t>(byte);
}

HeldBytes FileBytes::heldAt(Files& files, int number, long recordNumber) {
  Files::State::RecordFile& open = files.state_->file<Files::State::RecordFile>(number);
  const std::uint64_t offset = Files::State::recordOffset(open, recordNumber);
  // For record length 1 every record number from 1 up is a valid record, so
  // the bytes read ahead need no bound of their own.
  assert(open.recordLength == 1);
  const std::size_t within = Files::State::cover(open, offset);
  const Files::State::Window& seen = open.seen;
  return {offset + 1, seen.bytes + within, seen.span - within,
          seen.held > within ? seen.held - within : 0};
}

std::span<char8_t> FileBytes::roomOf(Files& files, int number) {
  Files::State::OutputFile& open = files.state_->file<Files::State::OutputFile>(number);
  if (open.fill == open.blockSize) files.state_->writeRecord(number, open);
  return std::span(open.block.get() + open.fill, open.blockSize - open.fill);
}

void FileBytes::filled(Files& files, int number, std::size_t count) {
  Files::State::OutputFile& open = files.state_->file<Files::State::OutputFile>(number);
  assert(count <= open.blockSize - open.fill);
  open.fill += count;
}

std::vector<std::string> Files::listEntries(std::string_view pattern) const {
  FileName wanted = parsePattern(pattern);
  std::set<std::pair<std::string, std::string>> found;
  for (const std::string& hostName :
       readSide([&] { return state_->folders.fileNames(wanted.drive); })) {
    std::optional<FileName> name = hostFileName(hostName);
    if (name && matchesPattern(*name, wanted)) found.emplace(name->stem, name->extension);
  }
  if (found.empty()) raise(ErrorCode::FileNotFound);
  std::vector<std::string> entries;
  entries.reserve(found.size());
  for (const auto& [stem, extension] : found) {
    entries.push_back(FileName{wanted.drive, stem, extension}.entry());
  }
  return entries;
}

bool Files::sameFile(std::string_view nameA, std::string_view nameB) const {
  std::optional<FileName> a = tryParseFileName(nameA);
  std::optional<FileName> b = tryParseFileName(nameB);
  return a && b && sameIdentity(*a, *b);
}

}  // namespace runtime
