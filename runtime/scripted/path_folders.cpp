#include "runtime/scripted/path_folders.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "runtime/scripted/call_files.h"
#include "runtime/scripted/path_text.h"

namespace runtime {

using platform::HostFile;
using platform::PathFacts;

// What a PathFolders shares with the host files it opens: the two paths as
// the user named them, and the last refusal of the host that either file met
// (PathFolders::lastHostFailure). One piece, made once, that the files keep
// alive for as long as any of them is open.
struct PathFolders::Notes {
  std::string input;
  std::string output;
  std::optional<HostFailure> failure;
  // How many of the files opened are there still (not yet destroyed).
  int filesThere = 0;
  // The line ends that went out to an output that is a stream.
  std::optional<std::uint64_t> linesToStream;
};

// Standard input, or an input that cannot be read at offsets (a pipe, a
// terminal, a FIFO, a device): read front to back once, in large reads. The
// file services read forward, a read ahead at a time from a block boundary,
// and never before the start of their last read, so only the bytes from
// that start on are kept: at most one read ahead and one host read, however
// long the input (an endless one included).
class ForwardStream {
 public:
  explicit ForwardStream(std::unique_ptr<platform::HostStream> stream)
      : stream_(std::move(stream)) {}

  std::size_t readAt(std::uint64_t offset, std::span<char> buffer) {
    // Gone for good: a stream cannot be read again.
    if (offset < keptStart_) raiseHostError(ESPIPE);
    const std::uint64_t wanted = offset + buffer.size();
    for (;;) {
      forgetBefore(offset);
      if (keptEnd() >= wanted || ended_ || failure_) break;
      readMore();
    }
    if (offset >= keptEnd()) {
      if (failure_) throw *failure_;
      return 0;
    }
    const auto from = static_cast<std::size_t>(offset - keptStart_);
    const std::size_t take = std::min(buffer.size(), kept_.size() - from);
    std::copy_n(kept_.data() + from, take, buffer.data());
    return take;
  }

 private:
  // One host read: as much as the read ahead of the file services, so that
  // a large input goes in few system calls.
  static constexpr std::size_t kHostRead = 64 * 1024;

  std::uint64_t keptEnd() const { return keptStart_ + kept_.size(); }

  void forgetBefore(std::uint64_t offset) {
    const auto forget =
        static_cast<std::size_t>(std::min<std::uint64_t>(offset - keptStart_, kept_.size()));
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(forget));
    keptStart_ += forget;
  }

  void readMore() {
    const std::size_t had = kept_.size();
    kept_.resize(had + kHostRead);
    try {
      const std::size_t got = stream_->readSome(std::span<char>(kept_.data() + had, kHostRead));
      kept_.resize(had + got);
      if (got == 0) ended_ = true;
    } catch (const Error& error) {
      // A stream does not fail again when asked again: the failure is kept
      // for the read of the block it came in (folders.h), and what came
      // before it in whole blocks is still read.
      failure_ = error;
      kept_.resize(had);
      const std::uint64_t wholeBlocks =
          std::max(keptEnd() / platform::kReadBlock * platform::kReadBlock, keptStart_);
      kept_.resize(static_cast<std::size_t>(wholeBlocks - keptStart_));
    } catch (...) {
      kept_.resize(had);
      throw;
    }
  }

  std::unique_ptr<platform::HostStream> stream_;
  bool ended_ = false;
  std::optional<Error> failure_;
  // The bytes from keptStart_ on that have been read.
  std::vector<char> kept_;
  std::uint64_t keptStart_ = 0;
};

namespace {

// One opening of a forward stream; every opening in a run reads the same
// stream.
class StreamInput : public HostFile {
 public:
  explicit StreamInput(std::shared_ptr<ForwardStream> stream) : stream_(std::move(stream)) {}

  std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override {
    return stream_->readAt(offset, buffer);
  }
  void writeAt(std::uint64_t, std::span<const char>) override { raise(ErrorCode::BadFileMode); }
  void cutTo(std::uint64_t) noexcept override {}
  void close() override {}

