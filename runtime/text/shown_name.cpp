#include "runtime/text/shown_name.h"

#include <cstddef>
#include <cstdint>

namespace runtime {
namespace {

// The length of the well-formed UTF-8 sequence of a printable character at
// `at`, or 0 for a byte that begins none (a lone continuation byte, an
// overlong form, a surrogate, past U+10FFFF), a control character (C0, DEL,
// C1) or a sequence cut short by the end.
std::size_t printableAt(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t first = byte(at);
  if (first < 0x20 || first == 0x7f) return 0;
  if (first < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (first >= 0xc2 && first <= 0xdf) {
    length = 2;
    code = first & 0x1fu;
  } else if (first >= 0xe0 && first <= 0xef) {
    length = 3;
    code = first & 0x0fu;
  } else if (first >= 0xf0 && first <= 0xf4) {
    length = 4;
    code = first & 0x07u;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const std::uint8_t next = byte(at + i);
    if ((next & 0xc0u) != 0x80u) return 0;
    code = (code << 6) | (next & 0x3fu);
  }
  // The shortest form only, no surrogates, nothing past U+10FFFF, and the C1
  // controls (U+0080 to U+009F) are controls like the C0 ones.
  constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) return 0;
  if (code <= 0x9f) return 0;
  return length;
}

// A byte in $'...' as a shell reads it: the usual letters for the common
// controls, else three octal digits.
void appendEscape(std::string& out, std::uint8_t byte) {
  switch (byte) {
    case '\a':
      out += "\\a";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\v':
      out += "\\v";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      break;
  }
  out += '\\';
  out += static_cast<char>('0' + ((byte >> 6) & 7));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string shownName(std::string_view name) {
  bool plain = true;
  for (std::size_t at = 0; at < name.size() && plain;) {
    const std::size_t length = printableAt(name, at);
    plain = length != 0;
    at += length;
  }
  if (plain) return std::string(name);

  std::string out;
  out.reserve(name.size() + 16);
  for (std::size_t at = 0; at < name.size();) {
    if (printableAt(name, at) != 0) {
      out += '\'';
      std::size_t length = 0;
      while (at < name.size() && (length = printableAt(name, at)) != 0) {
        // A quote ends the quoted run, stands escaped, and a new run begins.
        if (name[at] == '\'') {
          out += "'\\''";
        } else {
          out.append(name, at, length);
        }
        at += length;
      }
      out += '\'';
    } else {
      out += "$'";
      while (at < name.size() && printableAt(name, at) == 0) {
        appendEscape(out, static_cast<std::uint8_t>(name[at]));
        ++at;
      }
      out += '\'';
    }
  }
  return out;
}

}  // namespace runtime
