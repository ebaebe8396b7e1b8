// The filter's command line: with no words the dialogue at the terminal, as
// it always was; --help shows kUsage and --version "filter 1.0.0".
#pragma once

#include <string_view>

namespace filter {

inline constexpr std::string_view kProgramName = "tallyverse-filter";

// The --help text: the one description of the command line.
extern const std::string_view kUsage;

// The whole program from main(): the command line, carried out, to the exit
// status.
int runCommandLine(int argc, char** argv);

}  // namespace filter