 private:
  std::shared_ptr<ForwardStream> stream_;
};

// Standard output, or an output that is no ordinary file (a pipe, a FIFO,
// a device such as /dev/null): the records go out in the order they are
// written (the file services write a sequential file front to back, never
// back over a record that went out). A record taken back after a failure
// cannot be.
// The line ends among the bytes that went out are counted, for a failure
// part way to say what no one can take back.
class StreamOutput : public HostFile {
 public:
  StreamOutput(std::unique_ptr<platform::HostStream> stream, std::uint64_t& linesOut)
      : stream_(std::move(stream)), linesOut_(linesOut) {}

  std::size_t readAt(std::uint64_t, std::span<char>) override { return 0; }
  void writeAt(std::uint64_t, std::span<const char> bytes) override {
    const std::uint64_t before = stream_->bytesWritten();
    try {
      stream_->writeAll(bytes);
    } catch (...) {
      count(bytes.first(static_cast<std::size_t>(stream_->bytesWritten() - before)));
      throw;
    }
    count(bytes);
  }
  void cutTo(std::uint64_t) noexcept override {}
  void close() override {}

 private:
  void count(std::span<const char> out) {
    linesOut_ += static_cast<std::uint64_t>(std::count(out.begin(), out.end(), '\n'));
  }

  std::unique_ptr<platform::HostStream> stream_;
  std::uint64_t& linesOut_;
};

// A host file whose refusals are noted, with its path, before they go on
// up: the file itself (owned, or the new output's, which its NewFile keeps)
// and its notes.
class Noted final : public HostFile {
 public:
  Noted(std::shared_ptr<PathFolders::Notes> notes, const std::string& path,
        std::unique_ptr<HostFile> owned, HostFile* borrowed = nullptr)
      : notes_(std::move(notes)),
        path_(&path),
        owned_(std::move(owned)),
        file_(owned_ ? owned_.get() : borrowed) {
    ++notes_->filesThere;
  }
  ~Noted() override { --notes_->filesThere; }
  Noted(const Noted&) = delete;
  Noted& operator=(const Noted&) = delete;

  std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override {
    return noted([&] { return file_->readAt(offset, buffer); });
  }
  void writeAt(std::uint64_t offset, std::span<const char> bytes) override {
    noted([&] { file_->writeAt(offset, bytes); });
  }
  void cutTo(std::uint64_t length) noexcept override { file_->cutTo(length); }
  void close() override {
    noted([&] { file_->close(); });
  }

 private:
  template <typename Step>
  auto noted(Step step) -> decltype(step()) {
    try {
      return step();
    } catch (const Error& error) {
      if (error.hostError() != 0) notes_->failure = HostFailure{*path_, error.hostError()};
      throw;
    }
  }

  std::shared_ptr<PathFolders::Notes> notes_;
  // The path as the notes hold it: no copy for each open.
  const std::string* path_;
  std::unique_ptr<HostFile> owned_;
  HostFile* file_;
};

bool isStandardStream(std::string_view path) {
  return path == kStandardStream;
}

// The file a path names with the symbolic links of its last name followed
// (a link to a link too), so that the output is replaced where the file
// is, and the link stays; empty when the name is no link (it is its own
// file: no copy of it is made). A link that leads nowhere names the file it
// would lead to; a loop of links is left as it is, for the host to refuse.
// What the host said of the file found (its own facts, which are its facts
// as it is no link), or the host's refusal, goes to found: nothing more for
// the caller to look up, but for a loop.
// A link through which the host shows the process one of its descriptors
// (/proc/self/fd/1, where /dev/stdout leads) ends the search: the output is
// that descriptor (found.descriptor), never the file its link names.
struct FoundFile {
  bool known = false;  // the facts below are the file's (not a link's)
  PathFacts facts;
  std::optional<int> descriptor;
};

std::string followedLinks(platform::HostPaths& host, const std::string& name, FoundFile& found) {
  // The host's own limit on links followed in one lookup (Linux: 40).
  constexpr int kMostLinks = 40;
  // Empty while no link has been followed: the name is its own file.
  std::string path;
  for (int followed = 0; followed < kMostLinks; ++followed) {
    const std::string& now = path.empty() ? name : path;
    found = {.facts = host.ownFactsOf(now), .descriptor = std::nullopt};
    if (!found.facts.exists() || found.facts.kind != PathFacts::Kind::Link) {
      found.known = true;
      return path;
    }
    if ((found.descriptor = host.descriptorNamed(now))) {
      found.facts = host.factsOfDescriptor(*found.descriptor);
      found.known = true;
      return path;
    }
    // What a relative link leads to is beside it.
    std::optional<std::string> holds = host.linkText(now);
    if (!holds) return path;
    path = holds->starts_with('/') ? std::move(*holds) : now.substr(0, lastNameAt(now)) + *holds;
  }
  return path;
}

}  // namespace

