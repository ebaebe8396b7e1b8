#include "converter/writers/xlsx_library.h"

#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "runtime/errors/errors.h"
#include "runtime/platform/shared_library.h"
#include "runtime/platform/standard_error_held.h"
#include "runtime/platform/temporary_file.h"

namespace converter {
namespace {

using Loaded = runtime::platform::LoadedFunctions<XlsxLibrary>;

Loaded load() {
  Loaded loaded;
  const std::string name = std::string("libxlsxwriter.so.") + LXW_SOVERSION;
  const std::optional<runtime::platform::SharedLibrary> library =
      runtime::platform::SharedLibrary::open(name, loaded.why);
  if (!library) return loaded;
  XlsxLibrary lxw{};
  bool all = true;
#define TALLYVERSE_TAKE(function) all = library->take(#function, lxw.function, loaded.why) && all
  TALLYVERSE_TAKE(workbook_new_opt);
  TALLYVERSE_TAKE(workbook_add_worksheet);
  TALLYVERSE_TAKE(workbook_add_chartsheet);
  TALLYVERSE_TAKE(workbook_add_chart);
  TALLYVERSE_TAKE(workbook_add_format);
  TALLYVERSE_TAKE(workbook_set_properties);
  TALLYVERSE_TAKE(workbook_validate_sheet_name);
  TALLYVERSE_TAKE(workbook_close);
  TALLYVERSE_TAKE(lxw_workbook_free);
  TALLYVERSE_TAKE(worksheet_write_string);
  TALLYVERSE_TAKE(worksheet_write_number);
  TALLYVERSE_TAKE(worksheet_set_column);
  TALLYVERSE_TAKE(worksheet_freeze_panes);
  TALLYVERSE_TAKE(worksheet_autofilter);
  TALLYVERSE_TAKE(format_set_num_format);
  TALLYVERSE_TAKE(format_set_bold);
  TALLYVERSE_TAKE(chartsheet_set_chart);
  TALLYVERSE_TAKE(chart_title_set_name);
  TALLYVERSE_TAKE(chart_set_high_low_lines);
  TALLYVERSE_TAKE(chart_series_set_name);
  TALLYVERSE_TAKE(chart_series_set_marker_type);
  TALLYVERSE_TAKE(chart_series_set_marker_size);
  TALLYVERSE_TAKE(chart_series_set_line);
  TALLYVERSE_TAKE(chart_legend_set_position);
  TALLYVERSE_TAKE(chart_axis_set_num_format);
  TALLYVERSE_TAKE(chart_add_series);
#undef TALLYVERSE_TAKE
  // Its messages on stderr are the workbook's to say, in the program's
  // words (runtime/platform/standard_error_held.h).
  runtime::platform::routeStandardError();
  if (all) loaded.functions = lxw;
  return loaded;
}

}  // namespace

const XlsxLibrary* xlsxLibrary(std::string* why) {
  static const Loaded loaded = load();
  return loaded.functionsOr(why);
}

namespace {

// The workbook whose temporary files the library makes on this thread now.
thread_local LibraryFiles* filesMadeFor = nullptr;

// The bytes the library's temporary files of every thread hold in memory.
std::atomic<std::size_t> bytesInMemory{0};

}  // namespace

// Where the files of a workbook go past memory: chunks of one unnamed
// temporary file, made when the first is needed, so that a workbook holds
// one descriptor for them whatever the number of its sheets (a table of
// many captures in constant memory keeps a file for each sheet until its
// close). A chunk a closed file gave back is taken again.
class LibraryFiles::Spill {
 public:
  static constexpr std::uint64_t kChunk = 256 * 1024;

  // The place of a chunk for a file's bytes; raises the temporary
  // folder's refusal.
  std::uint64_t take() {
    if (!free_.empty()) {
      const std::uint64_t chunk = free_.back();
      free_.pop_back();
      return chunk;
    }
    if (!file_) file_ = runtime::platform::makeTemporaryFile();
    return std::exchange(end_, end_ + kChunk);
  }
  void giveBack(const std::vector<std::uint64_t>& chunks) {
    free_.insert(free_.end(), chunks.begin(), chunks.end());
  }
  runtime::platform::TemporaryFile& file() { return *file_; }

