/*
 * Gives the converter its command line by joining the help text and the program's two ways of
 * working into one description, which the shared runtime front end then acts on. A call without
 * arguments goes to the dialogue at the terminal, and one with file names goes to the scripted
 * batch. Nothing is parsed or converted here: the front end reads the words by the batch's option
 * table, and the status it returns is passed on unchanged.
 */
#include "converter/command_line.h"

#include "converter/scripted/batch.h"
#include "converter/scripted/request.h"
#include "converter/dialogue/program.h"
#include "runtime/command_line.h"

namespace converter {

// The --help output is compared with this text byte for byte, and each name in kBatchOptions must
// appear in it after two dashes, so a new batch option needs its entry here too. The pieces are
// adjacent literals that the compiler joins with nothing between them: a line without its own \n
// would run into the next. The view stays valid for the whole run because it refers to a string
// literal. Keep the lines within 80 columns, the width the dialogue asks for.
const std::string_view kUsage =
    "Usage: tallyverse\n"
    "       tallyverse [--format dif|csv|xlsx] [--records] [--symbol] [--dates=iso]\n"
    "                  [-o OUTPUT | --output-dir DIR] [--quiet] [-j N] FILE...\n"
    "       tallyverse --help | --version\n"
    "\n"
    "Converts text files of captured Daily Historical Quotes into spreadsheet\n"
    "files. With no arguments it asks for everything at the terminal (80x24 or\n"
    "larger); the drives A: to E: are the folders A to E of the working folder.\n"
    "\n"
    "With FILEs it converts each one by the same rules, with no questions. Each\n"
    "FILE is read whole, and its lines may end in CR LF, LF or CR.\n"
    "  --format dif     DIF files (the default): the lines, each ended by CR LF,\n"
    "                   and nothing after the EOD line\n"
    "  --format csv     CSV files, one row per trading day under the header row\n"
    "                   Date,High,Low,Close,Volume; lines that are no data line\n"
    "                   are left out and counted\n"
    "  --format xlsx    XLSX workbooks: a sheet named after the capture's symbol,\n"
    "                   one row per trading day, dates as dates (yyyy-mm-dd),\n"
    "                   prices and volumes as numbers, other cells as text, and\n"
    "                   a sheet Chart with a high-low-close chart of the prices\n"
    "  --records        DIF files with the dialogue's bytes: at most 250 lines\n"
    "                   (a FILE with more is reported and fails), the lines\n"
    "                   ended by CR LF only, 128-byte records and the end mark\n"
    "  --symbol         CSV and XLSX: a first column Symbol, the capture's symbol\n"
    "                   (the first word of its first line)\n"
    "  --dates=iso      CSV: valid MM/DD/YY dates as YYYY-MM-DD (1984-01-03);\n"
    "                   years 69-99 are 19xx, 00-68 are 20xx; other dates stay\n"
    "                   as they are\n"
    "  -o, --output=OUTPUT  the output file of one FILE; with several FILEs and\n"
    "                   --format csv or xlsx, one table of them all: CSV rows of\n"
    "                   every FILE in turn under a Symbol column, or a workbook\n"
    "                   with a first sheet All of every row, then each capture's\n"
    "                   sheet and its chart sheet\n"
    "  --output-dir=DIR the folder of every output; otherwise each output goes\n"
    "                   next to its FILE, the extension replaced by .DIF, .csv\n"
    "                   or .xlsx\n"
    "  -q, --quiet      no line for a FILE that went well\n"
    "  -j, --jobs=N     convert up to N FILEs at once (at most 16; by default\n"
    "                   4, or the processors if fewer); the lines and outputs are\n"
    "                   those of one FILE after another, in the same order\n"
    "  -                as FILE, standard input; as OUTPUT (or for FILE -),\n"
    "                   standard output\n"
    "  --               ends the options: every later word is a FILE\n"
    "An existing output is replaced; the input never is, and in one call an\n"
    "output is written once. Each output is written to a temporary file and\n"
    "put in place when it is whole; a table of several FILEs is put in place\n"
    "with the rows of those that went well. One line per file goes to standard\n"
    "error, and a last line sums up when there are several:\n"
    "  tallyverse: QUOTES.TXT: 39 lines -> QUOTES.DIF\n"
    "  tallyverse: QUOTES.TXT: 39 lines -> QUOTES.csv, 1 line left out\n"
    "  tallyverse: IBM84.TXT: File not found\n"
    "  tallyverse: EMPTY.TXT: no data line\n"
    "  tallyverse: 3 files, 34 rows, 2 failed\n"
    "\n"
    "  --help           show this text and end\n"
    "  --version        show the version and end\n"
    "\n"
    "Exit status: 0 when all went well, 1 when a file failed (the others are\n"
    "still converted), 2 for arguments it does not take, 128 + the signal\n"
    "when interrupted.\n";

// The runtime:: prefix is needed, since the bare name would find this function itself. Designated
// initializers must follow the order in which the struct declares its fields, so they can't be
// rearranged freely. Help wins over a version request: --version --help prints the usage with
// status 0, as does -qh QUOTES.TXT. An unknown option beats both, so --bogus --version ends with
// status 2, while -- --help treats --help as a file name and gives status 1 when that file can't
// be converted.
int runCommandLine(int argc, char** argv) {
  return runtime::runCommandLine(argc, argv,
                                 {.name = kProgramName,
                                  .usage = kUsage,
                                  .dialogue = run,
                                  .options = kBatchOptions,
                                  .withArguments = runBatch});
}

}  // namespace converter
