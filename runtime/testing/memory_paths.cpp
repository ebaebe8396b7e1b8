/*
 * Keeps a POSIX-like file tree in memory and serves it through the platform path interface. The
 * tree is one map from absolute paths to nodes; Disk::locate turns a path as spelled into such a
 * key, following links and dots on the way, and the path operations build on it. One mutex in the
 * shared Disk guards the map, the bytes and the counters: Disk's own methods expect it held, while
 * the public methods and the open handles take it. A new file is made first, then written, then
 * named by commit or linkIfFree, or dropped with its handle. Handles share the Disk and the bytes,
 * so they work on after a name is removed or replaced.
 */
#include "runtime/testing/memory_paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <set>
#include <utility>

#include "runtime/errors/errors.h"

namespace runtime::testing {
namespace {

// Disk::locate starts relative paths at the name "work", so the two spellings must change
// together.
constexpr const char* kWorkingFolder = "/work";
// The host's own limit on links followed in one lookup (Linux: 40).
constexpr int kMostLinks = 40;
// The longest name a Linux file system takes.
constexpr std::size_t kLongestName = 255;
// The user a test runs as, owner of every file it makes.
constexpr std::uint32_t kOwnUser = 1000;

// A FIFO or device, or a standard stream: bytes to read once, and what was
// written.
struct StreamState {
  std::string toRead{};
  // The next byte to read. It does not pass toRead.size(), which keeps the subtraction in
  // MemoryStream::readSome from wrapping. Handles on one stream share it, so a second open goes on
  // where the first stopped.
  std::size_t readTo = 0;
  std::string written{};
};

// One entry of the tree. The kind tells which of bytes, holds and stream is set; code that
// dereferences one of them checks the kind first.
struct Node {
  // Other: a stream (a FIFO, a device).
  using Kind = platform::PathFacts::Kind;
  Kind kind = Kind::File;
  // Shared with the open handles: putting a new node at the path leaves them the old bytes, while
  // changing the string in place shows through them.
  std::shared_ptr<std::string> bytes{};   // File
  std::string holds{};                    // Link
  std::shared_ptr<StreamState> stream{};  // Other
  std::uint32_t mode = 0644;
  std::uint32_t owner = kOwnUser;
  std::uint32_t group = kOwnUser;
  // The file's identity, drawn from Disk::lastNumber. Those numbers start at 1, so 0 marks a node
  // that the map's operator[] has just made. Later numbers mean later making, which listFolder
  // sorts by.
  std::uint64_t number = 0;
};

// A failure set up by a test. The place is kept as resolved when refuse was called, so links
// changed later do not move it.
struct Refusal {
  MemoryPaths::Step step;
  std::string where;
  int error = 0;
};

// Empty names drop out, so leading, doubled and trailing slashes leave no trace: "/a//b/" gives
// "a", "b". Whether the path was absolute must be asked of the path itself.
std::deque<std::string> namesOf(const std::string& path) {
  std::deque<std::string> names;
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t slash = path.find('/', at);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > at) names.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& name : names) path += "/" + name;
  return path.empty() ? "/" : path;
}

// Expects an absolute path: "/work/a" gives "/work", and "/a" gives "/" instead of an empty
// string.
std::string folderOf(const std::string& where) {
  const std::size_t slash = where.rfind('/');
  return slash == 0 ? "/" : where.substr(0, slash);
}

}  // namespace

// The state behind a MemoryPaths and its handles. The methods here take no lock, and the mutex is
// not recursive: call them with it held, and do not call a locking public method from inside.
struct MemoryPaths::Disk {
  mutable std::mutex lock;
  std::map<std::string, Node> nodes;
  std::uint64_t lastNumber = 0;
  std::vector<Refusal> refusals;
  // Resolved folders where makeNewFile must give a new file a hidden name from the start.
  std::set<std::string> noUnnamed;
  unsigned hiddenMade = 0;
  // New files neither named nor dropped yet: makeNewFile counts up, and MemoryNewFile counts down
  // once, in name or in discard.
  int newFilesMade = 0;
  // Null until standardInput is first opened.
  std::shared_ptr<StreamState> standardInput;
  std::shared_ptr<StreamState> standardOutput = std::make_shared<StreamState>();
  // The hook of the MemoryPaths that made it, while it lives.
  std::function<void(const std::string&)>* onCommit = nullptr;