bool sameHostFile(platform::HostPaths& host, const std::string& a, const std::string& b) {
  return SameHostFile(host, b)(a);
}

SameHostFile::SameHostFile(platform::HostPaths& host, std::string path)
    : host_(host), path_(std::move(path)) {
  if (!isStandardStream(path_)) facts_ = host_.factsOf(path_);
}

bool SameHostFile::operator()(const std::string& other) const {
  if (isStandardStream(other) || isStandardStream(path_)) return false;
  const PathFacts factsOther = host_.factsOf(other);
  if (!factsOther.exists() || !facts_.exists()) return samePath(other, path_);
  return factsOther.identity == facts_.identity;
}

PathFolders::PathFolders(platform::HostPaths& host, std::string input, std::string output,
                         bool onWorker, CallFiles* call)
    : host_(host),
      notes_(std::make_shared<Notes>()),
      input_(notes_->input),
      output_(notes_->output),
      onWorker_(onWorker),
      call_(call) {
  notes_->input = std::move(input);
  notes_->output = std::move(output);
}

PathFolders::~PathFolders() {
  discard();
}

std::vector<std::string> PathFolders::fileNames(char drive) {
  if (drive != platform::kNoDrive) raise(ErrorCode::DiskNotReady);
  // The file services list the folder to open a name in it: the input is
  // opened here, once, and the open of INPUT that follows takes it. An input
  // that cannot be opened is listed all the same, so that its open raises
  // the host's refusal with its reason (a missing one too: "No such file or
  // directory", where a listing without it would say only "File not found").
  // An input that has been opened is there: the listing needs no system call.
  if (!isStandardStream(input_) && !stream_ && !inputIdentity_ && !opened_ && !openRefusal_) {
    try {
      opened_ = openInput();
    } catch (const Error& error) {
      openRefusal_ = error;
    }
  }
  // Made in place and handed back as it is: one allocation, no copy.
  std::vector<std::string> listed(1);
  listed.front() = kJobInput;
  return listed;
}

std::unique_ptr<HostFile> PathFolders::openFile(char drive, std::string_view hostName,
                                                platform::OpenMode) {
  if (drive != platform::kNoDrive) raise(ErrorCode::DiskNotReady);
  if (hostName == kJobInput) return openInput();
  if (hostName == kJobOutput) return openOutput();
  raise(ErrorCode::FileNotFound);
}

