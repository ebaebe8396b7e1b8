/*
 * Finds which input of a call, if any, is a given ordinary file, comparing identities instead of
 * names. The first query for such a file builds the table under call_once, and later ones just
 * search it.
 */
#include "runtime/scripted/call_inputs.h"

#include "runtime/scripted/path_folders.h"
#include "runtime/text_map.h"

namespace runtime {

using platform::PathFacts;

CallInputs::CallInputs(platform::HostPaths& host, std::span<const std::string> inputs,
                       std::span<const std::string> outputs)
    : host_(host), inputs_(inputs), outputs_(outputs) {}

const std::string* CallInputs::inputAt(const PathFacts& file) {
  if (!file.exists() || file.kind != PathFacts::Kind::File) return nullptr;
  std::call_once(looked_, [&] {
    TextSet outputs;
    for (const std::string& output : outputs_) outputs.insert(output);
    byIdentity_.reserve(inputs_.size());
    for (const std::string& input : inputs_) {
      // An input also named as an output is passed over before its facts are asked for, so it can
      // never be matched here.
      if (outputs.contains(input)) continue;
      const PathFacts facts =
          input == kStandardStream ? host_.factsOfDescriptor(0) : host_.factsOf(input);
      if (facts.exists() && facts.kind == PathFacts::Kind::File) {
        byIdentity_.emplace(facts.identity, &input);
      }
    }
  });
  const auto found = byIdentity_.find(file.identity);
  return found == byIdentity_.end() ? nullptr : found->second;
}

}  // namespace runtime