  // Where a path leads, taken name by name; failure the host's refusal.
  // The last name's link is followed when asked; past a name not there the
  // rest is taken by its names when `byNames`, else ENOENT.
  struct Found {
    std::string where;
    int failure = 0;
  };
  Found locate(const std::string& path, bool followLast, bool byNames = false) const {
    std::vector<std::string> at =
        path.starts_with('/') ? std::vector<std::string>{} : std::vector<std::string>{"work"};
    std::deque<std::string> rest = namesOf(path);
    int links = 0;
    bool past = false;  // a name on the way was not there
    while (!rest.empty()) {
      const std::string name = std::move(rest.front());
      rest.pop_front();
      const bool last = rest.empty();
      if (name == ".") continue;
      if (name == "..") {
        // At the root ".." stays at the root. Followed links are already replaced by what they
        // hold, so this goes up from where a link led, not from where it stands.
        if (!at.empty()) at.pop_back();
        continue;
      }
      // 255 bytes pass, 256 do not. This comes before the `past` test, so it holds for names below
      // a missing one too.
      if (name.size() > kLongestName) return {joined(at) + "/" + name, ENAMETOOLONG};
      at.push_back(name);
      // Nothing is looked up any more, and `past` is not reset: even when ".." leads back to a
      // folder that is there, later links stay as plain names.
      if (past) continue;
      const std::string candidate = joined(at);
      const auto node = nodes.find(candidate);
      if (node == nodes.end()) {
        // A missing last name is no failure: the caller gets the place where it would be and
        // learns of its absence from find. Making files and folders depends on this.
        if (last) break;
        if (byNames) {
          past = true;
          continue;
        }
        return {candidate, ENOENT};
      }
      // Resolved by names, a link is followed only where it leads to a file
      // that is there, as std::filesystem::weakly_canonical does.
      if (byNames && node->second.kind == Node::Kind::Link) {
        // The inner lookup is strict (not by names), so it goes one level deep at most and fails
        // on loops and gaps. The link's own name then stays in the path.
        const Found through = locate(candidate, true);
        if (through.failure != 0 || find(through.where) == nullptr) {
          past = true;
          continue;
        }
      }
      if (node->second.kind == Node::Kind::Link && (!last || followLast)) {
        // The 41st link ends the lookup; without the count a link to itself would go round for
        // ever.
        if (++links > kMostLinks) return {candidate, ELOOP};
        // The link's name gives way to what it holds, read from the folder the link is in, or from
        // the root if absolute. With "/work/l" holding "../d", the path "/work/l/x" leaves `at` as
        // "work" and `rest` as "..", "d", "x", which ends at "/d/x".
        at.pop_back();
        if (node->second.holds.starts_with('/')) at.clear();
        const std::deque<std::string> leads = namesOf(node->second.holds);
        rest.insert(rest.begin(), leads.begin(), leads.end());
        continue;
      }
      // Something must come below this name, so it has to be a folder; a last name may be of any
      // kind.
      if (!last && node->second.kind != Node::Kind::Folder) {
        if (byNames) {
          past = true;
          continue;
        }
        return {candidate, ENOTDIR};
      }
    }
    return {joined(at), 0};
  }

  const Node* find(const std::string& where) const {
    const auto node = nodes.find(where);
    return node == nodes.end() ? nullptr : &node->second;
  }

  Node* find(const std::string& where) {
    const auto node = nodes.find(where);
    return node == nodes.end() ? nullptr : &node->second;
  }

  // The refusal of a step where, or 0.
  int refusalOf(Step step, const std::string& where) const {
    // The first match wins and entries are not taken out, so a second refusal of the same step and
    // place changes nothing.
    for (const Refusal& refusal : refusals) {
      if (refusal.step == step && refusal.where == where) return refusal.error;
    }
    return 0;
  }

  // Makes the folders of an absolute path that are not there.
  void makeFolders(const std::string& where) {
    std::vector<std::string> at;
    for (const std::string& name : namesOf(where)) {
      at.push_back(name);
      // operator[] adds the node when it is missing, and the number 0 then tells it from one that
      // was there, which keeps its kind, mode and identity.
      Node& node = nodes[joined(at)];
      if (node.number == 0) {
        node.kind = Node::Kind::Folder;
        node.mode = 0755;
        node.number = ++lastNumber;
      }
    }
  }

  // What the host says of the path, its last link followed or not.
  platform::PathFacts factsOf(const std::string& path, bool followLast) const;

  // Puts a fresh node at the path, in place of what was there, making the folders above it. A link
  // at the last name is replaced, not followed. The node starts as a File with null bytes, so the
  // caller must set the bytes or another kind before the lock is released. The reference stays
  // good while the entry is in the map.
  Node& made(const std::string& path) {
    const std::string where = locate(path, false, true).where;
    makeFolders(folderOf(where));
    Node& node = nodes[where];
    node = Node{};
    node.number = ++lastNumber;
    return node;
  }
};