 private:
  std::unique_ptr<runtime::platform::TemporaryFile> file_;
  std::uint64_t end_ = 0;
  std::vector<std::uint64_t> free_;
};

LibraryFiles::LibraryFiles() : spill_(std::make_unique<Spill>()) {}

// A temporary file of the library's, behind a C library stream of its own
// (fopencookie): its bytes in memory while they are at most
// kLibraryFileInMemory and fit in what kLibraryFilesInMemory leaves, then
// all of them in chunks of its workbook's spill (or a spill of its own, for
// a file of no workbook). The library writes it, reads it back from the
// start, and closes it.
class LibraryFiles::File {
 public:
  // A new file of `files` (none: of no workbook) as a stream, open for
  // reading and writing and gone when closed; nullptr with errno ENOMEM
  // when there is no memory for it.
  static FILE* open(LibraryFiles* files) {
    auto* file = new (std::nothrow) File(files);
    if (file == nullptr || (files != nullptr && !reserved(files->open_))) {
      delete file;
      errno = ENOMEM;
      return nullptr;
    }
    static constexpr cookie_io_functions_t kCalls = {
        .read = onRead, .write = onWrite, .seek = onSeek, .close = onClose};
    file->stream_ = fopencookie(file, "w+", kCalls);
    if (file->stream_ == nullptr) {
      delete file;
      return nullptr;
    }
    if (files != nullptr) files->open_.push_back(file->stream_);
    return file->stream_;
  }

 private:
  explicit File(LibraryFiles* files) : files_(files) {}
  ~File() {
    bytesInMemory -= counted_;
    spill().giveBack(chunks_);
    if (files_ != nullptr && stream_ != nullptr) std::erase(files_->open_, stream_);
  }

  Spill& spill() {
    if (files_ != nullptr) return *files_->spill_;
    if (!ownSpill_) ownSpill_ = std::make_unique<Spill>();
    return *ownSpill_;
  }

  // Copies between the file's bytes from `at` on, past memory, and its
  // chunks, taking chunks for bytes past those it has (a write).
  template <typename Bytes>
  void copyChunks(std::uint64_t at, Bytes bytes, bool writing) {
    runtime::platform::TemporaryFile* file = nullptr;
    for (std::size_t done = 0; done < bytes.size();) {
      const auto index = static_cast<std::size_t>(at / Spill::kChunk);
      while (writing && chunks_.size() <= index) chunks_.push_back(spill().take());
      if (file == nullptr) file = &spill().file();
      const std::uint64_t inChunk = at % Spill::kChunk;
      const auto take = static_cast<std::size_t>(
          std::min<std::uint64_t>(bytes.size() - done, Spill::kChunk - inChunk));
      const std::uint64_t place = chunks_[index] + inChunk;
      if constexpr (std::is_const_v<typename Bytes::element_type>) {
        file->writeAt(place, bytes.subspan(done, take));
      } else {
        // A short read of the spill is a file that is no longer what was
        // written: the stream fails.
        if (file->readAt(place, bytes.subspan(done, take)) != take) {
          runtime::raiseHostError(EIO);
        }
      }
      done += take;
      at += take;
    }
  }

