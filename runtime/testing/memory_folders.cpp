/*
 * Keeps each drive as a map from names to shared byte strings and hands out open files that read
 * and change those strings directly. One Disk holds the drives, the settings and the count of open
 * files; the MemoryFolders object and the files opened through it own it together. An open looks
 * up the drive, then the read-only setting, then the open-file limit, and touches the map only
 * after all three have passed. The quota is looked up at each write instead, so changing it
 * affects files already open. The setup calls go straight to the map and meet none of these
 * conditions.
 */
#include "runtime/testing/memory_folders.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include "runtime/errors/errors.h"

namespace runtime::testing {

struct MemoryFolders::Disk {
  // The bytes of one file. Shared between the drive's map and the files open
  // on it, so that replacing the name leaves an open file its own bytes.
  using Bytes = std::shared_ptr<std::string>;

  // A drive folder: its files by host name.
  using Drive = std::map<std::string, Bytes, std::less<>>;

  // The drives that exist now. The settings are kept by letter apart from
  // them, so that they hold whether the drive is there yet or again.
  std::map<char, Drive> drives;
  // A drive without an entry is unbounded, while an entry of 0 lets no file on it grow.
  std::map<char, std::size_t> quotas;
  std::set<char> readOnly;
  std::optional<std::size_t> openFileLimit;
  // Raised by the File constructor and lowered by File::release, so it must change nowhere else.
  std::size_t openFiles = 0;

  Drive& drive(char letter) {
    auto found = drives.find(letter);
    if (found == drives.end()) raise(ErrorCode::DiskNotReady);
    return found->second;
  }

  // Bytes the drive's files hold now.
  static std::size_t used(const Drive& drive) {
    // Summed afresh at each call, so writes, cuts and replaced names have no running total to keep
    // in step.
    std::size_t total = 0;
    for (const auto& [name, bytes] : drive) total += bytes->size();
    return total;
  }
};

class MemoryFolders::File : public platform::HostFile {
 public:
  File(std::shared_ptr<Disk> disk, char drive, Disk::Bytes bytes, platform::OpenMode mode)
      : disk_(std::move(disk)), drive_(drive), bytes_(std::move(bytes)), mode_(mode) {
    ++disk_->openFiles;
  }
  ~File() override { release(); }
  // A copy would lower the open-file count a second time for a single open.
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override {
    if (!open_ || mode_ == platform::OpenMode::Replace) raise(ErrorCode::DiskMediaError);
    // Has to come before the subtraction below, which is unsigned and would wrap round for an
    // offset past the end.
    if (offset >= bytes_->size()) return 0;
    const std::size_t got = std::min(buffer.size(), bytes_->size() - offset);
    std::copy_n(bytes_->data() + offset, got, buffer.data());
    return got;
  }

  void writeAt(std::uint64_t offset, std::span<const char> bytes) override {
    if (!open_ || mode_ == platform::OpenMode::Read) raise(ErrorCode::DiskMediaError);
    std::string& content = *bytes_;
    std::uint64_t end = offset + bytes.size();
    bool full = false;
    if (std::optional<std::size_t> room = roomToGrow()) {
      // Only growth counts: with a quota of 300, 100 bytes in another file and this one empty, the
      // room is 200, so 201 bytes at offset 0 stop at 200. Overwriting existing bytes passes even
      // when the room is 0.
      if (end > content.size() + *room) {
        end = content.size() + *room;
        full = true;
      }
    }
    // False when the room ends at or before the offset, so a write at 500 with an end cut to 200
    // adds neither bytes nor the zeros of the gap. An empty write past the end does not lengthen
    // the file either.
    if (end > offset) {
      if (end > content.size()) content.resize(end, '\0');
      std::copy_n(bytes.data(), end - offset, content.data() + offset);
    }
    // Raised last, so that the bytes that fit are already in the file.
    if (full) raise(ErrorCode::DiskFull);
  }

  void cutTo(std::uint64_t length) noexcept override {
    // Being noexcept, a cut that is not allowed or would lengthen the file is passed over
    // silently.
    if (open_ && mode_ != platform::OpenMode::Read && length < bytes_->size()) {
      bytes_->resize(length);
    }
  }

  void close() override { release(); }

 private:
  // How many bytes the file may still grow by under its drive's quota;
  // nullopt when nothing bounds it. A file whose drive vanished, or whose
  // name was replaced, is no longer counted on any drive.
  std::optional<std::size_t> roomToGrow() const {
    auto folder = disk_->drives.find(drive_);
    auto quota = disk_->quotas.find(drive_);
    if (folder == disk_->drives.end() || quota == disk_->quotas.end()) return std::nullopt;
    const Disk::Drive& files = folder->second;
    // Compares the pointers, not the contents: a file whose name was replaced holds a string the
    // map no longer has, even if the new one has equal bytes.
    const bool listed = std::any_of(files.begin(), files.end(),
                                    [&](const auto& entry) { return entry.second == bytes_; });
    if (!listed) return std::nullopt;
    const std::size_t used = Disk::used(files);
    // The files may hold more than the quota, as when it is set below what is there, and the
    // unsigned difference would then wrap to a huge room.
    return quota->second > used ? quota->second - used : 0;
  }

