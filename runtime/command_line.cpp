#include "runtime/command_line.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "runtime/version.h"

namespace runtime {
namespace {

int print(std::FILE* stream, std::string_view text, int status) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
  return status;
}

}  // namespace

StandardRequest standardRequestOf(const std::vector<std::string>& words) {
  StandardRequest request = StandardRequest::None;
  for (const std::string& word : words) {
    if (word == "--help") return StandardRequest::Help;
    if (word == "--version") request = StandardRequest::Version;
  }
  return request;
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
  switch (standardRequestOf(words)) {
    case StandardRequest::Help:
      return print(stdout, program.usage, kAnswered);
    case StandardRequest::Version:
      return print(stdout, versionLine(program.name), kAnswered);
    case StandardRequest::None:
      break;
  }
  return program.words(words, invokedNameOf(argc, argv));
}

}  // namespace runtime
