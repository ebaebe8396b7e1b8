/*
 * Lists a folder in one pass, taking each name's kind from its directory entry with no stat call
 * per name.
 */
#include "runtime/platform/posix/folder_names.h"

#include <dirent.h>

#include <memory>

namespace runtime::platform {

std::optional<TextMap<NameKind>> namesInFolder(const std::string& folder, std::size_t most) {
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(
      ::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!listing) return std::nullopt;
  TextMap<NameKind> names;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Tested before adding: with most = 2, two names are returned, while a third gives nullopt,
    // not a partial map.
    if (names.size() == most) return std::nullopt;
    // Links are not followed; some file systems report no type, hence Unknown.
    names.emplace(name, entry->d_type == DT_REG       ? NameKind::File
                        : entry->d_type == DT_LNK     ? NameKind::Link
                        : entry->d_type == DT_UNKNOWN ? NameKind::Unknown
                                                      : NameKind::Other);
  }
  return names;
}

}  // namespace runtime::platform
