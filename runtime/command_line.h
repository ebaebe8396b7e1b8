// What both programs do with the arguments after their name: with none, the
// dialogue at the terminal, as it always was; --help and --version answer
// the same way in both; any other arguments go to the program's own reading of
// them, which may refuse them with the one refusal line.
//
//   tallyverse             -> the dialogue
//   tallyverse --version   -> "tallyverse 1.0.0" on standard output, status 0
//   tallyverse --help      -> the program's usage text on standard output, status 0
//                             (status 1 with a line on standard error when it
//                             cannot be written, as to /dev/full)
//   tallyverse --bogus     -> "tallyverse: unknown option --bogus; tallyverse --help
//                             lists the options" on standard error, status 2
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "runtime/program.h"

namespace runtime {

// Exit statuses of the command line itself.
inline constexpr int kAnswered = 0;     // --help or --version printed
inline constexpr int kUsageStatus = 2;  // arguments the program does not take

// One option a program takes: its long name (without "--"), its letter (0
// for none) and whether it takes a value. An option whose value may be left
// out (valueOptional, takesValue false) takes one only after "=":
// "--symbol" and "--symbol=IBM", never "--symbol IBM".
struct OptionRule {
  std::string_view name;
  char letter = 0;
  bool takesValue = false;
  bool valueOptional = false;
};

// The arguments read by the usual rules: the options in the order given (by
// their long names, with their values) and the operands.
struct Arguments {
  struct Option {
    std::string_view name;
    std::string value;
    // A value was given: always for an option that takes one, and for one
    // whose value may be left out when it was ("--symbol=", empty, too).
    bool valued = false;
  };
  std::vector<Option> options;
  std::vector<std::string> operands;

  bool has(std::string_view name) const;
};

// Arguments a program does not take: the line for standard error (with its line
// end), and status 2. It names the program as it was started.
//   refusalOf("filter", "needs SOURCE and OUTPUT") -> {"filter: needs SOURCE and OUTPUT\n"}
struct ArgumentRefusal {
  std::string line;
};
ArgumentRefusal refusalOf(std::string_view invokedName, std::string_view why);

// Reads the arguments by getopt_long's rules: "--format=csv" and "--format csv",
// "-o F" and "-oF", letters grouped ("-qo F"), an unambiguous prefix of a long
// name ("--form csv"), options before, between or after the operands, "--"
// ending the options (every argument after it is an operand, "--help" too), and
// "-" an operand.
//   {"--form=csv", "a.txt", "-oX"} -> options {format "csv", output "X"}, operands {"a.txt"}
//   {"--", "--help"}               -> operands {"--help"}
//   {"--bogus"}                    -> refusal: the refusal line
//   {"--f"} (--format, --fold)     -> refusal "NAME: option --f is ambiguous (--format, --fold)"
//   {"-o"}                         -> refusal "NAME: option -o needs a value"
std::variant<Arguments, ArgumentRefusal> readArguments(const std::vector<std::string>& arguments,
                                                       std::span<const OptionRule> options,
                                                       std::string_view invokedName);

// The --version line, with the release of the project and a line end.
//   versionLine("filter") -> "filter 1.0.0\n"
std::string versionLine(std::string_view program);

// The line that refuses an option, with a line end; it names the program as
// it was started.
//   refusalLine("filter", "--uper") -> "filter: unknown option --uper; filter --help lists the
//   options\n"
std::string refusalLine(std::string_view invokedName, std::string_view argument);

// Writes the text to standard error at once (the reports of a scripted run
// come as they happen, in order with anything else the run prints).
void printError(std::string_view text);

// A program's request read from its arguments, or nothing once its refusal has
// been written on standard error (the program then ends with kUsageStatus).
//   const auto read = requestOf(arguments, invokedName);
//   const BatchRequest* request = runtime::requestOrRefused(read);
//   if (request == nullptr) return runtime::kUsageStatus;
template <typename Request>
const Request* requestOrRefused(const std::variant<Request, ArgumentRefusal>& read) {
  if (const auto* refusal = std::get_if<ArgumentRefusal>(&read)) {
    printError(refusal->line);
    return nullptr;
  }
  return &std::get<Request>(read);
}

// A program's request read from its arguments: readArguments with its
// options, then its own rules (requestOf, which takes the Arguments and the
// name and gives the request or a refusal of its own).
//   readRequest<BatchRequest>(arguments, kBatchOptions, "tallyverse", requestOf)
//     {"--format=csv", "a.txt"} -> the request;  {"--bogus"} -> readArguments' refusal
template <typename Request, typename RequestOf>
std::variant<Request, ArgumentRefusal> readRequest(const std::vector<std::string>& arguments,
                                                   std::span<const OptionRule> options,
                                                   const std::string& invokedName,
                                                   RequestOf&& requestOf) {
  auto read = readArguments(arguments, options, invokedName);
  if (auto* refusal = std::get_if<ArgumentRefusal>(&read)) return std::move(*refusal);
  return requestOf(std::get<Arguments>(read), invokedName);
}

// The name the program was started by, without its folder ("program" when
// the system gave none).
//   "/usr/bin/tallyverse" -> "tallyverse"
std::string invokedNameOf(int argc, char** argv);

// A program's own work on its arguments (never empty, read by readArguments with its
// options, never --help or --version), given the name it was started by;
// returns the exit status.
using ArgumentsBody =
    std::function<int(const Arguments& arguments, const std::string& invokedName)>;

// Refuses any arguments: the refusal line for the first on standard error,
// kUsageStatus.
int refuseArguments(const std::vector<std::string>& arguments, const std::string& invokedName);

struct CommandLine {
  std::string_view name;   // the program's own name, for --version
  std::string_view usage;  // the --help text, the one description of the command line
  ProgramBody dialogue;    // run on the terminal when there are no arguments
  std::span<const OptionRule> options = {};  // besides --help and --version
  ArgumentsBody scripted = nullptr;          // the run with arguments; nullptr: it takes none
  // What the run with arguments is for, where the dialogue cannot start for
  // want of a terminal (runOnTerminal): "to convert from a script, give file names".
  std::string_view scriptedUse = {};
};

// The program from main() to its exit status.
int runCommandLine(int argc, char** argv, const CommandLine& program);

}  // namespace runtime
