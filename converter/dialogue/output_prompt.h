// The output-name dialogue and the writing of the DIF file.
//
// From row 9: two bells, "Please assign a name to the Output File", the
// prompt, then "Saving the Output File as: " and the name. The name is the
// drive, the answer (or the default stem on an empty answer) and ".DIF".
//
// The converter never replaces the quote file it has just read: a name that
// denotes it (A:XYZ.TXT.DIF, which the file services read as A:XYZ.TXT) has
// its extension replaced by DIF (A:XYZ.DIF); if that too denotes the quote
// file, the screen is cleared, row 8 says so and the name is asked again.
#pragma once

#include <string_view>

#include "converter/dialogue/program.h"

namespace converter {

inline constexpr std::string_view kQuoteFileItselfText =
    "THAT NAME IS THE QUOTE FILE ITSELF.  PLEASE GIVE ANOTHER NAME";

// Asks the name, writes the DIF file and closes it; then AnotherPrompt.
State outputPrompt(Program& program);

// Writes the table as the DIF file conversion.outputName (replacing any file
// of that name) and closes it. The dialogue calls it once the name is
// settled; a run from the command line with its own name.
void writeDifFile(Program& program);

}  // namespace converter
