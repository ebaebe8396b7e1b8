#include "converter/command_line.h"

#include "converter/program.h"
#include "runtime/command_line.h"

namespace converter {

const std::string_view kUsage =
    "Usage: tallyverse\n"
    "       tallyverse --help | --version\n"
    "\n"
    "Converts text files of captured Daily Historical Quotes into DIF\n"
    "spreadsheet files. With no arguments it asks for everything at the\n"
    "terminal (80x24 or larger); the drives A: to E: are the folders A to E of\n"
    "the working folder.\n"
    "\n"
    "  --help      show this text and end\n"
    "  --version   show the version and end\n";

int runCommandLine(int argc, char** argv) {
  return runtime::runCommandLine(argc, argv,
                                 {.name = kProgramName, .usage = kUsage, .dialogue = run});
}

}  // namespace converter
