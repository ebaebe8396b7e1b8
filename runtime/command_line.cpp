#include "runtime/command_line.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "runtime/version.h"

namespace runtime {
namespace {

// Writes all of the text, or returns the host's error number.
int print(std::FILE* stream, std::string_view text) {
  errno = 0;
  const std::size_t put = std::fwrite(text.data(), 1, text.size(), stream);
  if (std::fflush(stream) != 0 || put != text.size()) return errno != 0 ? errno : EIO;
  return 0;
}

int print(std::FILE* stream, std::string_view text, int status) {
  print(stream, text);
  return status;
}

// --help and --version: the answer on standard output, or status 1 and the
// host's reason when it cannot be written (a full disk, a closed pipe).
int answer(std::string_view invokedName, std::string_view text) {
  const int failure = print(stdout, text);
  if (failure == 0) return kAnswered;
  std::string line(invokedName);
  line += ": cannot write to standard output: ";
  line += std::strerror(failure);
  line += '\n';
  print(stderr, line);
  return 1;
}

constexpr OptionSpec kHelpOption{"help"};
constexpr OptionSpec kVersionOption{"version"};

// The long names that the word (without "--" and "=value") begins, when
// there is no exact match: more than one is an ambiguous prefix.
std::vector<std::string_view> prefixMatches(std::string_view word,
                                            std::span<const OptionSpec> options) {
  std::vector<std::string_view> found;
  for (const OptionSpec& option : options) {
    if (option.name == word) return {option.name};
    if (option.name.starts_with(word)) found.push_back(option.name);
  }
  return found;
}

}  // namespace

bool ReadWords::has(std::string_view name) const {
  for (const Option& option : options) {
    if (option.name == name) return true;
  }
  return false;
}

std::variant<ReadWords, WordsRefusal> readWords(const std::vector<std::string>& words,
                                                std::span<const OptionSpec> options,
                                                std::string_view invokedName) {
  // getopt_long permutes the array it is given, so it gets copies of the
  // words; its option values are indexes into the options, past any letter.
  constexpr int kLongOnly = 256;
  std::vector<std::string> copies;
  copies.reserve(words.size() + 1);
  copies.emplace_back(invokedName);
  copies.insert(copies.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& copy : copies) argv.push_back(copy.data());
  argv.push_back(nullptr);

  std::string letters = ":";  // ':' first: a missing value is told from an unknown option
  std::vector<option> table;
  for (std::size_t i = 0; i < options.size(); ++i) {
    const OptionSpec& entry = options[i];
    const int value = entry.letter != 0 ? entry.letter : kLongOnly + static_cast<int>(i);
    table.push_back(
        {entry.name.data(), entry.takesValue ? required_argument : no_argument, nullptr, value});
    if (entry.letter != 0) {
      letters += entry.letter;
      if (entry.takesValue) letters += ':';
    }
  }
  table.push_back({nullptr, 0, nullptr, 0});
  // The names are views of constants ending in a zero byte: string literals.
  const auto entryOf = [&](int value) -> const OptionSpec* {
    for (std::size_t i = 0; i < options.size(); ++i) {
      const OptionSpec& entry = options[i];
      if ((entry.letter != 0 ? entry.letter : kLongOnly + static_cast<int>(i)) == value) return &entry;
    }
    return nullptr;
  };

  ReadWords read;
  optind = 0;  // glibc: start afresh, also after an earlier reading
  opterr = 0;
  const int count = static_cast<int>(argv.size()) - 1;
  for (;;) {
    const int got = getopt_long(count, argv.data(), letters.c_str(), table.data(), nullptr);
    if (got == -1) break;
    if (got == '?' || got == ':') {
      // The word in question: a letter, or the long option just passed.
      // glibc leaves optopt 0 for a long name it does not know (or cannot
      // tell apart), and sets it to the option's value for a letter it does
      // not know and for a long option given a value it does not take.
      const std::string passed =
          optind >= 1 && optind <= count ? argv[static_cast<std::size_t>(optind - 1)] : "";
      std::string word;
      if (optopt == 0 || (passed.starts_with("--") && entryOf(optopt) != nullptr &&
                          passed.find('=') != std::string::npos)) {
        word = passed;
      } else if (optopt < kLongOnly) {
        word = std::string("-") + static_cast<char>(optopt);
      } else {
        word = passed;
      }
      if (got == ':') {
        const OptionSpec* entry = entryOf(optopt);
        const std::string name = entry != nullptr && (optopt >= kLongOnly || word.starts_with("--"))
                                     ? "--" + std::string(entry->name)
                                     : word;
        return refusalOf(invokedName, "option " + name + " needs a value");
      }
      if (word.starts_with("--")) {
        const std::string_view bare =
            std::string_view(word).substr(2, word.find('=') == std::string::npos
                                                 ? std::string::npos
                                                 : word.find('=') - 2);
        const std::vector<std::string_view> found = prefixMatches(bare, options);
        if (found.size() > 1) {
          std::string names;
          for (const std::string_view name : found) {
            names += names.empty() ? "--" : ", --";
            names += name;
          }
          return refusalOf(invokedName, "option " + word + " is ambiguous (" + names + ")");
        }
        if (found.size() == 1 && word.find('=') != std::string::npos) {
          return refusalOf(invokedName, "option --" + std::string(found.front()) +
                                            " takes no value");
        }
      }
      return WordsRefusal{refusalLine(invokedName, word)};
    }
    const OptionSpec* entry = entryOf(got);
    if (entry == nullptr) return WordsRefusal{refusalLine(invokedName, "")};
    read.options.push_back({entry->name, optarg != nullptr ? std::string(optarg) : std::string()});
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

std::string refusalLine(std::string_view invokedName, std::string_view word) {
  std::string line(invokedName);
  line += ": unknown option ";
  line += word;
  line += "; ";
  line += invokedName;
  line += " --help lists the options\n";
  return line;
}

WordsRefusal refusalOf(std::string_view invokedName, std::string_view why) {
  std::string line(invokedName);
  line += ": ";
  line += why;
  line += '\n';
  return {std::move(line)};
}

void printError(std::string_view text) {
  print(stderr, text, 0);
}

std::string invokedNameOf(int argc, char** argv) {
  if (argc < 1 || argv[0] == nullptr) return "program";
  return std::filesystem::path(argv[0]).filename().string();
}

int refuseWords(const std::vector<std::string>& words, const std::string& invokedName) {
  return print(stderr, refusalLine(invokedName, words.empty() ? "" : words.front()), kUsageStatus);
}

int runCommandLine(int argc, char** argv, const CommandLine& program) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr) words.emplace_back(argv[i]);
  }
  if (words.empty()) return runOnTerminal(argc, argv, program.dialogue);
  const std::string invokedName = invokedNameOf(argc, argv);
  std::vector<OptionSpec> options(program.options.begin(), program.options.end());
  options.push_back(kHelpOption);
  options.push_back(kVersionOption);
  auto read = readWords(words, options, invokedName);
  if (const auto* refusal = std::get_if<WordsRefusal>(&read)) {
    return print(stderr, refusal->line, kUsageStatus);
  }
  const ReadWords& readWords = std::get<ReadWords>(read);
  // --help wins over --version wherever the two stand.
  if (readWords.has(kHelpOption.name)) return answer(invokedName, program.usage);
  if (readWords.has(kVersionOption.name)) return answer(invokedName, versionLine(program.name));
  if (!program.words) return refuseWords(words, invokedName);
  return program.words(readWords, invokedName);
}

}  // namespace runtime
