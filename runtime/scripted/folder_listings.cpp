/*
 * Splits a path at its last name, lists the folder in front of it on first use, and answers later
 * questions about that folder from the kept result, even when the listing failed.
 */
#include "runtime/scripted/folder_listings.h"

#include "runtime/path_text.h"

namespace runtime {

FolderListings::Kind FolderListings::kindOf(std::string_view path) {
  const std::size_t nameAt = lastNameAt(path);
  const std::string_view name = path.substr(nameAt);
  if (!isFileName(name)) return Kind::Unknown;
  auto found = folders_.find(path.substr(0, nameAt));
  if (found == folders_.end()) {
    // Tested only when the lookup misses, so the 64 folders already held keep answering while a
    // 65th gets Unknown.
    if (folders_.size() == kMostFolders) return Kind::Unknown;
    const std::string folder(path.substr(0, nameAt));
    found = folders_.emplace(folder, platform::namesInFolder(folder, kMostNames)).first;
  }
  const std::optional<Names>& names = found->second;
  if (!names) return Kind::Unknown;
  const auto named = names->find(name);
  if (named == names->end()) return Kind::Absent;
  switch (named->second) {
    case platform::NameKind::File:
      return Kind::File;
    case platform::NameKind::Link:
      return Kind::Link;
    case platform::NameKind::Other:
      return Kind::Other;
    case platform::NameKind::Unknown:
      return Kind::Unknown;
  }
  return Kind::Unknown;
}

}  // namespace runtime