namespace {

platform::PathFacts factsOfNode(const Node& node) {
  platform::PathFacts facts;
  facts.kind = node.kind;
  // The first half is 1 for the whole tree; factsOfDescriptor gives standard streams 2, so their
  // identities cannot coincide with a node's.
  facts.identity = {1, node.number};
  facts.mode = node.mode;
  facts.owner = node.owner;
  facts.group = node.group;
  if (node.kind == Node::Kind::File && node.bytes) facts.size = node.bytes->size();
  return facts;
}

}  // namespace

// Failures come back in the facts and are not raised. When the last link is followed and leads
// nowhere, the answer is ENOENT.
platform::PathFacts MemoryPaths::Disk::factsOf(const std::string& path, bool followLast) const {
  const Found found = locate(path, followLast);
  if (found.failure != 0) return {.failure = found.failure};
  const Node* node = find(found.where);
  if (node == nullptr) return {.failure = ENOENT};
  return factsOfNode(*node);
}

namespace {

// A file's bytes from offset, as many as there are for the buffer.
std::size_t readBytes(MemoryPaths::Disk& disk, const std::string& bytes, std::uint64_t offset,
                      std::span<char> buffer) {
  const std::lock_guard held(disk.lock);
  // Tested first so that the subtraction below cannot wrap. With 10 bytes, offset 8 and a buffer
  // of 4, two bytes are read; at offset 10, none.
  if (offset >= bytes.size()) return 0;
  const std::size_t take = std::min(buffer.size(), bytes.size() - std::size_t(offset));
  std::memcpy(buffer.data(), bytes.data() + offset, take);
  return take;
}

// An input file: its bytes as they are when they are read.
class MemoryInput : public platform::HostFile {
 public:
  MemoryInput(std::shared_ptr<MemoryPaths::Disk> disk, std::shared_ptr<std::string> bytes)
      : disk_(std::move(disk)), bytes_(std::move(bytes)) {}

  std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override {
    // The string goes by reference and its size is first looked at under the lock, so a change
    // made by writeFile since the opening is seen.
    return readBytes(*disk_, *bytes_, offset, buffer);
  }
  void writeAt(std::uint64_t, std::span<const char>) override { raiseHostError(EBADF); }
  void cutTo(std::uint64_t) noexcept override {}
  void close() override {}

 private:
  std::shared_ptr<MemoryPaths::Disk> disk_;
  std::shared_ptr<std::string> bytes_;
};

// A handle on a FIFO, a device or a standard stream. What is read and written lives in the shared
// StreamState; only the count of bytes written is the handle's own.
class MemoryStream : public platform::HostStream {
 public:
  MemoryStream(std::shared_ptr<MemoryPaths::Disk> disk, std::shared_ptr<StreamState> state)
      : disk_(std::move(disk)), state_(std::move(state)) {}

  std::size_t readSome(std::span<char> buffer) override {
    const std::lock_guard held(disk_->lock);
    // Nothing waits for more: once toRead is used up, reads give 0, the end of the stream.
    const std::size_t take = std::min(buffer.size(), state_->toRead.size() - state_->readTo);
    std::memcpy(buffer.data(), state_->toRead.data() + state_->readTo, take);
    state_->readTo += take;
    return take;
  }
  void writeAll(std::span<const char> bytes) override {
    const std::lock_guard held(disk_->lock);
    state_->written.append(bytes.data(), bytes.size());
    written_ += bytes.size();
  }
  std::uint64_t bytesWritten() const override { return written_; }

 private:
  std::shared_ptr<MemoryPaths::Disk> disk_;
  std::shared_ptr<StreamState> state_;
  std::uint64_t written_ = 0;
};

// A file written as a stream, each write at its end.
class MemoryAppend : public platform::HostStream {
 public:
  MemoryAppend(std::shared_ptr<MemoryPaths::Disk> disk, std::shared_ptr<std::string> bytes)
      : disk_(std::move(disk)), bytes_(std::move(bytes)) {}

  std::size_t readSome(std::span<char>) override { return 0; }
  void writeAll(std::span<const char> bytes) override {
    const std::lock_guard held(disk_->lock);
    // This is the node's own string, so the bytes show at once in MemoryPaths::read and through
    // open inputs.
    bytes_->append(bytes.data(), bytes.size());
    written_ += bytes.size();
  }
  std::uint64_t bytesWritten() const override { return written_; }

