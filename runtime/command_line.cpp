#include "runtime/command_line.h"

#include <getopt.h>

#include <cstring>
#include <utility>

#include "runtime/platform/standard_output.h"
#include "runtime/version.h"

namespace runtime {
namespace {

// A refusal's line on standard error, and the status of arguments the
// program does not take.
int refused(std::string_view line) {
  platform::writeStandard(platform::StandardOutput::Error, line);
  return kUsageStatus;
}

// --help and --version: the answer on standard output, or status 1 and the
// host's reason when it cannot be written (a full disk, a closed pipe).
int answer(std::string_view invokedName, std::string_view text) {
  const int failure = platform::writeStandard(platform::StandardOutput::Output, text);
  if (failure == 0) return kAnswered;
  std::string line(invokedName);
  line += ": cannot write to standard output: ";
  line += std::strerror(failure);
  line += '\n';
  platform::writeStandard(platform::StandardOutput::Error, line);
  return 1;
}

constexpr OptionRule kHelpOption{"help", 'h'};
constexpr OptionRule kVersionOption{"version"};

// The long names that the argument (without "--" and "=value") begins, when
// there is no exact match: more than one is an ambiguous prefix.
std::vector<std::string_view> prefixMatches(std::string_view argument,
                                            std::span<const OptionRule> options) {
  std::vector<std::string_view> found;
  for (const OptionRule& option : options) {
    if (option.name == argument) return {option.name};
    if (option.name.starts_with(argument)) found.push_back(option.name);
  }
  return found;
}

}  // namespace

bool Arguments::has(std::string_view name) const {
  for (const Option& option : options) {
    if (option.name == name) return true;
  }
  return false;
}

std::variant<Arguments, ArgumentRefusal> readArguments(const std::vector<std::string>& arguments,
                                                       std::span<const OptionRule> options,
                                                       std::string_view invokedName) {
  // getopt_long permutes the array it is given, so it gets copies of the
  // arguments; its option values are indexes into the options, past any letter.
  constexpr int kLongOnly = 256;
  std::vector<std::string> copies;
  copies.reserve(arguments.size() + 1);
  copies.emplace_back(invokedName);
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);

