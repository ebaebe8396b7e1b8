// What the host folders of a call's paths hold, each folder listed once:
// whether a path's last name is there and what it is, with no look at the
// path itself. A call of thousands of FILEs in a few folders learns about
// all of them in a few reads. A call spread over more than kMostFolders
// folders, or a folder of more than kMostNames names, is not listed: its
// paths are Unknown. The listing is as the folder stood when first asked.
//
//   FolderListings listings;
//   listings.kindOf("captures/Q.TXT") -> Kind::File
//   listings.kindOf("out/Q.DIF")      -> Kind::Absent (out has no Q.DIF)
//   listings.kindOf("nowhere/Q.TXT")  -> Kind::Unknown (no folder nowhere)
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "runtime/platform/posix/folder_names.h"
#include "runtime/text_map.h"

namespace runtime {

class FolderListings {
 public:
  static constexpr std::size_t kMostFolders = 64;
  static constexpr std::size_t kMostNames = 1 << 17;

  // Other: a folder, FIFO or device. Unknown: the folder could not be
  // listed (or is not listed, see above), or the kind is not in the listing,
  // or the last name is no file's ("a/", "a/.", "a/..").
  enum class Kind { Absent, File, Link, Other, Unknown };
  Kind kindOf(std::string_view path);

 private:
  using Names = TextMap<platform::NameKind>;
  // By the folder's text, up to and with the path's last '/' ("" for the
  // working folder); nothing for a folder not listed.
  TextMap<std::optional<Names>> folders_;
};

}  // namespace runtime