 private:
  std::shared_ptr<MemoryPaths::Disk> disk_;
  std::shared_ptr<std::string> bytes_;
  std::uint64_t written_ = 0;
};

// A file being made, from makeNewFile until it is named or dropped. It is its own HostFile, so the
// reference file() gives lasts no longer than this object.
class MemoryNewFile : public platform::NewFile, private platform::HostFile {
 public:
  MemoryNewFile(std::shared_ptr<MemoryPaths::Disk> disk, std::string folder, std::string hidden,
                std::shared_ptr<std::string> bytes, std::uint64_t number)
      : disk_(std::move(disk)),
        folder_(std::move(folder)),
        hidden_(std::move(hidden)),
        bytes_(std::move(bytes)),
        number_(number) {}
  ~MemoryNewFile() override {
    // discard needs the lock held; it does nothing when the file has been named or dropped before.
    const std::lock_guard held(disk_->lock);
    discard();
  }
  MemoryNewFile(const MemoryNewFile&) = delete;
  MemoryNewFile& operator=(const MemoryNewFile&) = delete;

  platform::HostFile& file() override { return *this; }
  // Known before the file has a name, and kept when it gets one.
  platform::FileIdentity identity() const override { return {1, number_}; }

  void commit(const std::string& path,
              const std::optional<platform::PathFacts>& replaced) override {
    // The result can be ignored: when not `free`, name returns true or raises.
    name(path, replaced, false);
  }

  bool linkIfFree(const std::string& path) override { return name(path, std::nullopt, true); }

 private:
  // Gives the file its name: only where no file has it when `free`.
  bool name(const std::string& path, const std::optional<platform::PathFacts>& replaced,
            bool free) {
    // Fetched under the lock but called after it is released: a hook that looks at the disk
    // through a public method would otherwise wait for ever on the lock held here.
    std::function<void(const std::string&)>* hook = nullptr;
    {
      const std::lock_guard held(disk_->lock);
      // The last link is not followed: the new file takes the place of the link itself, as rename
      // does.
      const MemoryPaths::Disk::Found found = disk_->locate(path, false);
      // For linkIfFree these cases are an answer, not an error. Nothing is discarded, so the
      // caller can try again under another name.
      if (free && (found.failure != 0 || disk_->find(found.where) != nullptr ||
                   folderOf(found.where) != folder_ ||
                   disk_->refusalOf(MemoryPaths::Step::Commit, found.where) != 0)) {
        return false;
      }
      // Drops the file before raising, so that the hidden name and the count are gone when the
      // caller sees the error. The code after each use relies on it not returning.
      const auto fail = [&](int error) {
        discard();
        raiseHostError(error);
      };
      if (found.failure != 0) fail(found.failure);
      // A new file can be named only in the folder it was made in, as if each folder were a file
      // system of its own.
      if (folderOf(found.where) != folder_) fail(EXDEV);
      if (const int refused = disk_->refusalOf(MemoryPaths::Step::Commit, found.where)) {
        fail(refused);
      }
      const Node* there = disk_->find(found.where);
      if (there != nullptr && there->kind == Node::Kind::Folder) fail(EISDIR);
      Node named;
      // The same string the handle writes to, so writes after the naming still reach the named
      // file.
      named.bytes = bytes_;
      named.number = number_;
      // Mode and owners come from the caller's facts if given, else from the node being replaced,
      // else from Node's defaults. Replacing a file of mode 0600 without facts keeps 0600.
      if (replaced) {
        named.mode = replaced->mode;
        named.owner = replaced->owner;
        named.group = replaced->group;
      } else if (there != nullptr) {
        named.mode = there->mode;
        named.owner = there->owner;
        named.group = there->group;
      }
      disk_->nodes[found.where] = std::move(named);
      if (!hidden_.empty()) disk_->nodes.erase(hidden_);
      hidden_.clear();
      // From here on discard has nothing to do, so the destructor neither removes the file nor
      // counts it down again.
      committed_ = true;
      --disk_->newFilesMade;
      hook = disk_->onCommit;
    }
    // The hook gets the path as the caller spelled it, not as resolved.
    if (hook != nullptr && *hook) (*hook)(path);
    return true;
  }

  std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override {
    return readBytes(*disk_, *bytes_, offset, buffer);
  }
  void writeAt(std::uint64_t offset, std::span<const char> bytes) override {
    const std::lock_guard held(disk_->lock);
    // Looked up by folder, since the file may have no name yet.
    if (const int refused = disk_->refusalOf(MemoryPaths::Step::Write, folder_)) {
      raiseHostError(refused);
    }
    // Writing past the end fills the gap with zeros: 2 bytes at offset 5 of a 3-byte file make it
    // 7 long, with bytes 3 and 4 zero.
    if (bytes_->size() < offset + bytes.size()) bytes_->resize(offset + bytes.size(), '\0');
    std::memcpy(bytes_->data() + offset, bytes.data(), bytes.size());
  }
  void cutTo(std::uint64_t length) noexcept override {
    const std::lock_guard held(disk_->lock);
    // Only shortens; a length past the end leaves the file as it is.
    if (length < bytes_->size()) bytes_->resize(length);
  }
  void close() override {}

