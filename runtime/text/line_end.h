// Whether a printed text ends its line, on the screen (console/console.h) and
// in a file (files/files.h) alike. The screen's line end is one code 13, which
// moves the cursor to column 1 of the next row; a file's is codes 13 and 10.
//
//   console.printText("Exiting at ", LineEnd::No);
//   files.writeText(2, "EOD", LineEnd::Yes);   // "EOD" 13 10 in the file
#pragma once

namespace runtime {

enum class LineEnd { No, Yes };

}  // namespace runtime
