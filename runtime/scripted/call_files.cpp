/*
 * Matches files by identity rather than by name, against a call's inputs and against the outputs
 * it has noted. The input table is filled once and then just read, while the table of outputs
 * keeps changing and is guarded by a mutex.
 */
#include "runtime/scripted/call_files.h"

#include "runtime/scripted/path_folders.h"
#include "runtime/text_map.h"

namespace runtime {

using platform::PathFacts;

CallFiles::CallFiles(platform::HostPaths& host, std::span<const std::string> inputs,
                     std::span<const std::string> outputs)
    : host_(host), inputs_(inputs), outputs_(outputs) {}

const std::string* CallFiles::inputAt(const PathFacts& file) {
  if (!file.exists() || file.kind != PathFacts::Kind::File) return nullptr;
  std::call_once(looked_, [&] {
    TextSet outputs;
    for (const std::string& output : outputs_) outputs.insert(output);
    byIdentity_.reserve(inputs_.size());
    for (const std::string& input : inputs_) {
      if (outputs.contains(input)) continue;
      const PathFacts facts =
          input == kStandardStream ? host_.factsOfDescriptor(0) : host_.factsOf(input);
      if (facts.exists() && facts.kind == PathFacts::Kind::File) {
        // emplace keeps the earlier entry, so of two inputs naming one file the first wins. The
        // pointer refers into the caller's inputs.
        byIdentity_.emplace(facts.identity, &input);
      }
    }
  });
  const auto found = byIdentity_.find(file.identity);
  return found == byIdentity_.end() ? nullptr : found->second;
}

void CallFiles::noteWritten(const platform::FileIdentity& output, const std::string& from) {
  const std::lock_guard held(writtenLock_);
  written_.insert_or_assign(output, from);
}

std::optional<std::string> CallFiles::writtenFrom(const PathFacts& file) const {
  if (!file.exists() || file.kind != PathFacts::Kind::File) return std::nullopt;
  const std::lock_guard held(writtenLock_);
  const auto found = written_.find(file.identity);
  if (found == written_.end()) return std::nullopt;
  // Returned as a copy made under the lock, since a later noteWritten may replace the stored
  // string.
  return found->second;
}

}  // namespace runtime