  // Under the lock.
  void discard() {
    if (committed_) return;
    // Marks the file as done with, named or not, so that a later call cannot count it down twice.
    committed_ = true;
    --disk_->newFilesMade;
    // A hidden name is removed only while it is still this file.
    if (const Node* there = hidden_.empty() ? nullptr : disk_->find(hidden_);
        there != nullptr && there->number == number_) {
      disk_->nodes.erase(hidden_);
    }
  }

  std::shared_ptr<MemoryPaths::Disk> disk_;
  std::string folder_;
  std::string hidden_;
  std::shared_ptr<std::string> bytes_;
  std::uint64_t number_;
  bool committed_ = false;
};

}  // namespace

MemoryPaths::MemoryPaths() : disk_(std::make_shared<Disk>()) {
  // Made by hand, since makeFolders makes one folder for each name and "/" has none. The root gets
  // number 1 and the working folder 2.
  disk_->nodes["/"] = Node{.kind = Node::Kind::Folder, .mode = 0755, .number = ++disk_->lastNumber};
  disk_->makeFolders(kWorkingFolder);
  // The disk holds the address of this object's member, which the destructor has to clear.
  disk_->onCommit = &onCommit;
}

MemoryPaths::~MemoryPaths() {
  const std::lock_guard held(disk_->lock);
  // Open new files can keep the disk alive after this object; a commit then finds no hook instead
  // of a pointer to one that is gone.
  disk_->onCommit = nullptr;
}

void MemoryPaths::writeFile(const std::string& path, const std::string& bytes, std::uint32_t mode) {
  const std::lock_guard held(disk_->lock);
  const Disk::Found found = disk_->locate(path, true, true);
  // An existing file is changed in place: it keeps its identity and owners, and handles open on it
  // see the new bytes.
  if (Node* there = disk_->find(found.where); there != nullptr && there->kind == Node::Kind::File) {
    *there->bytes = bytes;
    there->mode = mode;
    return;
  }
  // Reached for a free name, but also for a folder, a stream or a link that leads nowhere, whose
  // node is then replaced by the file.
  Node& node = disk_->made(found.where);
  node.bytes = std::make_shared<std::string>(bytes);
  node.mode = mode;
}

void MemoryPaths::remove(const std::string& path) {
  const std::lock_guard held(disk_->lock);
  // The last link is not followed, so removing a link leaves what it leads to.
  disk_->nodes.erase(disk_->locate(path, false, true).where);
}

void MemoryPaths::makeFolder(const std::string& path) {
  const std::lock_guard held(disk_->lock);
  disk_->makeFolders(disk_->locate(path, true, true).where);
}

void MemoryPaths::makeLink(const std::string& path, const std::string& holds) {
  const std::lock_guard held(disk_->lock);
  Node& node = disk_->made(path);
  node.kind = Node::Kind::Link;
  // Kept as spelled and read anew at each lookup, so the target may be missing now and be made
  // later.
  node.holds = holds;
  node.mode = 0777;
}

void MemoryPaths::makeStream(const std::string& path, const std::string& bytes) {
  const std::lock_guard held(disk_->lock);
  Node& node = disk_->made(path);
  node.kind = Node::Kind::Other;
  node.stream = std::make_shared<StreamState>(StreamState{.toRead = bytes});
}

void MemoryPaths::setMode(const std::string& path, std::uint32_t mode) {
  const std::lock_guard held(disk_->lock);
  if (Node* node = disk_->find(disk_->locate(path, true).where)) node->mode = mode;
}

// For Make, Write and List the path is the folder concerned; for Open it is the file, for Commit
// the name to be given, for MakeFolder the folder to be made. It need not be there yet.
void MemoryPaths::refuse(Step step, const std::string& path, int error) {
  const std::lock_guard held(disk_->lock);
  // A commit names its path's own last name; the others go through links.
  disk_->refusals.push_back({step, disk_->locate(path, step != Step::Commit, true).where, error});
}

// Stands for a file system that cannot hold a file without a name: new files in this folder show
// up in it under a hidden name until they are named or dropped.
void MemoryPaths::noUnnamedFiles(const std::string& folder) {
  const std::lock_guard held(disk_->lock);
  disk_->noUnnamed.insert(disk_->locate(folder, true, true).where);
}

std::optional<std::string> MemoryPaths::read(const std::string& path) const {
  const std::lock_guard held(disk_->lock);
  const Node* node = disk_->find(disk_->locate(path, true).where);
  // Folders and streams give nullopt just as a missing file does; an empty file gives an empty
  // string.
  if (node == nullptr || node->kind != Node::Kind::File) return std::nullopt;
  return *node->bytes;
}