std::unique_ptr<HostFile> PathFolders::openInput() {
  if (opened_) return std::move(opened_);
  // The listing's open was refused: this open is refused the same way.
  if (openRefusal_) throw *std::exchange(openRefusal_, std::nullopt);
  const auto noted = [&](const Error& error, ErrorCode code) {
    notes_->failure = HostFailure{input_, error.hostError()};
    raiseFromHost(code, error.hostError());
  };
  if (!stream_ && isStandardStream(input_)) {
    if (onWorker_) throw StreamOnWorker{};
    try {
      stream_ = std::make_shared<ForwardStream>(host_.standardInput());
    } catch (const Error& error) {
      noted(error, error.code());
    }
  }
  if (stream_) {
    return std::make_unique<Noted>(notes_, input_, std::make_unique<StreamInput>(stream_));
  }
  // On a worker a stream is not even opened: a FIFO's writer would see a
  // reader come. The name's own facts first, which tell a link too; only
  // a link is looked up again, through it.
  if (onWorker_) {
    const PathFacts own = host_.ownFactsOf(input_);
    inputIsLink_ = own.exists() && own.kind == PathFacts::Kind::Link;
    const PathFacts::Kind kind = *inputIsLink_ ? host_.factsOf(input_).kind : own.kind;
    if (kind == PathFacts::Kind::Other) throw StreamOnWorker{};
  }
  platform::OpenedInput opened;
  try {
    opened = host_.openToRead(input_);
  } catch (const Error& error) {
    const int refused = error.hostError();
    noted(error, refused == ENOENT || refused == ENOTDIR || refused == EISDIR
                     ? ErrorCode::FileNotFound
                     : error.code());
  }
  inputIdentity_ = opened.identity;
  if (opened.file) return std::make_unique<Noted>(notes_, input_, std::move(opened.file));
  // A stream after all (one that replaced the file since it was looked at).
  if (onWorker_) throw StreamOnWorker{};
  stream_ = std::make_shared<ForwardStream>(std::move(opened.stream));
  return std::make_unique<Noted>(notes_, input_, std::make_unique<StreamInput>(stream_));
}

void PathFolders::refuseOutput(ErrorCode code, int hostError) {
  notes_->failure = HostFailure{output_, hostError};
  raiseFromHost(code, hostError);
}

void PathFolders::refuseCreate(int hostError) {
  notes_->failure = HostFailure{output_, hostError};
  if (hostError == ENOENT || hostError == ENOTDIR)
    raiseFromHost(ErrorCode::PathNotFound, hostError);
  raiseHostError(hostError);
}

std::unique_ptr<HostFile> PathFolders::streamOutput(std::unique_ptr<platform::HostStream> stream) {
  notes_->linesToStream.emplace(0);
  return std::make_unique<StreamOutput>(std::move(stream), *notes_->linesToStream);
}

void PathFolders::refuseAnInput(const PathFacts& file, const std::string& target) {
  if (call_ != nullptr) {
    if (const std::string* input = call_->inputAt(file)) throw InputAsOutput{*input};
    if (std::optional<std::string> from = call_->writtenFrom(file)) {
      throw OutputWritten{std::move(*from)};
    }
    // Each input that is there is among those: the job's own input is the
    // output only by its path, or as the file it opened (a stream too).
    if (inputIdentity_ ? file.exists() && *inputIdentity_ == file.identity
                       : !file.exists() && samePath(input_, target)) {
      throw InputAsOutput{input_};
    }
    return;
  }
  const bool isInput = inputIdentity_ ? file.exists() && *inputIdentity_ == file.identity
                                      : sameHostFile(host_, input_, target);
  if (isInput) throw InputAsOutput{input_};
}

std::unique_ptr<HostFile> PathFolders::openDescriptor(int descriptor, const PathFacts& facts) {
  if (onWorker_) throw StreamOnWorker{};
  refuseAnInput(facts, output_);
  std::unique_ptr<platform::HostStream> stream;
  try {
    stream = host_.writeToDescriptor(descriptor);
  } catch (const Error& error) {
    // Closed when the program started, or one of the program's own: writing
    // there is a failure to say.
    refuseOutput(error.code(), error.hostError());
  }
  return std::make_unique<Noted>(notes_, output_, streamOutput(std::move(stream)));
}

