#include "converter/scripted/output_paths.h"

#include <filesystem>
#include <system_error>

#include "runtime/path_text.h"

namespace converter {
namespace {

namespace fs = std::filesystem;

using runtime::isFileName;
using runtime::lastNameAt;

// The folder joined with a name, one '/' between them where the folder does
// not end in one ("" is the name itself).
std::string joined(std::string_view folder, std::string_view name) {
  std::string path;
  path.reserve(folder.size() + 1 + name.size());
  path = folder;
  if (!folder.empty() && folder.back() != '/') path += '/';
  path += name;
  return path;
}

fs::path resolved(const fs::path& path) {
  std::error_code failure;
  fs::path resolved = fs::weakly_canonical(path, failure);
  return failure ? path.lexically_normal() : resolved;
}

}  // namespace

std::string withExtension(std::string_view path, std::string_view extension) {
  const std::string_view name = path.substr(lastNameAt(path));
  std::size_t end = path.size();
  // "." and ".." have no extension, nor has a name whose only point leads it.
  if (name != "." && name != "..") {
    const std::size_t point = name.rfind('.');
    if (point != std::string_view::npos && point != 0) end = path.size() - name.size() + point;
  }
  std::string replaced;
  replaced.reserve(end + 1 + extension.size());
  replaced = path.substr(0, end);
  if (!extension.empty() && extension.front() != '.') replaced += '.';
  replaced += extension;
  return replaced;
}

std::string inFolder(std::string_view folder, std::string_view path) {
  return joined(folder, path.substr(lastNameAt(path)));
}

bool samePath(std::string_view a, std::string_view b) {
  // Without a "//" each path has one spelling; with one, the names decide.
  if (a.find("//") == std::string_view::npos && b.find("//") == std::string_view::npos) {
    return a == b;
  }
  return fs::path(a) == fs::path(b);
}

bool isLink(std::string_view path) {
  std::error_code failure;
  return fs::is_symlink(fs::symlink_status(path, failure));
}

void removeFile(const std::string& path) {
  std::error_code failure;
  fs::remove(path, failure);
}

std::string ResolvedPaths::absolute(std::string_view path) {
  if (!path.empty() && path.front() == '/') return std::string(path);
  if (!workingFolder_) {
    std::error_code failure;
    workingFolder_ = fs::current_path(failure).native();
  }
  return (fs::path(*workingFolder_) / path).native();
}

std::string ResolvedPaths::resolvedFolderOf(std::string_view path) {
  return resolved(fs::path(absolute(path)).parent_path()).native();
}

std::string ResolvedPaths::throughLinks(std::string_view path) {
  return resolved(absolute(path)).native();
}

std::string ResolvedPaths::of(std::string_view path) {
  const std::size_t nameAt = lastNameAt(path);
  const std::string_view name = path.substr(nameAt);
  // A path whose last part is no file's name ("a/b/", "a/.") is taken as
  // the standard library's paths take it, its folder found each time.
  if (!isFileName(name)) {
    return (fs::path(resolvedFolderOf(path)) / fs::path(path).filename()).native();
  }
  // Every path of one folder text has the same folder, found the first time.
  auto folder = folders_.find(path.substr(0, nameAt));
  if (folder == folders_.end()) {
    folder = folders_.emplace(path.substr(0, nameAt), resolvedFolderOf(path)).first;
  }
  return joined(folder->second, name);
}

}  // namespace converter