std::string MemoryPaths::written(const std::string& path) const {
  const std::lock_guard held(disk_->lock);
  // Holds what went to the standard output stream itself; with standardOutputFile set, the output
  // goes to that file instead.
  if (path == "-") return disk_->standardOutput->written;
  const Node* node = disk_->find(disk_->locate(path, true).where);
  return node != nullptr && node->stream ? node->stream->written : std::string();
}

std::vector<std::string> MemoryPaths::namesIn(const std::string& folder) const {
  const std::lock_guard held(disk_->lock);
  const Disk::Found found = disk_->locate(folder, true);
  // The closing slash keeps siblings out: "/work/" is no prefix of "/work2/a". The map is sorted,
  // so everything below the folder stands in one run from lower_bound on.
  const std::string where = found.where.ends_with('/') ? found.where : found.where + '/';
  std::vector<std::string> names;
  for (auto node = disk_->nodes.lower_bound(where);
       node != disk_->nodes.end() && node->first.starts_with(where); ++node) {
    const std::string name = node->first.substr(where.size());
    // The empty name is the root's own entry when the root is listed; a name with a slash lies
    // deeper than this folder.
    if (!name.empty() && name.find('/') == std::string::npos) names.push_back(name);
  }
  return names;
}

std::map<std::string, std::string> MemoryPaths::contents() const {
  const std::lock_guard held(disk_->lock);
  const std::string under = std::string(kWorkingFolder) + "/";
  std::map<std::string, std::string> contents;
  for (const auto& [where, node] : disk_->nodes) {
    if (!where.starts_with(under)) continue;
    // Entries at all depths are shown, keyed from the working folder: "/work/d/a" appears as
    // "d/a".
    std::string& shown = contents[where.substr(under.size())];
    switch (node.kind) {
      case Node::Kind::File:
        shown = *node.bytes;
        break;
      case Node::Kind::Folder:
        shown = "folder";
        break;
      case Node::Kind::Link:
        shown = "link to " + node.holds;
        break;
      case Node::Kind::Other:
        shown = "stream";
        break;
    }
  }
  return contents;
}

int MemoryPaths::newFilesMade() const {
  const std::lock_guard held(disk_->lock);
  return disk_->newFilesMade;
}

platform::PathFacts MemoryPaths::factsOf(const std::string& path) {
  const std::lock_guard held(disk_->lock);
  return disk_->factsOf(path, true);
}

// Describes a link itself where factsOf describes what it leads to, like lstat beside stat.
platform::PathFacts MemoryPaths::ownFactsOf(const std::string& path) {
  const std::lock_guard held(disk_->lock);
  return disk_->factsOf(path, false);
}

std::optional<std::string> MemoryPaths::linkText(const std::string& path) {
  const std::lock_guard held(disk_->lock);
  const Disk::Found found = disk_->locate(path, false);
  const Node* node = found.failure == 0 ? disk_->find(found.where) : nullptr;
  if (node == nullptr || node->kind != Node::Kind::Link) return std::nullopt;
  return node->holds;
}

platform::OpenedInput MemoryPaths::openToRead(const std::string& path) {
  const std::lock_guard held(disk_->lock);
  const Disk::Found found = disk_->locate(path, true);
  if (found.failure != 0) raiseHostError(found.failure);
  // Asked before the file is looked for, so a test can refuse a path that is not there and get its
  // own error instead of ENOENT.
  if (const int refused = disk_->refusalOf(Step::Open, found.where)) raiseHostError(refused);
  const Node* node = disk_->find(found.where);
  if (node == nullptr) raiseHostError(ENOENT);
  if (node->kind == Node::Kind::Folder) raiseHostError(EISDIR);
  // One read bit for owner, group or others is enough; who owns the file does not count. Mode 0040
  // opens, 0222 is EACCES.
  if ((node->mode & 0444) == 0) raiseHostError(EACCES);
  platform::OpenedInput opened;
  opened.identity = {1, node->number};
  // The last link was followed and folders are ruled out, so what is left is a stream or a file.
  if (node->kind == Node::Kind::Other) {
    opened.stream = std::make_unique<MemoryStream>(disk_, node->stream);
  } else {
    opened.file = std::make_unique<MemoryInput>(disk_, node->bytes);
  }
  return opened;
}

