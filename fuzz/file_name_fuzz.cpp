// File names. Any typed name is either refused with 64 or 71 and nothing
// else, or accepted as a name whose host spelling (UTF-8) is one plain
// component of its drive folder: 1-8 + 0-3 name characters, no separator,
// no control code, never "." or "..". An accepted name read again gives the
// same name, and a pattern that is the name itself matches it.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "runtime/errors/errors.h"
#include "runtime/files/file_name.h"

namespace {

using fuzz::require;

bool plainComponent(const std::string& text) {
  if (text.empty() || text == "." || text == "..") return false;
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127 || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string typed(reinterpret_cast<const char*>(data), size);
  runtime::FileName name;
  try {
    name = runtime::parseFileName(typed);
  } catch (const runtime::Error& error) {
    require(error.code() == runtime::ErrorCode::BadFileName ||
                error.code() == runtime::ErrorCode::DiskNotReady,
            "a refused name is 64 or 71");
    require(!runtime::tryParseFileName(typed).has_value(), "tryParseFileName refuses it too");
    return 0;
  }
  require(runtime::tryParseFileName(typed) == name, "tryParseFileName gives the same name");
  require(name.drive == '\0' || (name.drive >= 'A' && name.drive <= 'Z'), "a drive is a letter");
  require(name.stem.size() >= 1 && name.stem.size() <= 8, "a stem of 1-8 characters");
  require(name.extension.size() <= 3, "an extension of 0-3 characters");
  require(plainComponent(name.hostText()), "the host name is one plain component");
  require(
      runtime::hostFileName(name.hostText()) == runtime::FileName{'\0', name.stem, name.extension},
      "the host spelling (UTF-8) reads back as the name");
  const std::string again =
      name.drive == '\0' ? name.text() : std::string{name.drive, ':'} + name.text();
  require(runtime::parseFileName(again) == name, "an accepted name reads back the same");
  require(runtime::matchesPattern(name, runtime::parsePattern(again)), "a name matches itself");
  require(name.entry().size() == 12, "a listing entry is 12 characters");
  return 0;
}
