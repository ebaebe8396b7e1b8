// One conversion up to the output name: the quote file is loaded into the raw
// lines (with the loading and WORKING lines on row 8), then each line is
// expanded, cut and, for data lines, parsed into a table row (with the line
// count on row 20 and the progress on row 22), and the completion is shown.
#pragma once

#include "converter/dialogue/program.h"

namespace converter {

// The free-storage figure under which the text storage is compacted.
inline constexpr long kCompactBelow = 500;

// Loads inputPath into rawLines and lineCount, showing the loading screen.
void loadQuoteFile(Program& program);
// Turns rawLines into the table, showing the progress; shortens typedName to
// the default output stem.
void convertLines(Program& program);

// Both, then OutputPrompt.
State runConversion(Program& program);

}  // namespace converter
