#include "runtime/files/file_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "runtime/errors/errors.h"

namespace runtime {
namespace {

using namespace std::string_literals;

struct NameCase {
  std::string input;
  char drive;
  std::string stem;
  std::string extension;
};

TEST(FileName, ValidNamesAreCutAndUpperCased) {
  const NameCase cases[] = {
      // plain forms, with and without a drive, either case of drive letter
      {"QUOTES.TXT", '\0', "QUOTES", "TXT"},
      {"a:quotes.txt", 'A', "QUOTES", "TXT"},
      {"E:X", 'E', "X", ""},
      {"z:Mixed.Dif", 'Z', "MIXED", "DIF"},
      // the name part is cut to 8 characters, the extension to 3
      {"A:VERYLONGNAME.TXT", 'A', "VERYLONG", "TXT"},
      {"A:ABCDEFGHIJ", 'A', "ABCDEFGH", ""},
      {"A:X.TEXT", 'A', "X", "TEX"},
      // a second extension: the file is named by the first
      {"A:XYZ.TXT.DIF", 'A', "XYZ", "TXT"},
      {"A:X.AB.CD", 'A', "X", "AB"},
      {"A:QUOTES.DIF.DIF", 'A', "QUOTES", "DIF"},
      // after the third extension character, anything else is ignored
      {"A:X.TXT DIF", 'A', "X", "TXT"},
      {"A:X.TXT+,;", 'A', "X", "TXT"},
      // trailing blanks of each part are ignored
      {"A:ABC   .TXT", 'A', "ABC", "TXT"},
      {"A:ABC.T  ", 'A', "ABC", "T"},
      {"A:ABCDEFGH   ", 'A', "ABCDEFGH", ""},
      {"A:ABC.", 'A', "ABC", ""},
      {"A:ABC.   ", 'A', "ABC", ""},
      // the signs a name may hold, and codes 128 and up
      {"A:!#$%&'()", 'A', "!#$%&'()", ""},
      {"A:-@^_`{}~.1_2", 'A', "-@^_`{}~", "1_2"},
      {"A:\x80\xFF.\xE9", 'A', "\x80\xFF", "\xE9"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.input);
    FileName name = parseFileName(c.input);
    EXPECT_EQ(name.drive, c.drive);
    EXPECT_EQ(name.stem, c.stem);
    EXPECT_EQ(name.extension, c.extension);
    ASSERT_TRUE(tryParseFileName(c.input).has_value());
    EXPECT_EQ(*tryParseFileName(c.input), name);
  }
}

struct BadCase {
  std::string input;
  ErrorCode error;
};

TEST(FileName, BadNamesAndDrivesRaise) {
  const BadCase cases[] = {
      // no name at all
      {"", ErrorCode::BadFileName},
      {"A:", ErrorCode::BadFileName},
      {"A:   ", ErrorCode::BadFileName},
      {"A:   .DIF", ErrorCode::BadFileName},
      {"A:.TXT", ErrorCode::BadFileName},
      // attempts to leave the drive folder
      {"..", ErrorCode::BadFileName},
      {".", ErrorCode::BadFileName},
      {"A:..", ErrorCode::BadFileName},
      {"A:../x", ErrorCode::BadFileName},
      {"A:..\\x", ErrorCode::BadFileName},
      {"/etc/passwd", ErrorCode::BadFileName},
      {"A:\\x", ErrorCode::BadFileName},
      {"A:/x", ErrorCode::BadFileName},
      {"A:x/", ErrorCode::BadFileName},
      {"A:B:X", ErrorCode::BadFileName},
      {"A:X.TXT/../../etc", ErrorCode::BadFileName},  // even in the ignored tail
      {"A:X\0Y"s, ErrorCode::BadFileName},
      {"A:X.TXT\0/"s, ErrorCode::BadFileName},
      // wildcards and control characters
      {"A:*.*", ErrorCode::BadFileName},
      {"A:X?.TXT", ErrorCode::BadFileName},
      {"A:X.TX*", ErrorCode::BadFileName},
      {"A:X\tY", ErrorCode::BadFileName},
      {"A:X\x7F", ErrorCode::BadFileName},
      {"A:X\x1B", ErrorCode::BadFileName},
      // characters that cannot stand in a name, blanks inside a part
      {"A:MY FILE", ErrorCode::BadFileName},
      {" A", ErrorCode::BadFileName},
      {"A:X.T T", ErrorCode::BadFileName},
      {"A:X+Y", ErrorCode::BadFileName},
      {"A:X\"Y", ErrorCode::BadFileName},
      {"A:X<Y", ErrorCode::BadFileName},
      {"A:X|Y", ErrorCode::BadFileName},
      {"A:X.[]", ErrorCode::BadFileName},
      // what stands before ":" is not one drive letter
      {":X", ErrorCode::DiskNotReady},
      {"AB:X", ErrorCode::DiskNotReady},
      {"LPT1:X", ErrorCode::DiskNotReady},
      {"1:X", ErrorCode::DiskNotReady},
      {" A:X", ErrorCode::DiskNotReady},
      {"\0H:X"s, ErrorCode::DiskNotReady},  // an extended key typed as the drive
      {"\xC4:X", ErrorCode::DiskNotReady},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    try {
      parseFileName(c.input);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.code(), c.error);
    }
    EXPECT_FALSE(tryParseFileName(c.input).has_value());
  }
}

TEST(FileName, TextAndListingEntry) {
  struct Case {
    FileName name;
    std::string text;
    std::string entry;
  };
  const Case cases[] = {
      {{'A', "QUOTES", "TXT"}, "QUOTES.TXT", "QUOTES  .TXT"},
      {{'A', "README", ""}, "README", "README      "},
      {{'\0', "ABCDEFGH", "X"}, "ABCDEFGH.X", "ABCDEFGH.X  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.name.text(), c.text);
    EXPECT_EQ(c.name.entry(), c.entry);
    EXPECT_EQ(c.name.entry().size(), 12u);
  }
}

TEST(FileName, NewHostNamesAreUtf8AndReadBackAsTheSameName) {
  struct Case {
    FileName name;
    std::string host;
  };
  const Case cases[] = {
      {{'A', "QUOTES", "TXT"}, "QUOTES.TXT"},
      {{'A', "CAF\x82", "TXT"}, "CAF\xC3\xA9.TXT"},
      {{'\0', "\xCD\xB3\xE1", "\xFF"}, "\xE2\x95\x90\xE2\x94\x82\xC3\x9F.\xC2\xA0"},
      {{'B', "\x80\x81\x82\x83\x84\x85\x86\x87", "\xAB\xFE"},
       "\xC3\x87\xC3\xBC\xC3\xA9\xC3\xA2\xC3\xA4\xC3\xA0\xC3\xA5\xC3\xA7.\xC2\xBD\xE2\x96\xA0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(c.name.hostText(), c.host);
    std::optional<FileName> back = hostFileName(c.host);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->stem, c.name.stem);
    EXPECT_EQ(back->extension, c.name.extension);
  }
}

TEST(FileName, HostNamesCountOnlyWhenExactlyOfTheForm) {
  struct Case {
    std::string host;
    std::optional<std::string> name;  // text() of the result
  };
  const Case cases[] = {
      {"QUOTES.TXT", "QUOTES.TXT"},
      {"quotes.txt", "QUOTES.TXT"},
      {"ReadMe", "README"},
      {"A.B", "A.B"},
      // would need cutting: not a name of the form, so not on the drive
      {"verylongname.txt", std::nullopt},
      {"notes.text", std::nullopt},
      {"x.txt.dif", std::nullopt},
      // a dot at the end, a dot first, blanks, signs that cannot stand
      {"quotes.", std::nullopt},
      {".hidden", std::nullopt},
      {"my file", std::nullopt},
      {"a+b", std::nullopt},
      {"x.txt ", std::nullopt},
      {"A:X", std::nullopt},
      {"a*b", std::nullopt},
      // host names are UTF-8, read back into code page 437
      {"caf\xC3\xA9.txt", "CAF\x82.TXT"},                  // é is 130
      {"\xE2\x95\x90\xC3\x87.\xC3\x9C", "\xCD\x80.\x9A"},  // ═ Ç . Ü
      {"caf\x82.txt", "CAF\x82.TXT"},                      // not UTF-8: the bytes as they are
      {"\xE2\x82\xAC.txt", std::nullopt},                  // € is no glyph of the set
      {"\xE2\x98\xBA.txt", std::nullopt},                  // ☺ is code 1, a control code
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.TXT",
       "\x82\x82\x82\x82\x82\x82\x82\x82.TXT"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       std::nullopt},  // 4 in the extension
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    std::optional<FileName> name = hostFileName(c.host);
    ASSERT_EQ(name.has_value(), c.name.has_value());
    if (name) {
      EXPECT_EQ(name->text(), *c.name);
      EXPECT_EQ(name->drive, '\0');
    }
  }
}

TEST(FileName, PatternsMatchPositionByPosition) {
  struct Case {
    std::string pattern;
    std::string name;
    bool matches;
  };
  const Case cases[] = {
      {"A:*.*", "QUOTES.TXT", true},
      {"A:*.*", "README", true},
      {"A:", "README", true},  // a drive alone lists every file
      {"A:", "X.Y", true},
      {"A:*", "README", true},  // no extension in the pattern: none in the name
      {"A:*", "X.Y", false},
      {"A:Q*.TXT", "QUOTES.TXT", true},
      {"A:Q*.TXT", "XQ.TXT", false},
      {"A:Q*X.TXT", "QUOTES.TXT", true},  // after "*" the rest of the part is ignored
      {"A:?.*", "X.DIF", true},
      {"A:?.*", "XY.DIF", false},
      {"A:????????.???", "X", true},  // "?" also matches the padding
      {"A:*.D?F", "X.DIF", true},
      {"A:*.D?F", "X.DIX", false},
      {"a:quotes.txt", "QUOTES.TXT", true},
      {"A:QUOTES.TXT", "QUOTES.TX", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern + " / " + c.name);
    FileName pattern = parsePattern(c.pattern);
    EXPECT_EQ(pattern.drive, 'A');
    EXPECT_EQ(matchesPattern(parseFileName(c.name), pattern), c.matches);
  }
}

TEST(FileName, BadPatternsRaise) {
  const BadCase cases[] = {
      {"A:../*.*", ErrorCode::BadFileName}, {"A:*/*", ErrorCode::BadFileName},
      {"A:\\*.*", ErrorCode::BadFileName},  {"A:.*", ErrorCode::BadFileName},
      {"A:*.*:", ErrorCode::BadFileName},   {"\0H:*.*"s, ErrorCode::DiskNotReady},
      {"AB:*.*", ErrorCode::DiskNotReady},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    try {
      parsePattern(c.input);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.code(), c.error);
    }
  }
}

}  // namespace
}  // namespace runtime
