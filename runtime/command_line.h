// What both programs do with the words after their name: with none, the
// dialogue at the terminal, as it always was; --help and --version answer
// the same way in both; any other words go to the program's own reading of
// them, which may refuse them with the one refusal line.
//
//   tallyverse             -> the dialogue
//   tallyverse --version   -> "tallyverse 1.0.0" on standard output, status 0
//   tallyverse --help      -> the program's usage text on standard output, status 0
//   tallyverse --bogus     -> "tallyverse: unknown option --bogus; tallyverse --help
//                             lists the options" on standard error, status 2
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/program.h"

namespace runtime {

// Exit statuses of the command line itself.
inline constexpr int kAnswered = 0;     // --help or --version printed
inline constexpr int kUsageStatus = 2;  // words the program does not take

// What every program answers the same way. --help and --version are seen
// anywhere among the words, and --help wins.
//   {"a.txt", "--version"} -> Version;  {"--version", "--help"} -> Help;  {"-x"} -> None
enum class StandardRequest { None, Help, Version };
StandardRequest standardRequestOf(const std::vector<std::string>& words);

// The --version line, with the release of the project and a line end.
//   versionLine("filter") -> "filter 1.0.0\n"
std::string versionLine(std::string_view program);

// The line that refuses an option, with a line end; it names the program as
// it was started.
//   refusalLine("filter", "--uper") -> "filter: unknown option --uper; filter --help lists the
//   options\n"
std::string refusalLine(std::string_view invokedName, std::string_view word);

// Words a program does not take: the line for standard error (with its line
// end), and status 2. It names the program as it was started.
//   refusalOf("filter", "needs SOURCE and OUTPUT") -> {"filter: needs SOURCE and OUTPUT\n"}
struct WordsRefusal {
  std::string line;
};
WordsRefusal refusalOf(std::string_view invokedName, std::string_view why);

// Writes the text to standard error at once (the reports of a scripted run
// come as they happen, in order with anything else the run prints).
void printError(std::string_view text);

// The name the program was started by, without its folder ("program" when
// the system gave none).
//   "/usr/bin/tallyverse" -> "tallyverse"
std::string invokedNameOf(int argc, char** argv);

// A program's own reading of its words (never empty, never --help or
// --version), given the name it was started by; returns the exit status.
using WordsBody =
    std::function<int(const std::vector<std::string>& words, const std::string& invokedName)>;

// Refuses any words: the refusal line for the first on standard error,
// kUsageStatus.
int refuseWords(const std::vector<std::string>& words, const std::string& invokedName);

struct CommandLine {
  std::string_view name;   // the program's own name, for --version
  std::string_view usage;  // the --help text, the one description of the command line
  ProgramBody dialogue;    // run on the terminal when there are no words
  WordsBody words = refuseWords;
};

// The program from main() to its exit status.
int runCommandLine(int argc, char** argv, const CommandLine& program);

}  // namespace runtime
