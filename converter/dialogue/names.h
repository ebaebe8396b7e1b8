// The names the converter builds: the exit words of the file prompt, the stem
// of the default output name, and the DIF file name.
//
//   isExitWord("End") -> true;  isExitWord("eNd") -> false;  isExitWord(" end") -> false
//   defaultStem("QUOTES.TXT") -> "QUOTES";  defaultStem("XYZ.TXT") -> "XYZ.TXT"
//   difFileName("A:", "", "QUOTES") -> "A:QUOTES.DIF"
//   difFileName("A:", "OUT.DIF", "QUOTES") -> "A:OUT.DIF.DIF"
//   withDifExtension("A:XYZ.TXT.DIF") -> "A:XYZ.DIF"
#pragma once

#include <string>
#include <string_view>

namespace converter {

// Only these three spellings end the program at the file prompt.
bool isExitWord(std::string_view typedName);

// The typed quote file name as the default output stem: a name of more than
// eight characters is taken to end in a point and a three-letter extension,
// which is dropped; a shorter one stays whole, extension and all.
//   "ABCDEFGHI" -> "ABCDE";  "QUOTES" -> "QUOTES"
std::string defaultStem(std::string_view typedName);

// The drive, the answer (the stem when the answer is empty; an answer of
// blanks is not empty) and ".DIF", which is added whatever the answer holds.
//   difFileName("A:", "   ", "Q") -> "A:   .DIF"
std::string difFileName(std::string_view driveText, std::string_view answer, std::string_view stem);

// The name with its extension replaced by DIF: everything from the first
// point after the drive on is dropped and ".DIF" put in its place. This is
// the way out when a DIF file name denotes the quote file, as A:XYZ.TXT.DIF
// does (the file services read it as A:XYZ.TXT).
//   "A:XYZ.TXT.DIF" -> "A:XYZ.DIF";  "A:QUOTES.DIF" -> "A:QUOTES.DIF"
std::string withDifExtension(std::string_view name);

}  // namespace converter