  // Room for one more in the list of open files, so that adding it cannot
  // fail once the stream is made.
  static bool reserved(std::vector<FILE*>& open) {
    try {
      open.reserve(open.size() + 1);
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }

  static ssize_t onRead(void* file, char* buffer, std::size_t size) {
    return static_cast<File*>(file)->read(buffer, size);
  }
  static ssize_t onWrite(void* file, const char* bytes, std::size_t size) {
    return static_cast<File*>(file)->write(bytes, size);
  }
  static int onSeek(void* file, off64_t* offset, int whence) {
    return static_cast<File*>(file)->seek(*offset, whence);
  }
  static int onClose(void* file) {
    delete static_cast<File*>(file);
    return 0;
  }

  // A stream's read answers the bytes read, 0 at the end, -1 for a failure.
  ssize_t read(char* buffer, std::size_t size) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - std::min(at_, size_)));
    std::size_t got = wanted;
    if (spilled_) {
      try {
        copyChunks(at_, std::span<char>(buffer, wanted), false);
      } catch (const runtime::Error& error) {
        return failed(error.hostError());
      }
    } else if (wanted != 0) {
      std::memcpy(buffer, memory_.data() + at_, wanted);
    }
    at_ += got;
    return static_cast<ssize_t>(got);
  }

  // A stream's write answers the bytes written, and 0 for a failure (never
  // less: fopencookie(3)).
  ssize_t write(const char* bytes, std::size_t size) {
    const std::uint64_t end = at_ + size;
    try {
      if (!spilled_ && !roomInMemory(end)) {
        copyChunks(0, std::span<const char>(memory_), true);
        spilled_ = true;
        bytesInMemory -= std::exchange(counted_, 0);
        std::string().swap(memory_);
      }
      if (spilled_) {
        copyChunks(at_, std::span<const char>(bytes, size), true);
      } else if (at_ == memory_.size()) {
        memory_.append(bytes, size);
      } else {
        // After a seek: within the bytes or past them (the gap reads as
        // zeros, as in a file).
        if (memory_.size() < end) memory_.resize(end);
        std::memcpy(memory_.data() + at_, bytes, size);
      }
    } catch (const runtime::Error& error) {
      failed(error.hostError());
      return 0;
    } catch (const std::bad_alloc&) {
      failed(ENOMEM);
      return 0;
    }
    at_ = end;
    size_ = std::max(size_, end);
    return static_cast<ssize_t>(size);
  }

  // Whether the file's bytes may grow to `end` in memory, taking the room
  // from what the files of every thread have left when it may.
  bool roomInMemory(std::uint64_t end) {
    if (end <= counted_) return true;
    if (end > kLibraryFileInMemory) return false;
    const auto more = static_cast<std::size_t>(end - counted_);
    if (bytesInMemory.fetch_add(more) + more > kLibraryFilesInMemory) {
      bytesInMemory -= more;
      return false;
    }
    counted_ = static_cast<std::size_t>(end);
    return true;
  }

  int seek(off64_t& offset, int whence) {
    const auto base = static_cast<off64_t>(whence == SEEK_CUR   ? at_
                                           : whence == SEEK_END ? size_
                                                                : 0);
    if (offset < -base) {
      errno = EINVAL;
      return -1;
    }
    offset += base;
    at_ = static_cast<std::uint64_t>(offset);
    return 0;
  }

  // Notes the workbook's first failure (a failure of the program's own
  // with no errno, such as a device that wrote nothing, is EIO) and sets
  // errno for the stream.
  int failed(int error) {
    if (error == 0) error = EIO;
    if (files_ != nullptr && files_->failure_ == 0) files_->failure_ = error;
    errno = error;
    return -1;
  }

  std::string memory_;
  std::size_t counted_ = 0;  // in bytesInMemory: memory_'s size, or more
  // Past memory: the places of its chunks in the spill, in order.
  bool spilled_ = false;
  std::vector<std::uint64_t> chunks_;
  std::unique_ptr<Spill> ownSpill_;
  std::uint64_t size_ = 0;
  std::uint64_t at_ = 0;
  LibraryFiles* files_;
  FILE* stream_ = nullptr;
};

LibraryFiles::~LibraryFiles() {
  closeLeftOpen();
}

void LibraryFiles::raiseFailure() const {
  if (failure_ == 0) return;
  try {
    runtime::raiseHostError(failure_);
  } catch (const runtime::Error& error) {
    // ENOMEM is the memory's; any other failure the temporary folder's.
    if (failure_ == ENOMEM) throw;
    throw error.ofTemporaryFile();
  }
}

void LibraryFiles::closeLeftOpen() {
  // Each close takes its file out of the list.
  while (!open_.empty()) std::fclose(open_.back());
}

LibraryFiles::MadeFor::MadeFor(LibraryFiles& files) : before_(filesMadeFor) {
  filesMadeFor = &files;
}

LibraryFiles::MadeFor::~MadeFor() {
  filesMadeFor = before_;
}

}  // namespace converter

// The two functions the program gives the library in place of the C
// library's and its own (xlsx_library.h). They are exported from the
// program (converter/writers/CMakeLists.txt), and the library, loaded later
// without RTLD_DEEPBIND, finds the program's first: the dynamic linker
// looks in the program before the libraries it loaded.

// gmtime(3) with its answer in a struct of the calling thread: the C
// library's, which the library calls as it dates a workbook, fills one
// struct of the whole process, which two workbooks closing at once would
// write and read at the same time.
//   time_t t = 315532800; gmtime(&t) -> 1980-01-01 00:00:00, tm_year 80
extern "C" struct tm* gmtime(const time_t* timer) noexcept {
  thread_local struct tm answer;
  return gmtime_r(timer, &answer);
}

// A new temporary file for the library, open for reading and writing and
// gone when closed (its declaration is libxlsxwriter's utility.h); nullptr
// with errno ENOMEM when there is no memory for it. The folder is the
// program's temporary folder, which is the tmpdir every workbook names.
extern "C" FILE* lxw_tmpfile(char* /*tmpdir*/) {
  return converter::LibraryFiles::File::open(converter::filesMadeFor);
}
