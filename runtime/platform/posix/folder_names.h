// The names a host folder holds and what each is, as the folder's listing
// tells it, with no look at each file: one pass of reads for a folder of
// thousands of names.
//   namesInFolder("captures", 100000) -> {{"Q.TXT", File}, {"L.TXT", Link}, {"old", Other}}
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "runtime/text_map.h"

namespace runtime::platform {

// Other: a folder, a FIFO, a device. Unknown: a name whose kind the
// listing does not tell (some file systems leave that to a look at the file).
enum class NameKind { File, Link, Other, Unknown };

// Every name of the folder but "." and "..", or nothing when the folder
// cannot be read or holds more than `most` names.
std::optional<TextMap<NameKind>> namesInFolder(const std::string& folder, std::size_t most);

}  // namespace runtime::platform
