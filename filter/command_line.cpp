#include "filter/command_line.h"

#include "filter/filter.h"
#include "runtime/command_line.h"

namespace filter {

const std::string_view kUsage =
    "Usage: filter\n"
    "       filter --help | --version\n"
    "\n"
    "Copies a file byte by byte, translating it by the answers to up to seven\n"
    "yes/no questions. With no arguments it asks for everything at the\n"
    "terminal (80x24 or larger); the drives A: to E: are the folders A to E of\n"
    "the working folder.\n"
    "\n"
    "  --help      show this text and end\n"
    "  --version   show the version and end\n";

int runCommandLine(int argc, char** argv) {
  return runtime::runCommandLine(argc, argv,
                                 {.name = kProgramName, .usage = kUsage, .dialogue = run});
}

}  // namespace filter
