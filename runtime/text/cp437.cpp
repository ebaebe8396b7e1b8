/*
 * Converts between one-byte codes, Unicode characters and UTF-8 bytes. The compile-time table
 * kGlyphs is the one source for the code mappings: glyphOf reads it directly, glyphUtf8 reads
 * encoded copies made from it on first use, and codeOfGlyph inverts it. encodeUtf8 fills those
 * copies, while decodeUtf8 does not use the table at all, so it also accepts characters that have
 * no code.
 */
#include "runtime/text/cp437.h"

#include <algorithm>
#include <array>

namespace runtime {
namespace {

// Code 0 is shown as a blank; 32-126 are ASCII and filled in below.
constexpr std::array<char32_t, 256> makeTable() {
  std::array<char32_t, 256> t{
      U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
      U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
      U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
      U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
  for (char32_t c = 32; c < 127; ++c) t[c] = c;
  t[127] = U'\u2302';
  constexpr char32_t high[128] = {
      // 128-143
      U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
      U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
      // 144-159
      U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
      U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
      // 160-175
      U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
      U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
      // 176-191: shades and the first line-drawing characters
      U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
      U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
      // 192-207
      U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
      U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
      // 208-223: the last line-drawing characters and the blocks
      U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
      U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
      // 224-239: Greek and mathematics
      U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
      U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
      // 240-255
      U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
      U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0'};
  // Index 0 of high is code 128, so code 205 comes from high[77], U+2550.
  for (std::size_t i = 0; i < 128; ++i) t[128 + i] = high[i];
  return t;
}

constexpr std::array<char32_t, 256> kGlyphs = makeTable();

// The UTF-8 form of each code's glyph. Every glyph lies below U+10000 and so takes at most three
// bytes, which fit the four-byte slots; lengths tells how many of them count.
struct Utf8Table {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<std::uint8_t, 256> lengths{};
};

const Utf8Table& utf8Table() {
  // Built on the first call and kept until the program ends, so the views that glyphUtf8 returns
  // into it stay valid without a copy.
  static const Utf8Table table = [] {
    Utf8Table t;
    for (std::size_t code = 0; code < 256; ++code) {
      const std::string s = encodeUtf8(kGlyphs[code]);
      std::copy(s.begin(), s.end(), t.bytes[code].begin());
      t.lengths[code] = static_cast<std::uint8_t>(s.size());
    }
    return t;
  }();
  return table;
}

}  // namespace

char32_t glyphOf(std::uint8_t code) { return kGlyphs[code]; }

std::string_view glyphUtf8(std::uint8_t code) {
  const Utf8Table& t = utf8Table();
  return {t.bytes[code].data(), t.lengths[code]};
}

std::optional<std::uint8_t> codeOfGlyph(char32_t glyph) {
  // The characters below 128 (every letter and digit of a file name) from a
  // table made once, the lowest code of each glyph, as the search gives it.
  static constexpr std::array<std::uint8_t, 128> kAsciiCodes = [] {
    std::array<std::uint8_t, 128> codes{};
    // Counting down lets a lower code overwrite a higher one with the same glyph. Code 0 is left
    // out because its blank would replace 32, and because 0 marks an entry without a code.
    for (std::size_t code = 255; code >= 1; --code) {
      if (kGlyphs[code] < codes.size()) codes[kGlyphs[code]] = static_cast<std::uint8_t>(code);
    }
    return codes;
  }();
  if (glyph < kAsciiCodes.size()) {
    // For example U+007F has no code, since code 127 shows U+2302 instead.
    if (kAsciiCodes[glyph] == 0) return std::nullopt;
    return kAsciiCodes[glyph];
  }
  // Searched from 1 so that a blank is 32, not 0.
  for (std::size_t code = 1; code < 256; ++code) {
    if (kGlyphs[code] == glyph) return static_cast<std::uint8_t>(code);
  }
  return std::nullopt;
}

Utf8Step decodeUtf8(std::string_view bytes) {
  // Incomplete comes with length 0: nothing is consumed, and the caller has to try again with more
  // bytes.
  if (bytes.empty()) return {Utf8Status::Incomplete, 0, 0};
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {Utf8Status::Complete, lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  // C0 and C1 could only begin overlong forms, so they fall through to Invalid, as do lone
  // continuation bytes (80-BF) and leads above F4. In each branch, smallest is the lowest value
  // that needs that many bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
    smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    smallest = 0x10000;
  } else {
    // The default step is Invalid with length 1, so a caller can skip one byte and look for a
    // character again at the next.
    return {};
  }
  // Bytes are checked in order, so a wrong byte is Invalid even when the input is also short: E2
  // 61 is Invalid, E2 95 Incomplete. The range check waits for the last byte, so E0 80 is still
  // Incomplete.
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return {Utf8Status::Incomplete, 0, 0};
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0u) != 0x80u) return {};
    // Each continuation byte adds six bits: E2 95 93 gives 0x2, then 0x95, then 0x2553.
    value = (value << 6) | (next & 0x3Fu);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if (value < smallest || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return {};
  return {Utf8Status::Complete, value, length};
}

// Picks the shortest form by value and puts the high bits first: U+00E9 becomes C3 (C0 | 3) and A9
// (80 | 29). The value itself is not checked, so c must already be a character.
std::string encodeUtf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (c >> 12)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (c >> 18)));
    s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return s;
}

}  // namespace runtime
