// The host paths of a scripted run: the output a FILE is written to, and
// paths resolved so that two spellings of one file compare alike. A call
// converts thousands of FILEs, mostly of one folder, and each of them is
// looked at several times on the thread that reports them in order, so
// these work on the paths' texts, splitting none into its parts; where a
// path's shape is unusual (its last name ".", ".." or empty) they do what
// the standard library's paths do.
//
//   withExtension("data/QUOTES.TXT", ".DIF") -> "data/QUOTES.DIF"
//   inFolder("out", "data/QUOTES.DIF") -> "out/QUOTES.DIF"
//   ResolvedPaths paths;  paths.of("a/./Q.DIF") -> "/home/u/work/a/Q.DIF"
//   samePath("a//Q.TXT", "a/Q.TXT") -> true;  samePath("./Q.TXT", "Q.TXT") -> false
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/text_map.h"

namespace converter {

// The path with the extension of its last name (from its last point, not
// its first character) replaced, or added where it has none.
//   ("a.b.txt", ".DIF") -> "a.b.DIF";  (".profile", ".DIF") -> ".profile.DIF";  ("x", ".csv") ->
//   "x.csv"
std::string withExtension(std::string_view path, std::string_view extension);

// The last name of the path in the folder.
//   ("out", "data/Q.DIF") -> "out/Q.DIF";  ("out/", "Q.DIF") -> "out/Q.DIF";  ("", "a/Q.DIF") ->
//   "Q.DIF"
std::string inFolder(std::string_view folder, std::string_view path);

// Whether two paths are one path by their names, with no look at the host:
// the same names in the same order ("a//b" is "a/b"; "./b" is not "b").
bool samePath(std::string_view a, std::string_view b);

// Whether the path's last name is a link (a look at the host).
bool isLink(std::string_view path);

// Takes the file of that name away, if there is one.
void removeFile(const std::string& path);

// Paths as the host resolves them: absolute, the links of their folders
// followed as far as they exist, "." and ".." gone. Its own name is taken as
// it stands (the links of the last name are the caller's to follow). The
// working folder is learned once and each folder resolved once, by its text,
// so that a path costs the host no look of its own after the first of its
// folder.
class ResolvedPaths {
 public:
  std::string of(std::string_view path);
  // The file the path leads to, the links of its last name followed too
  // (a look at the host each time).
  std::string throughLinks(std::string_view path);

 private:
  std::string absolute(std::string_view path);
  std::string resolvedFolderOf(std::string_view path);

  std::optional<std::string> workingFolder_;
  // The resolved folder by the text a path names it with, up to and with
  // its last '/' ("" for the working folder).
  runtime::TextMap<std::string> folders_;
};

}  // namespace converter
