// readLine over a real drive folder holding any bytes, by the dialogue's
// line rule (inputs of even length) or a script's, where any line end ends
// a line (odd length). Every line has at most 255 characters and no code 0
// or 26; a code 13 stays in a line only right after a code 10, and by a
// script's rule no code 10 or 13 stays at all; the lines hold every other
// byte before the first code 26, in order; one more read at the end is
// error 62; and the file is as it was.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/fuzz_input.h"
#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/platform/posix/posix_folders.h"

namespace {

namespace fs = std::filesystem;
using fuzz::require;

// One working folder with drive A for the whole run, removed at exit.
const fs::path& workFolder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "read_line_fuzz_XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr, "a temporary folder can be made");
    fs::create_directory(fs::path(pattern) / "A");
    std::atexit([] { fs::remove_all(workFolder()); });
    return fs::path(pattern);
  }();
  return folder;
}

std::string withoutLineBytes(std::string_view text) {
  std::string kept;
  for (char c : text) {
    if (c != '\0' && c != '\r' && c != '\n') kept.push_back(c);
  }
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const fs::path file = workFolder() / "A" / "IN.TXT";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  runtime::platform::PosixFolders folders(workFolder());
  const bool anyLineEnd = size % 2 == 1;
  runtime::Files files(folders, {.lineEnds = anyLineEnd ? runtime::FileRules::LineEnds::Any
                                                        : runtime::FileRules::LineEnds::Dialogue});
  files.openFile(1, "A:IN.TXT", runtime::FileMode::Input);
  std::string joined;
  std::size_t lines = 0;
  bool cutAfterLineFeed = false;
  while (!files.atEnd(1)) {
    const std::string line = files.readLine(1);
    ++lines;
    require(lines <= bytes.size(), "every line takes at least one byte");
    require(line.size() <= 255, "at most 255 characters");
    require(line.find('\0') == std::string::npos, "code 0 is skipped");
    require(line.find('\x1a') == std::string::npos, "nothing from code 26 on is read");
    require(!anyLineEnd || line.find_first_of("\r\n") == std::string::npos,
            "by a script's rule every line end ends a line");
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\r') continue;
      const bool afterLineFeed = i > 0 ? line[i - 1] == '\n' : cutAfterLineFeed;
      require(afterLineFeed, "a code 13 in a line follows a code 10");
    }
    cutAfterLineFeed = line.size() == 255 && line.back() == '\n';
    joined += line;
  }
  bool pastEnd = false;
  try {
    files.readLine(1);
  } catch (const runtime::Error& error) {
    pastEnd = error.code() == runtime::ErrorCode::InputPastEnd;
  }
  require(pastEnd, "a read at the end is error 62");
  files.closeFile(1);

  const std::string beforeEndMark = bytes.substr(0, bytes.find('\x1a'));
  require(withoutLineBytes(joined) == withoutLineBytes(beforeEndMark),
          "the lines hold every byte before the first code 26");
  std::ifstream in(file, std::ios::binary);
  const std::string after{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  require(after == bytes, "the file read is unchanged");
  return 0;
}