std::unique_ptr<platform::HostStream> MemoryPaths::openToWrite(const std::string& path) {
  const std::lock_guard held(disk_->lock);
  const Disk::Found found = disk_->locate(path, true);
  if (found.failure != 0) raiseHostError(found.failure);
  const Node* node = disk_->find(found.where);
  // Opens streams only; a regular file or a missing name is EINVAL. Regular files get their
  // contents through makeNewFile.
  if (node == nullptr || node->kind != Node::Kind::Other) raiseHostError(EINVAL);
  return std::make_unique<MemoryStream>(disk_, node->stream);
}

std::unique_ptr<platform::HostStream> MemoryPaths::standardInput() {
  if (standardInputClosed) raiseHostError(EBADF);
  const std::lock_guard held(disk_->lock);
  // The bytes are copied at the first open, so set standardInputBytes before it. Later opens share
  // the state and go on from the same position.
  if (!disk_->standardInput) {
    disk_->standardInput = std::make_shared<StreamState>(StreamState{.toRead = standardInputBytes});
  }
  return std::make_unique<MemoryStream>(disk_, disk_->standardInput);
}

std::unique_ptr<platform::HostStream> MemoryPaths::standardOutput() {
  return writeToDescriptor(1);
}

std::optional<int> MemoryPaths::descriptorNamed(const std::string& path) {
  for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(folder)) continue;
    const std::string number = path.substr(folder.size());
    // At most nine digits, so the value fits an int and stoi cannot throw. "/dev/fd/1" gives 1;
    // "/dev/fd/", "/dev/fd/1x" and "/dev/fd/-1" give nullopt.
    if (number.empty() || number.size() > 9 ||
        number.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    return std::stoi(number);
  }
  return std::nullopt;
}

platform::PathFacts MemoryPaths::factsOfDescriptor(int descriptor) {
  // Gives the file's own facts, so its identity equals the one found through its path. factsOf
  // takes the lock itself, so it must not be held here.
  if (descriptor == 1 && standardOutputFile) return factsOf(*standardOutputFile);
  if ((descriptor == 0 && !standardInputClosed) || (descriptor == 1 && !standardOutputClosed)) {
    return {.kind = platform::PathFacts::Kind::Other,
            .identity = {2, static_cast<std::uint64_t>(descriptor)}};
  }
  return {.failure = EBADF};
}

std::unique_ptr<platform::HostStream> MemoryPaths::writeToDescriptor(int descriptor) {
  if (descriptor != 1 || standardOutputClosed) raiseHostError(EBADF);
  if (standardOutputFile) {
    const std::lock_guard held(disk_->lock);
    Node* node = disk_->find(disk_->locate(*standardOutputFile, true).where);
    // The file has to be there already; it is not created here. Output is added after the bytes it
    // has.
    if (node == nullptr || node->kind != Node::Kind::File) raiseHostError(EBADF);
    return std::make_unique<MemoryAppend>(disk_, node->bytes);
  }
  return std::make_unique<MemoryStream>(disk_, disk_->standardOutput);
}

bool MemoryPaths::namesTerminal(const std::string& path) {
  return path == "-" && standardOutputIsTerminal && !standardOutputClosed;
}

std::unique_ptr<platform::NewFile> MemoryPaths::makeNewFile(const std::string& folder) {
  const std::lock_guard held(disk_->lock);
  const Disk::Found found = disk_->locate(folder, true);
  if (found.failure != 0) raiseHostError(found.failure);
  const Node* node = disk_->find(found.where);
  if (node == nullptr) raiseHostError(ENOENT);
  if (node->kind != Node::Kind::Folder) raiseHostError(ENOTDIR);
  // Comes after the checks of the folder itself, so a missing folder still gives ENOENT, but
  // before the mode is looked at.
  if (const int refused = disk_->refusalOf(Step::Make, found.where)) raiseHostError(refused);
  if ((node->mode & 0222) == 0) raiseHostError(EACCES);
  auto bytes = std::make_shared<std::string>();
  // Drawn before there is a name: listFolder later places the file by when it was made, not by
  // when it was named.
  const std::uint64_t number = ++disk_->lastNumber;
  std::string hidden;
  // Otherwise no node is added, and the file stays out of listings and lookups until it is named.
  if (disk_->noUnnamed.contains(found.where)) {
    // The count runs over the whole disk, giving "/work/.tv1", then "/work/.tv2"; in the root the
    // folder part is left out to avoid "//".
    hidden = (found.where == "/" ? "" : found.where) + "/.tv" + std::to_string(++disk_->hiddenMade);
    disk_->nodes[hidden] = Node{.bytes = bytes, .number = number};
  }
  ++disk_->newFilesMade;
  return std::make_unique<MemoryNewFile>(disk_, found.where, std::move(hidden), std::move(bytes),
                                         number);
}

