// The files of one call of a program, each known by its file's identity
// (device and number): its inputs, so that no output of the call is ever
// one of them under another name (a link of any depth, a hard link, a
// descriptor path such as /dev/stdout, "-" where standard output is a file,
// another case of the name on a case-insensitive mount), and the outputs it
// has written, so that no later output replaces one of them under another
// name (a second spelling on a case-insensitive mount, a link to it). Only
// ordinary files count: a stream is no file that an output could destroy.
//
//   CallFiles call(host, files, outputs);   // files: {"a.TXT", "b.TXT", "-"}
//   call.inputAt(host.factsOf("all.csv"))   // all.csv a link to b.TXT -> "b.TXT"
//   call.inputAt(host.factsOf("new.csv"))   // no input               -> nullptr
//   call.noteWritten(identity, "a.TXT");  call.writtenFrom(facts of it) -> "a.TXT"
//
// An input that is by its name an output of the call too (an earlier call's
// output caught by a glob or a walk: Q.DIF among `*` beside Q.TXT) is that
// output first: it is no input here, may be replaced, and is read again as
// that output in its turn.
//
// The inputs' identities are looked up when first asked for, with one
// system call for each input (and one for standard input, when "-" is
// one): most calls write new outputs only, which no input can be, and never
// ask. Whatever an input was when first asked for, it stays for the call:
// a file that an output of the call replaced is no input of it any more.
// An output's identity is its new file's, known from one fstat of it as it
// was made: noting it makes no system call more.
#pragma once

#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "runtime/platform/host_paths.h"

namespace runtime {

class CallFiles {
 public:
  // The inputs as the call names them ("-" for standard input), and its
  // outputs; they must live as long as this.
  CallFiles(platform::HostPaths& host, std::span<const std::string> inputs,
            std::span<const std::string> outputs);
  CallFiles(const CallFiles&) = delete;
  CallFiles& operator=(const CallFiles&) = delete;

  // The first input (as the call names it) that is the file of these facts,
  // or nullptr: none, or the facts are no ordinary file's (a stream, a
  // folder, a refusal). Safe on any thread.
  const std::string* inputAt(const platform::PathFacts& file);

  // Notes an output committed in the call, by its file's identity, and the
  // input it was written from; and the input an earlier output that is the
  // file of these facts was written from, or nothing. Safe on any thread.
  void noteWritten(const platform::FileIdentity& output, const std::string& from);
  std::optional<std::string> writtenFrom(const platform::PathFacts& file) const;

 private:
  struct IdentityHash {
    std::size_t operator()(const platform::FileIdentity& identity) const {
      return std::hash<std::uint64_t>()(identity.number * 31 + identity.device);
    }
  };

  platform::HostPaths& host_;
  std::span<const std::string> inputs_;
  std::span<const std::string> outputs_;
  std::once_flag looked_;
  std::unordered_map<platform::FileIdentity, const std::string*, IdentityHash> byIdentity_;
  mutable std::mutex writtenLock_;
  std::unordered_map<platform::FileIdentity, std::string, IdentityHash> written_;
};

}  // namespace runtime
