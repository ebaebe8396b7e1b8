// The glyphs of code page 437, the PC character set, as Unicode: one table of
// 256 rows, the encoding that the screen and the file names share, used
// forwards by the renderer (and for names and cells written as UTF-8) and
// backwards by the key decoder and the test terminal. Codes 1-31 and 127
// have glyphs too (the PC shows a face for code 1); code 0 shows as a blank
// and code 255 as a no-break space.
//
//   glyphOf(65)           -> U'A'
//   glyphOf(205)          -> U'═'
//   glyphUtf8(1)          -> "\xE2\x98\xBA" (☺)
//   codeOfGlyph(U'╓')     -> 214
//   codeOfGlyph(U'€')     -> nullopt (not in the set)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

char32_t glyphOf(std::uint8_t code);
// The glyph as UTF-8 bytes (one to three).
std::string_view glyphUtf8(std::uint8_t code);
// The code whose glyph this is. A blank is 32, never 0.
std::optional<std::uint8_t> codeOfGlyph(char32_t glyph);

// One UTF-8 character at the start of bytes.
enum class Utf8Status {
  Complete,    // character and length are set
  Incomplete,  // a valid start that needs more bytes
  Invalid,     // not UTF-8: skip length bytes (1)
};
struct Utf8Step {
  Utf8Status status = Utf8Status::Invalid;
  char32_t character = 0;
  std::size_t length = 1;
};
//   decodeUtf8("\xE2\x95\x93") -> {Complete, U'╓', 3}
//   decodeUtf8("\xE2\x95")     -> {Incomplete}
//   decodeUtf8("\xFF")         -> {Invalid, 0, 1}
Utf8Step decodeUtf8(std::string_view bytes);

// The UTF-8 bytes of a character.
std::string encodeUtf8(char32_t character);

}  // namespace runtime