platform::FolderListing MemoryPaths::listFolder(const std::string& path) {
  const std::lock_guard held(disk_->lock);
  const Disk::Found found = disk_->locate(path, true);
  if (found.failure != 0) return {.failure = found.failure};
  const Node* node = disk_->find(found.where);
  if (node == nullptr) return {.failure = ENOENT};
  if (node->kind != Node::Kind::Folder) return {.failure = ENOTDIR};
  if (const int refused = disk_->refusalOf(Step::List, found.where)) return {.failure = refused};
  if ((node->mode & 0444) == 0) return {.failure = EACCES};
  const std::string where = found.where == "/" ? found.where : found.where + '/';
  // In the order they were made: each entry's number.
  std::map<std::uint64_t, platform::FolderEntry> made;
  for (auto entry = disk_->nodes.lower_bound(where);
       entry != disk_->nodes.end() && entry->first.starts_with(where); ++entry) {
    const std::string name = entry->first.substr(where.size());
    if (name.empty() || name.find('/') != std::string::npos) continue;
    // Keyed by number, so the map does the sorting; numbers are not shared between entries, so
    // none displaces another.
    made[entry->second.number] = {name, entry->second.kind};
  }
  platform::FolderListing listing;
  for (auto& [number, entry] : made) listing.entries.push_back(std::move(entry));
  return listing;
}

// Makes the missing folders of a path. On a failure the folders made so far stay and are returned
// with the error, so the caller can take them back.
platform::FoldersMade MemoryPaths::makeFolders(const std::string& path) {
  const std::lock_guard held(disk_->lock);
  platform::FoldersMade made;
  // Each name in turn from the first, as far as the path goes.
  std::string upTo = path.starts_with('/') ? "/" : "";
  for (const std::string& name : namesOf(path)) {
    if (!upTo.empty() && upTo.back() != '/') upTo += '/';
    upTo += name;
    // Each longer prefix is looked up afresh, so links, "." and ".." act as in a normal lookup,
    // and a folder made in the round before is found.
    const Disk::Found found = disk_->locate(upTo, true);
    if (found.failure != 0) return {found.failure, std::move(made.made)};
    if (const Node* there = disk_->find(found.where)) {
      if (there->kind != Node::Kind::Folder) return {ENOTDIR, std::move(made.made)};
      continue;
    }
    if (const int refused = disk_->refusalOf(Step::MakeFolder, found.where)) {
      return {refused, std::move(made.made)};
    }
    const Node* parent = disk_->find(folderOf(found.where));
    if (parent == nullptr || (parent->mode & 0222) == 0) return {EACCES, std::move(made.made)};
    const std::uint64_t number = ++disk_->lastNumber;
    disk_->nodes[found.where] = Node{.kind = Node::Kind::Folder, .mode = 0755, .number = number};
    // Only folders made here are listed, by the path as spelled and their identity, which is what
    // removeEmptyFolder asks for. For "a/b" with "a" there already, the list holds just "a/b".
    made.made.push_back({upTo, {1, number}});
  }
  return made;
}

bool MemoryPaths::removeEmptyFolder(const std::string& path, const platform::FileIdentity& made) {
  const std::lock_guard held(disk_->lock);
  const Disk::Found found = disk_->locate(path, false);
  const Node* node = found.failure == 0 ? disk_->find(found.where) : nullptr;
  if (node == nullptr || node->kind != Node::Kind::Folder ||
      !(platform::FileIdentity{1, node->number} == made)) {
    return false;
  }
  // With the slash, "/work/ab" does not count as inside "/work/a". The first key from there on is
  // enough to tell whether the folder is empty.
  const std::string inside = found.where + '/';
  const auto first = disk_->nodes.lower_bound(inside);
  if (first != disk_->nodes.end() && first->first.starts_with(inside)) return false;
  disk_->nodes.erase(found.where);
  return true;
}

bool MemoryPaths::removeEmptyFile(const std::string& path, const platform::FileIdentity& made) {
  const std::lock_guard held(disk_->lock);
  const Disk::Found found = disk_->locate(path, false);
  const Node* node = found.failure == 0 ? disk_->find(found.where) : nullptr;
  // A file that has got bytes since it was made is kept, as is another file that took over the
  // name.
  if (node == nullptr || node->kind != Node::Kind::File || (node->bytes && !node->bytes->empty()) ||
      !(platform::FileIdentity{1, node->number} == made)) {
    return false;
  }
  disk_->nodes.erase(found.where);
  return true;
}

std::string MemoryPaths::resolved(const std::string& path) {
  const std::lock_guard held(disk_->lock);
  // Works by names, so missing parts are no obstacle: "x/../y" gives "/work/y" even without "x",
  // where a strict lookup ends in ENOENT.
  return disk_->locate(path, true, true).where;
}

}  // namespace runtime::testing
