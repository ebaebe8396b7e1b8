#include "converter/command_line.h"

#include "converter/batch.h"
#include "converter/program.h"
#include "runtime/command_line.h"

namespace converter {

const std::string_view kUsage =
    "Usage: tallyverse\n"
    "       tallyverse [--format dif|csv] [-o OUTPUT] FILE...\n"
    "       tallyverse --help | --version\n"
    "\n"
    "Converts text files of captured Daily Historical Quotes into spreadsheet\n"
    "files. With no arguments it asks for everything at the terminal (80x24 or\n"
    "larger); the drives A: to E: are the folders A to E of the working folder.\n"
    "\n"
    "With FILEs it converts each one by the same rules, with no questions:\n"
    "  --format dif  DIF files, the same bytes as the dialogue writes (the default)\n"
    "  --format csv  CSV files, one row per trading day under the header row\n"
    "                Date,High,Low,Close,Volume; lines that are no data line\n"
    "                are left out and counted\n"
    "  -o OUTPUT     the output file, when there is one FILE; otherwise each\n"
    "                output goes next to its FILE, the extension replaced by\n"
    "                .DIF or .csv. An existing output is replaced; the input never.\n"
    "  -             as FILE, standard input; as OUTPUT (or for FILE -), standard\n"
    "                output\n"
    "Each output is written to a temporary file and renamed into place when\n"
    "it is whole. One line per file goes to standard error:\n"
    "  QUOTES.TXT: 39 lines -> QUOTES.DIF\n"
    "  QUOTES.TXT: 39 lines -> QUOTES.csv, 1 line left out\n"
    "  IBM84.TXT: File not found\n"
    "\n"
    "  --help        show this text and end\n"
    "  --version     show the version and end\n"
    "\n"
    "Exit status: 0 when all went well, 1 when a file failed (the others are\n"
    "still converted), 2 for arguments it does not take, 128 + the signal\n"
    "when interrupted.\n";

int runCommandLine(int argc, char** argv) {
  return runtime::runCommandLine(
      argc, argv,
      {.name = kProgramName, .usage = kUsage, .dialogue = run, .options = kBatchOptions,
       .words = runBatch});
}

}  // namespace converter
