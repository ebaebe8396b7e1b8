/*
 * Builds output paths by cutting and joining text at the last name, and resolves paths through the
 * host. Only the folder part of a resolved path is remembered, so a folder's links changed later
 * are not seen by the same ResolvedPaths.
 */
#include "converter/scripted/output_paths.h"

#include "runtime/scripted/path_text.h"

namespace converter {

using runtime::lastNameAt;

std::string joinedPath(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path = folder;
  if (!folder.empty() && folder.back() != '/') path += '/';
  path += name;
  return path;
}

std::string withExtension(std::string_view path, std::string_view extension) {
  const std::string_view name = path.substr(lastNameAt(path));
  std::size_t end = path.size();
  // "." and ".." have no extension, nor has a name whose only point leads it.
  if (name != "." && name != "..") {
    const std::size_t point = name.rfind('.');
    // Turns the point's place in the name into one in the path: "data/QUOTES.TXT" gives 15 - 10 +
    // 6 = 11, which keeps "data/QUOTES".
    if (point != std::string_view::npos && point != 0) end = path.size() - name.size() + point;
  }
  std::string replaced;
  replaced.reserve(end + 1 + extension.size());
  replaced = path.substr(0, end);
  // An empty extension adds no point, so the old extension is just removed.
  if (!extension.empty() && extension.front() != '.') replaced += '.';
  replaced += extension;
  return replaced;
}

std::string inFolder(std::string_view folder, std::string_view path) {
  return joinedPath(folder, path.substr(lastNameAt(path)));
}

std::string ResolvedPaths::throughLinks(std::string_view path) {
  return host_.resolved(std::string(path));
}

std::string ResolvedPaths::of(std::string_view path) {
  // Every path of one folder text has the same folder, found the first time.
  const std::size_t nameAt = lastNameAt(path);
  auto folder = folders_.find(path.substr(0, nameAt));
  if (folder == folders_.end()) {
    // Only the folder is resolved, which leaves a link in the last name unfollowed.
    folder =
        folders_.emplace(path.substr(0, nameAt), host_.resolved(runtime::folderOf(path))).first;
  }
  return joinedPath(folder->second, path.substr(nameAt));
}

}  // namespace converter
