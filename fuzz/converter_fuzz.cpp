// The whole converter on the in-memory terminal and disk, over a drive A that
// holds a quote file of any bytes, with any name typed at the file prompt and
// any answer at the output-name prompt. Whatever happens, the program ends
// with a status (no crash and no error escaping), the quote file is as it
// was, and nothing exists outside drive A: no drive made, nothing written in
// the working folder, and every name on A one plain component.
#include <cstdint>
#include <string>

#include "converter/dialogue/program.h"
#include "fuzz/fuzz_input.h"
#include "runtime/testing/test_host.h"

namespace {

using fuzz::FuzzInput;
using fuzz::require;
using runtime::testing::TestHost;

// A typed line ends at its first Enter; the fuzzer's own Enter keys would
// only move the dialogue on early, so they are taken out of the pieces.
std::string line(std::string text) {
  std::erase(text, '\r');
  return text + TestHost::kEnter;
}

bool onlyDriveA(runtime::testing::MemoryFolders& disk) {
  if (!disk.fileNames(runtime::platform::kNoDrive).empty()) return false;
  for (char drive = 'B'; drive <= 'Z'; ++drive) {
    if (disk.hasDrive(drive)) return false;
  }
  for (const std::string& name : disk.fileNames('A')) {
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const bool typedName = in.bit();
  const std::string name = typedName ? in.chunk(40) : "QUOTES.TXT";
  const std::string answer = in.chunk(40);
  const std::string quotes = in.rest();

  TestHost t;
  t.makeDrive('A');
  t.writeFile("A/QUOTES.TXT", quotes);
  // One answer at each moment, far enough apart that every pause is over.
  const std::string keys[] = {"x", "A", line(name), line(answer), "n"};
  std::chrono::seconds when{0};
  for (const std::string& key : keys) t.typeAt(when += std::chrono::seconds{20}, key);

  const int status = t.run(converter::run);
  require(status == 0 || status == 1 || status == 129, "the converter ends with a status");
  require(t.readFile("A/QUOTES.TXT") == quotes, "the quote file is unchanged");
  require(onlyDriveA(t.folders), "nothing is written outside drive A");
  return 0;
}