  std::string letters = ":";  // ':' first: a missing value is told from an unknown option
  std::vector<option> table;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const OptionRule& entry = options[i];
    const int value = entry.letter != 0 ? entry.letter : kLongOnly + static_cast<int>(i);
    table.push_back({entry.name.data(),
                     entry.takesValue      ? required_argument
                     : entry.valueOptional ? optional_argument
                                           : no_argument,
                     nullptr, value});
    if (entry.letter != 0) {
      letters += entry.letter;
      if (entry.takesValue) letters += ':';
      if (entry.valueOptional) letters += "::";
    }
  }
  table.push_back({nullptr, 0, nullptr, 0});
  // The names are views of constants ending in a zero byte: string literals.
  const auto entryOf = [&](int value) -> const OptionRule* {
    for (std::size_t i = 0; i < options.size(); ++i) {
      const OptionRule& entry = options[i];
      if ((entry.letter != 0 ? entry.letter : kLongOnly + static_cast<int>(i)) == value)
        return &entry;
    }
    return nullptr;
  };

  Arguments read;
  optind = 0;  // glibc: start afresh, also after an earlier reading
  opterr = 0;
  const int count = static_cast<int>(argv.size()) - 1;
  for (;;) {
    const int got = getopt_long(count, argv.data(), letters.c_str(), table.data(), nullptr);
    if (got == -1) break;
    if (got == '?' || got == ':') {
      // The argument in question: a letter, or the long option just passed.
      // glibc leaves optopt 0 for a long name it does not know (or cannot
      // tell apart), and sets it to the option's value for a letter it does
      // not know and for a long option given a value it does not take.
      const std::string passed =
          optind >= 1 && optind <= count ? argv[static_cast<std::size_t>(optind - 1)] : "";
      std::string argument;
      if (optopt == 0 || (passed.starts_with("--") && entryOf(optopt) != nullptr &&
                          passed.find('=') != std::string::npos)) {
        argument = passed;
      } else if (optopt < kLongOnly) {
        argument = std::string("-") + static_cast<char>(optopt);
      } else {
        argument = passed;
      }
      if (got == ':') {
        const OptionRule* entry = entryOf(optopt);
        const std::string name =
            entry != nullptr && (optopt >= kLongOnly || argument.starts_with("--"))
                ? "--" + std::string(entry->name)
                : argument;
        return refusalOf(invokedName, "option " + name + " needs a value");
      }
      if (argument.starts_with("--")) {
        const std::string_view bare = std::string_view(argument).substr(
            2,
            argument.find('=') == std::string::npos ? std::string::npos : argument.find('=') - 2);
        const std::vector<std::string_view> found = prefixMatches(bare, options);
        if (found.size() > 1) {
          std::string names;
          for (const std::string_view name : found) {
            names += names.empty() ? "--" : ", --";
            names += name;
          }
          return refusalOf(invokedName, "option " + argument + " is ambiguous (" + names + ")");
        }
        if (found.size() == 1 && argument.find('=') != std::string::npos) {
          return refusalOf(invokedName, "option --" + std::string(found.front()) +
                                            " takes no value");
        }
      }
      return ArgumentRefusal{refusalLine(invokedName, argument)};
    }
    const OptionRule* entry = entryOf(got);
    if (entry == nullptr) return ArgumentRefusal{refusalLine(invokedName, "")};
    read.options.push_back(
        {entry->name, optarg != nullptr ? std::string(optarg) : std::string(), optarg != nullptr});
  }
  for (int i = optind; i < count; ++i) read.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
  return read;
}

std::string versionLine(std::string_view program) {
  std::string line(program);
  line += ' ';
  line += kVersion;
  line += '\n';
  return line;
}

std::string refusalLine(std::string_view invokedName, std::string_view argument) {
  std::string line(invokedName);
  line += ": unknown option ";
  line += argument;
  line += "; ";
  line += invokedName;
  line += " --help lists the options\n";
  return line;
}

ArgumentRefusal refusalOf(std::string_view invokedName, std::string_view why) {
  std::string line(invokedName);
  line += ": ";
  line += why;
  line += '\n';
  return {std::move(line)};
}

void printError(std::string_view text) {
  platform::writeStandard(platform::StandardOutput::Error, text);
}

std::string invokedNameOf(int argc, char** argv) {
  if (argc < 1 || argv[0] == nullptr) return "program";
  const std::string_view path = argv[0];
  return std::string(path.substr(path.rfind('/') + 1));
}

int refuseArguments(const std::vector<std::string>& arguments, const std::string& invokedName) {
  return refused(refusalLine(invokedName, arguments.empty() ? "" : arguments.front()));
}

int runCommandLine(int argc, char** argv, const CommandLine& program) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr) arguments.emplace_back(argv[i]);
  }
  if (arguments.empty()) return runOnTerminal(argc, argv, program.dialogue, program.scriptedUse);
  const std::string invokedName = invokedNameOf(argc, argv);
  std::vector<OptionRule> options(program.options.begin(), program.options.end());
  options.push_back(kHelpOption);
  options.push_back(kVersionOption);
  auto read = readArguments(arguments, options, invokedName);
  if (const auto* refusal = std::get_if<ArgumentRefusal>(&read)) {
    return refused(refusal->line);
  }
  const Arguments& given = std::get<Arguments>(read);
  // --help wins over --version wherever the two stand.
  if (given.has(kHelpOption.name)) return answer(invokedName, program.usage);
  if (given.has(kVersionOption.name)) return answer(invokedName, versionLine(program.name));
  if (!program.scripted) return refuseArguments(arguments, invokedName);
  return program.scripted(given, invokedName);
}

}  // namespace runtime
