// File names on lettered drives: an optional drive letter and ":", a name of
// up to 8 characters, an optional "." and an extension of up to 3.
//
//   parseFileName("a:quotes.txt")         -> drive 'A', "QUOTES", "TXT"
//   parseFileName("VERYLONGNAME.TXT")     -> no drive, "VERYLONG", "TXT" (cut to 8)
//   parseFileName("B:XYZ.TXT.DIF")        -> 'B', "XYZ", "TXT" (after the third
//                                            extension character all is ignored)
//   parseFileName("A:../x")               -> raises 64 Bad file name
//   parseFileName("LPT1:X")               -> raises 71 Disk not Ready (no drive)
//
// The rules, in order:
//  - Before the first ":" there must be exactly one letter, A-Z in either case;
//    anything else there names no drive (71). No ":" at all: no drive.
//  - After it, a second ":", "/", "\", "*", "?" or a control character (codes
//    0-31 and 127) anywhere makes the name bad (64): no spelling of a name can
//    lead out of its drive folder, not even in the part that is ignored.
//  - The name part runs to the first "." and is cut to 8 characters; the
//    extension runs from there to the next "." or the end and is cut to 3;
//    the rest is ignored. Trailing blanks of either part are ignored.
//  - What is kept must be made of name characters: letters, digits, the
//    signs ! # $ % & ' ( ) - @ ^ _ ` { } ~ and the codes 128-255. A blank
//    inside a part, an empty name part (so also ".", ".." and ".X") or any
//    other character: 64.
//  - Letters are taken in upper case; the host's files are matched without
//    regard to case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace runtime {

struct FileName {
  char drive = '\0';      // 'A'-'Z', or '\0' (platform::kNoDrive) for none
  std::string stem;       // 1-8 name characters, upper case
  std::string extension;  // 0-3 name characters, upper case

  // "QUOTES.TXT", or "QUOTES" with no extension: the name a new file gets.
  std::string text() const;
  // The spelling a new file gets on the host, whose names are UTF-8: text()
  // with the codes 128-255 as their glyphs in UTF-8.
  //   {'A', "CAF\x82", "TXT"}.hostText() -> "CAF\xC3\xA9.TXT" ("CAFé.TXT": code
  //                                          130 is é, which stays as it is)
  std::string hostText() const;
  // The 12-character form of a listing: "QUOTES  .TXT", "README      ".
  std::string entry() const;

  friend bool operator==(const FileName&, const FileName&) = default;
};

// Parses a name typed by a program's user; raises 71 or 64 as above.
FileName parseFileName(std::string_view name);
// The same without raising: nothing for a name that is not valid.
std::optional<FileName> tryParseFileName(std::string_view name);

// As parseFileName, but "*" and "?" may stand in the name part and the
// extension, and an empty name ("A:") means every file ("*.*").
//   parsePattern("A:*.*") -> 'A', "????????", "???"
//   parsePattern("A:Q*")  -> 'A', "Q???????", ""   (only files with no extension)
FileName parsePattern(std::string_view pattern);

// Whether a name matches a pattern from parsePattern, position by position
// over the blank-padded 8 + 3 characters; "?" matches any character, a blank
// included.
bool matchesPattern(const FileName& name, const FileName& pattern);

// A host file's own name read as a name of this form, or nothing when it is
// not one exactly (longer parts, a blank or a sign that cannot stand in a
// name, a "." at the end): such files are not on the drive for the programs.
// The host name is UTF-8 and read back into code page 437; one with a
// character outside the set is no name, and bytes that are not UTF-8 at all
// are taken as codes as they stand.
//   hostFileName("quotes.txt")       -> "QUOTES", "TXT"
//   hostFileName("caf\xC3\xA9.txt")  -> "CAF\x82", "TXT"   (é is code 130)
//   hostFileName("caf\x82.txt")      -> "CAF\x82", "TXT"   (not UTF-8: as it is)
//   hostFileName("\xE2\x82\xAC.txt")   -> nothing            (the euro sign)
//   hostFileName("notes.text")       -> nothing
std::optional<FileName> hostFileName(std::string_view hostName);

}  // namespace runtime