std::unique_ptr<HostFile> PathFolders::openOutput() {
  discard();
  if (isStandardStream(output_)) {
    if (onWorker_) throw StreamOnWorker{};
    return openDescriptor(kStandardOutputDescriptor,
                          host_.factsOfDescriptor(kStandardOutputDescriptor));
  }
  // On a worker: made as a new output is, the name left for the commit.
  if (onWorker_) {
    linkedTo_.clear();
    replaced_.reset();
    madeUnchecked_ = true;
    try {
      newFile_ = host_.makeNewFile(folderOf(output_));
    } catch (const Error& error) {
      refuseCreate(error.hostError());
    }
    return std::make_unique<Noted>(notes_, output_, nullptr, &newFile_->file());
  }
  FoundFile found;
  linkedTo_ = followedLinks(host_, output_, found);
  // A descriptor path is that descriptor, written where it stands.
  if (found.descriptor) {
    linkedTo_.clear();
    return openDescriptor(*found.descriptor, found.facts);
  }
  const std::string& target = this->target();
  replaced_.reset();
  if (!found.known) found.facts = host_.factsOf(target);
  const PathFacts& existing = found.facts;
  // No input is ever replaced, whatever the name the output gives it.
  refuseAnInput(existing, target);
  if (existing.exists()) {
    if (existing.kind == PathFacts::Kind::Folder) {
      notes_->failure = HostFailure{output_, EISDIR};
      raiseHostError(EISDIR);
    }
    // An output that is no ordinary file is written as it is: a rename
    // would replace the FIFO or device with a file (as root, even
    // /dev/null). No reader of a FIFO is a device that is not there.
    if (existing.kind != PathFacts::Kind::File) {
      if (onWorker_) throw StreamOnWorker{};
      std::unique_ptr<platform::HostStream> stream;
      try {
        stream = host_.openToWrite(target);
      } catch (const Error& error) {
        refuseOutput(error.hostError() == ENXIO ? ErrorCode::DeviceUnavailable : error.code(),
                     error.hostError());
      }
      return std::make_unique<Noted>(notes_, output_, streamOutput(std::move(stream)));
    }
    replaced_ = existing;
  } else if (existing.failure != ENOENT) {
    // A loop of links, a name too long, a folder that may not be searched.
    refuseCreate(existing.failure);
  }
  // The new file is made in the folder of the file it replaces, so that it
  // is committed within one file system, in one step.
  try {
    newFile_ = host_.makeNewFile(folderOf(target));
  } catch (const Error& error) {
    refuseCreate(error.hostError());
  }
  return std::make_unique<Noted>(notes_, output_, nullptr, &newFile_->file());
}

bool PathFolders::mayReplace(const PathFacts& facts) {
  if (facts.failure == ENOENT) return true;
  if (!facts.exists() || facts.kind != PathFacts::Kind::File) return false;
  if (call_ != nullptr && (call_->inputAt(facts) != nullptr || call_->writtenFrom(facts))) {
    return false;
  }
  return inputIdentity_ ? facts.identity != *inputIdentity_ : !sameHostFile(host_, input_, output_);
}

bool PathFolders::outputStands() {
  return !madeUnchecked_ || mayReplace(host_.ownFactsOf(output_));
}

bool PathFolders::commit() {
  if (!newFile_) return true;
  if (madeUnchecked_) {
    // Mostly a new output: named by the link, with no system call before.
    try {
      if (newFile_->linkIfFree(output_)) {
        noteCommitted();
        return true;
      }
    } catch (const Error& error) {
      newFile_.reset();
      refuseCreate(error.hostError());
    }
    const PathFacts there = host_.ownFactsOf(output_);
    if (!there.exists() || !mayReplace(there)) {
      discard();
      return false;
    }
    replaced_ = there;
  }
  try {
    newFile_->commit(target(), replaced_);
  } catch (const Error& error) {
    newFile_.reset();
    refuseCreate(error.hostError());
  }
  noteCommitted();
  return true;
}

void PathFolders::noteCommitted() {
  if (call_ != nullptr) call_->noteWritten(newFile_->identity(), input_);
  newFile_.reset();
}

void PathFolders::discard() noexcept {
  newFile_.reset();
}

const std::string& PathFolders::outputFile() const {
  static const std::string none;
  return newFile_ ? target() : none;
}

std::optional<HostFailure> PathFolders::lastHostFailure() const {
  return notes_->failure;
}

std::optional<std::uint64_t> PathFolders::linesToStream() const {
  return notes_->linesToStream;
}

bool PathFolders::anyFileThere() const {
  return notes_->filesThere != 0;
}

}  // namespace runtime
