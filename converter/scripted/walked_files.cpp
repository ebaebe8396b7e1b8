#include "converter/scripted/walked_files.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "converter/scripted/file_job.h"
#include "converter/scripted/output_paths.h"
#include "converter/scripted/report.h"
#include "runtime/scripted/path_folders.h"
#include "runtime/text/shown_name.h"
#include "runtime/text_map.h"

namespace converter {
namespace {

using runtime::kStandardStream;
using runtime::platform::FolderEntry;
using runtime::platform::FolderListing;
using Kind = runtime::platform::PathFacts::Kind;

class Walk {
 public:
  Walk(runtime::platform::HostPaths& host, WalkedFiles& into,
       const std::optional<runtime::platform::FileIdentity>& notWalked)
      : host_(host), into_(into), notWalked_(notWalked) {}

  // The files of a folder and of the folders below it, in the byte order of
  // each folder's names; `belowAt` is where their paths leave the folder
  // named.
  void folder(const std::string& path, std::size_t belowAt) {
    if (notWalked_ && host_.factsOf(path).identity == *notWalked_) {
      note(runtime::shownName(path) + ": the output folder, not walked", false);
      return;
    }
    FolderListing listing = host_.listFolder(path);
    if (listing.failure != 0) {
      note(runtime::shownName(path) + ": " + std::strerror(listing.failure), true);
      return;
    }
    // std::string compares as memcmp does: the bytes of the names, unsigned.
    std::sort(listing.entries.begin(), listing.entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    for (const FolderEntry& entry : listing.entries) {
      std::string inside = joinedPath(path, entry.name);
      Kind kind = entry.kind;
      // A link is taken as what it leads to, but a folder: a link to nowhere
      // stays a file, which its job finds missing.
      if (kind == Kind::Link) {
        const runtime::platform::PathFacts facts = host_.factsOf(inside);
        if (facts.exists() && facts.kind == Kind::Folder) {
          note(runtime::shownName(inside) + ": a link to a folder, not followed", false);
          continue;
        }
        kind = facts.exists() ? facts.kind : Kind::File;
      }
      switch (kind) {
        case Kind::Folder:
          folder(inside, belowAt);
          break;
        case Kind::Other:
          note(runtime::shownName(inside) + ": no ordinary file, not read", false);
          break;
        case Kind::File:
        case Kind::Link:
          file(std::move(inside), belowAt);
          break;
      }
    }
  }

  void file(std::string path, std::size_t belowAt) {
    into_.files.push_back(std::move(path));
    into_.belowAt.push_back(belowAt);
  }

 private:
  void note(std::string text, bool failed) {
    into_.notes.push_back({into_.files.size(), std::move(text), failed});
  }

  runtime::platform::HostPaths& host_;
  WalkedFiles& into_;
  const std::optional<runtime::platform::FileIdentity>& notWalked_;
};

}  // namespace

WalkedFiles walkedFiles(runtime::platform::HostPaths& host, const BatchRequest& request,
                        const std::optional<runtime::platform::FileIdentity>& notWalked) {
  WalkedFiles walked;
  Walk walk(host, walked, notWalked);
  for (const std::string& file : request.files) {
    if (request.recursive && file != kStandardStream) {
      const runtime::platform::PathFacts facts = host.factsOf(file);
      if (facts.exists() && facts.kind == Kind::Folder) {
        walked.folderWalked = true;
        // Below "many" and "many/" alike, the names past its '/'.
        walk.folder(file, file.ends_with('/') ? file.size() : file.size() + 1);
        continue;
      }
    }
    walk.file(file, WalkedFiles::kNamed);
  }
  return walked;
}

void FileTurns::before(std::size_t file) {
  const std::vector<WalkNote>& notes = walked_.notes;
  for (; nextNote_ < notes.size() && notes[nextNote_].before <= file; ++nextNote_) {
    host_.say(notes[nextNote_].text);
    if (notes[nextNote_].failed) ++failed_;
  }
}

void FileTurns::fail(const std::string& line) {
  host_.say(line);
  ++failed_;
}

void FileTurns::failed(const std::string& file, const std::string& failure) {
  fail(failureLine(host_.paths(), request_, file, failure));
}

void FileTurns::skip(const std::string& file) {
  ++skipped_;
  if (!request_.quiet) host_.say(skippedText(file));
}

void FileTurns::skipOrFail(const std::string& file, bool skipIt, const std::string& line) {
  if (skipIt) {
    skip(file);
  } else {
    fail(line);
  }
}

void FileTurns::saySkipped() const {
  if (skipped_ != 0) host_.say(skippedCountText(skipped_));
}

std::string failureLine(runtime::platform::HostPaths& host, const BatchRequest& request,
                        const std::string& file, const std::string& failure) {
  if (request.recursive || file == kStandardStream) return failure;
  const runtime::platform::PathFacts facts = host.factsOf(file);
  if (!facts.exists() || facts.kind != Kind::Folder) return failure;
  return runtime::shownName(file) + ": Is a directory (-r walks it)";
}

bool TradingDayLooks::noTradingDay(const std::string& file) {
  if (const auto known = known_.find(file); known != known_.end()) return known->second;
  // The lines counted by the one rule of a trading day, their rows dropped.
  Converted converted;
  const runtime::JobOutcome read =
      host_.run({.input = file, .output = file, .rules = rules_}, [&](runtime::System& system) {
        converted = readCapture(system, request_, {});
        requireTradingDay(file, converted, request_);
      });
  const bool none = read.signal == 0 && converted.noTradingDay;
  known_.emplace(file, none);
  return none;
}

std::vector<std::string> replaceableOutputs(TradingDayLooks& looks,
                                            std::span<const std::string> files,
                                            std::span<const std::string> outputs) {
  runtime::TextSet named;
  for (const std::string& file : files) named.insert(file);
  std::vector<std::string> replaceable;
  replaceable.reserve(outputs.size());
  for (const std::string& output : outputs) {
    // Standard input and standard output are two streams whatever their
    // files, and "-" as both names neither.
    if (output == runtime::kStandardStream) continue;
    // An output that names a capture is none that may replace it.
    if (named.contains(output) && !looks.noTradingDay(output)) continue;
    replaceable.push_back(output);
  }
  return replaceable;
}

}  // namespace converter
