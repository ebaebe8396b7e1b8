#include "runtime/files/file_name.h"

#include <algorithm>
#include <cstddef>

#include "runtime/errors/errors.h"
#include "runtime/text/cp437.h"

namespace runtime {
namespace {

constexpr std::size_t kStemLength = 8;
constexpr std::size_t kExtensionLength = 3;

bool isControl(unsigned char c) {
  return c < 32 || c == 127;
}

// The characters a name of this form may hold besides letters and digits.
bool isNameCharacter(unsigned char c) {
  if (c >= 128) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  std::string_view signs = "!#$%&'()-@^_`{}~";
  return signs.find(static_cast<char>(c)) != std::string_view::npos;
}

char upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upper(c);
  return result;
}

// One part (name or extension) of a name: cut to its length, a "*" filling
// the rest with "?" when wildcards are allowed, trailing blanks dropped.
// Returns false when what is kept holds a character that cannot stand there.
bool takePart(std::string_view raw, std::size_t length, bool wildcards, std::string& part) {
  part.clear();
  for (char c : raw) {
    if (part.size() == length) break;
    if (wildcards && c == '*') {
      part.append(length - part.size(), '?');
      break;
    }
    part.push_back(upper(c));
  }
  while (!part.empty() && part.back() == ' ') part.pop_back();
  for (char c : part) {
    auto code = static_cast<unsigned char>(c);
    if (!isNameCharacter(code) && !(wildcards && c == '?')) return false;
  }
  return true;
}

struct Parsed {
  ErrorCode error = ErrorCode::InternalError;
  bool ok = false;
  FileName name;
};

Parsed parse(std::string_view text, bool wildcards) {
  Parsed result;
  std::string_view rest = text;
  if (std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    std::string_view drive = text.substr(0, colon);
    char letter = drive.size() == 1 ? upper(drive[0]) : '\0';
    if (letter < 'A' || letter > 'Z') {
      result.error = ErrorCode::DiskNotReady;
      return result;
    }
    result.name.drive = letter;
    rest = text.substr(colon + 1);
  }
  result.error = ErrorCode::BadFileName;
  for (char c : rest) {
    auto code = static_cast<unsigned char>(c);
    if (isControl(code) || c == ':' || c == '/' || c == '\\') return result;
    if (!wildcards && (c == '*' || c == '?')) return result;
  }
  if (wildcards && rest.empty()) rest = "*.*";

  std::size_t dot = rest.find('.');
  std::string_view stem = rest.substr(0, dot);
  std::string_view extension;
  if (dot != std::string_view::npos) {
    extension = rest.substr(dot + 1);
    extension = extension.substr(0, extension.find('.'));
  }
  if (!takePart(stem, kStemLength, wildcards, result.name.stem)) return result;
  if (!takePart(extension, kExtensionLength, wildcards, result.name.extension)) return result;
  if (result.name.stem.empty()) return result;
  result.ok = true;
  return result;
}

FileName parseOrRaise(std::string_view text, bool wildcards) {
  Parsed parsed = parse(text, wildcards);
  if (!parsed.ok) raise(parsed.error);
  return parsed.name;
}

// A host name as code-page-437 codes. Host names are UTF-8: one whose every
// character is a glyph of the set is decoded ("\xC3\xA9.TXT" -> "\x82.TXT"),
// and one with a character outside the set ("\xE2\x82\xAC", the euro sign)
// names no file of the drive. Bytes that are no UTF-8 at all (a name some
// other program made in another encoding) are taken as they are, so that
// such a file can still be reached.
std::optional<std::string> codesOfHostName(std::string_view hostName) {
  // Printable ASCII is its own code: most names are nothing else.
  if (std::all_of(hostName.begin(), hostName.end(), [](char c) { return c >= ' ' && c < 127; })) {
    return std::string(hostName);
  }
  std::string codes;
  for (std::string_view rest = hostName; !rest.empty();) {
    const Utf8Step step = decodeUtf8(rest);
    if (step.status != Utf8Status::Complete) return std::string(hostName);
    const std::optional<std::uint8_t> code = codeOfGlyph(step.character);
    if (!code) return std::nullopt;
    codes.push_back(static_cast<char>(*code));
    rest.remove_prefix(step.length);
  }
  return codes;
}

std::string padded(std::string_view part, std::size_t length) {
  std::string result(part);
  result.resize(length, ' ');
  return result;
}

}  // namespace

std::string FileName::text() const {
  return extension.empty() ? stem : stem + "." + extension;
}

std::string FileName::hostText() const {
  std::string host;
  for (char c : text()) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 128) {
      host.push_back(c);
    } else {
      host += glyphUtf8(code);
    }
  }
  return host;
}

std::string FileName::entry() const {
  return padded(stem, kStemLength) + (extension.empty() ? " " : ".") +
         padded(extension, kExtensionLength);
}

FileName parseFileName(std::string_view name) {
  return parseOrRaise(name, false);
}

std::optional<FileName> tryParseFileName(std::string_view name) {
  Parsed parsed = parse(name, false);
  if (!parsed.ok) return std::nullopt;
  return parsed.name;
}

FileName parsePattern(std::string_view pattern) {
  return parseOrRaise(pattern, true);
}

bool matchesPattern(const FileName& name, const FileName& pattern) {
  std::string have = padded(name.stem, kStemLength) + padded(name.extension, kExtensionLength);
  std::string want =
      padded(pattern.stem, kStemLength) + padded(pattern.extension, kExtensionLength);
  for (std::size_t i = 0; i < have.size(); ++i) {
    if (want[i] != '?' && want[i] != have[i]) return false;
  }
  return true;
}

std::optional<FileName> hostFileName(std::string_view hostName) {
  const std::optional<std::string> codes = codesOfHostName(hostName);
  if (!codes || codes->find(':') != std::string::npos) return std::nullopt;
  Parsed parsed = parse(*codes, false);
  if (!parsed.ok || parsed.name.text() != upperCase(*codes)) return std::nullopt;
  return parsed.name;
}

}  // namespace runtime