  void release() {
    // The flag makes a close followed by the destructor lower the count once.
    if (open_) --disk_->openFiles;
    open_ = false;
  }

  std::shared_ptr<Disk> disk_;
  char drive_;
  Disk::Bytes bytes_;
  platform::OpenMode mode_;
  bool open_ = true;
};

MemoryFolders::MemoryFolders() : disk_(std::make_shared<Disk>()) {
  makeDrive(platform::kNoDrive);
}

void MemoryFolders::makeDrive(char drive) {
  disk_->drives.try_emplace(drive);
}

void MemoryFolders::removeDrive(char drive) {
  disk_->drives.erase(drive);
}

bool MemoryFolders::hasDrive(char drive) const {
  return disk_->drives.count(drive) != 0;
}

void MemoryFolders::writeFile(char drive, std::string_view name, std::string_view bytes) {
  makeDrive(drive);
  // A new string takes the name instead of the old one being overwritten, so files open on the old
  // one keep their bytes.
  disk_->drives.at(drive).insert_or_assign(std::string(name), std::make_shared<std::string>(bytes));
}

bool MemoryFolders::hasFile(char drive, std::string_view name) const {
  auto found = disk_->drives.find(drive);
  return found != disk_->drives.end() && found->second.count(name) != 0;
}

std::string MemoryFolders::readFile(char drive, std::string_view name) const {
  auto found = disk_->drives.find(drive);
  if (found != disk_->drives.end()) {
    auto file = found->second.find(name);
    if (file != found->second.end()) return *file->second;
  }
  throw std::out_of_range(
      "no file " + std::string(name) + " on drive " +
      (drive == platform::kNoDrive ? std::string("(none)") : std::string(1, drive)));
}

namespace {

// "A/NAME" names NAME on drive A; a name without a "/" is in the working
// folder.
std::pair<char, std::string_view> driveAndName(std::string_view file) {
  // The prefix is exactly one character: "A/X" gives drive A and X, while "AB/X" and "A/" are
  // whole names in the working folder.
  if (file.size() > 2 && file[1] == '/') return {file[0], file.substr(2)};
  return {platform::kNoDrive, file};
}

}  // namespace

void MemoryFolders::writeFile(std::string_view file, std::string_view bytes) {
  const auto [drive, name] = driveAndName(file);
  writeFile(drive, name, bytes);
}

bool MemoryFolders::hasFile(std::string_view file) const {
  const auto [drive, name] = driveAndName(file);
  return hasFile(drive, name);
}

std::string MemoryFolders::readFile(std::string_view file) const {
  const auto [drive, name] = driveAndName(file);
  return readFile(drive, name);
}

void MemoryFolders::setQuota(char drive, std::optional<std::size_t> bytes) {
  if (bytes) {
    disk_->quotas[drive] = *bytes;
  } else {
    disk_->quotas.erase(drive);
  }
}

void MemoryFolders::setReadOnly(char drive, bool readOnly) {
  if (readOnly) {
    disk_->readOnly.insert(drive);
  } else {
    disk_->readOnly.erase(drive);
  }
}

void MemoryFolders::setOpenFileLimit(std::optional<std::size_t> files) {
  disk_->openFileLimit = files;
}

std::size_t MemoryFolders::openFileCount() const {
  return disk_->openFiles;
}

std::vector<std::string> MemoryFolders::fileNames(char drive) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : disk_->drive(drive)) names.push_back(name);
  return names;
}

std::unique_ptr<platform::HostFile> MemoryFolders::openFile(char drive, std::string_view hostName,
                                                            platform::OpenMode mode) {
  // Looked up first, so a drive that is not there is DiskNotReady even when it is set read-only or
  // the limit is reached.
  Disk::Drive& folder = disk_->drive(drive);
  if (mode != platform::OpenMode::Read && disk_->readOnly.count(drive) != 0) {
    raise(ErrorCode::DiskWriteProtect);
  }
  // Stands before the switch so that a refused open neither creates a file nor empties one.
  if (disk_->openFileLimit && disk_->openFiles >= *disk_->openFileLimit) {
    raise(ErrorCode::TooManyFiles);
  }
  auto found = folder.find(hostName);
  Disk::Bytes bytes;
  switch (mode) {
    case platform::OpenMode::Read:
      if (found == folder.end()) raise(ErrorCode::DiskNotReady);
      bytes = found->second;
      break;
    case platform::OpenMode::Replace:
      bytes = std::make_shared<std::string>();
      folder.insert_or_assign(std::string(hostName), bytes);
      break;
    case platform::OpenMode::Update:
      if (found == folder.end()) {
        // The iterator was the map's end, so it must be set to the new entry before it is read
        // below.
        found = folder.emplace(std::string(hostName), std::make_shared<std::string>()).first;
      }
      bytes = found->second;
      break;
  }
  // The file shares its string with the map, so what it writes shows in readFile at once, before
  // any close.
  return std::make_unique<File>(disk_, drive, std::move(bytes), mode);
}

}  // namespace runtime::testing
