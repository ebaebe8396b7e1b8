/*
 * Tests the code table in both directions and the UTF-8 decoder. Chosen glyphs are compared with
 * literals written out here, then codes 1 to 255 go through glyph, code and UTF-8 and back, and
 * last the decoder gets valid, short and malformed input.
 */
#include "runtime/text/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace runtime {
namespace {

TEST(Cp437, GlyphsOfTheCodesTheProgramsDraw) {
  struct Row {
    std::uint8_t code;
    char32_t glyph;
  };
  const Row rows[] = {
      {0, U' '},        {1, U'☺'},   {7, U'•'},   {13, U'♪'},   {27, U'←'},  {31, U'▼'},
      {32, U' '},       {65, U'A'},  {126, U'~'}, {127, U'⌂'},  {128, U'Ç'}, {130, U'é'},
      {158, U'₧'},      {176, U'░'}, {183, U'╖'}, {186, U'║'},  {189, U'╜'}, {196, U'─'},
      {205, U'═'},      {211, U'╙'}, {214, U'╓'}, {219, U'█'},  {224, U'α'}, {227, U'π'},
      {254, U'■'},      {255, U'\u00A0'},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.code));
    EXPECT_EQ(glyphOf(r.code), r.glyph);
  }
}

TEST(Cp437, EveryCodeHasItsOwnGlyphAndMapsBack) {
  std::set<char32_t> seen;
  // Starts at 1 because code 0 shares its blank with 32 and could not map back to itself.
  for (int code = 1; code < 256; ++code) {
    SCOPED_TRACE(code);
    const auto c = static_cast<std::uint8_t>(code);
    // Two codes with one glyph would make the way back ambiguous, as codeOfGlyph can return only
    // one of them.
    EXPECT_TRUE(seen.insert(glyphOf(c)).second) << "glyph used twice";
    EXPECT_EQ(codeOfGlyph(glyphOf(c)), c);
    const Utf8Step step = decodeUtf8(glyphUtf8(c));
    EXPECT_EQ(step.status, Utf8Status::Complete);
    EXPECT_EQ(step.character, glyphOf(c));
    EXPECT_EQ(step.length, glyphUtf8(c).size());
  }
  EXPECT_EQ(codeOfGlyph(U' '), 32);  // not 0
  EXPECT_EQ(codeOfGlyph(U'€'), std::nullopt);
  // Characters below 128 that no code shows (the controls, U+007F) have none.
  for (char32_t glyph = 0; glyph < 128; ++glyph) {
    // After the loop above, seen holds the glyphs of codes 1 to 255, so below 128 only 0-31 and
    // 127 are absent from it.
    if (!seen.contains(glyph)) {
      EXPECT_EQ(codeOfGlyph(glyph), std::nullopt) << static_cast<int>(glyph);
    }
  }
}

TEST(Cp437, Utf8Decoding) {
  struct Row {
    const char* name;
    std::string bytes;
    Utf8Status status;
    char32_t character;
    std::size_t length;
  };
  // The malformed rows fail at different points: C0 is refused as a lead byte, while ED A0 80 is
  // first assembled to 0xD800 and then refused. The literal "\xe2" "a" is split because the hex
  // escape would otherwise take the a as another digit.
  const Row rows[] = {
      {"ascii", "a", Utf8Status::Complete, U'a', 1},
      {"two bytes", "\xc3\xa9", Utf8Status::Complete, U'é', 2},
      {"three bytes", "\xe2\x95\x93", Utf8Status::Complete, U'╓', 3},
      {"four bytes", "\xf0\x9f\x98\x80", Utf8Status::Complete, U'\U0001F600', 4},
      {"cut short", "\xe2\x95", Utf8Status::Incomplete, 0, 0},
      {"lone continuation", "\x80", Utf8Status::Invalid, 0, 1},
      {"overlong", "\xc0\xaf", Utf8Status::Invalid, 0, 1},
      {"surrogate", "\xed\xa0\x80", Utf8Status::Invalid, 0, 1},
      {"bad continuation", "\xe2" "a", Utf8Status::Invalid, 0, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Utf8Step step = decodeUtf8(r.bytes);
    EXPECT_EQ(step.status, r.status);
    // An Incomplete step has no length to skip, so only its status is checked; the character
    // counts only when Complete.
    if (r.status != Utf8Status::Incomplete) {
      EXPECT_EQ(step.length, r.length);
    }
    if (r.status == Utf8Status::Complete) {
      EXPECT_EQ(step.character, r.character);
    }
  }
}

}  // namespace
}  // namespace runtime
