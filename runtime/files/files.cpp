#include "runtime/files/files.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "runtime/errors/errors.h"
#include "runtime/files/file_name.h"
#include "runtime/files/files_state.h"
#include "runtime/platform/folders.h"

// The table of open files, their opening and closing, the host's names and
// the listing; and the read ahead that lines and records are served from.
namespace runtime {
namespace {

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

// Whether a host name is a spelling of the name (whose text() is text).
// A host name of printable ASCII is one exactly when it is the text in
// any case: that is what hostFileName takes (a name with nothing cut), and
// the text of a name holds no character a name may not hold.
bool spellsName(std::string_view hostName, const FileName& name, std::string_view text) {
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

}  // namespace

std::optional<std::string> Files::State::findHostName(const FileName& name) {
  std::optional<std::string> found;
  const std::string text = name.text();
  for (std::string& hostName : readSide([&] { return folders.fileNames(name.drive); })) {
    if (!spellsName(hostName, name, text)) continue;
    if (!found || hostName < *found) found = std::move(hostName);
  }
  return found;
}

std::size_t Files::State::readAhead(ReadFile& open, std::uint64_t offset) {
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

Files::Files(platform::Folders& folders, FileRules rules)
    : state_(std::make_unique<State>(folders, rules)) {}

// Files still open here are discarded without their end mark: a program's
// end closes them first (endProgram), and a destructor must not raise.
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
  if (mode == FileMode::Record && (recordLength < 1 || recordLength > State::kMaxRecordLength)) {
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
          fileName, plain ? State::kPlainBlockSize : State::kBlockSize, !plain,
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
      state_->put(number, open, std::string_view(&State::kEndMarkByte, 1));
      state_->writeRecord(number, open);
      state_->writeGathered(number, open);
    } else {
      state_->writeTail(number, open);
    }
  }
  std::unique_ptr<State::OpenFile> open = state_->takeOut(number);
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
