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
//   ResolvedPaths paths(host);  paths.of("a/./Q.DIF") -> "/home/u/work/a/Q.DIF"
#pragma once

#include <string>
#include <string_view>

#include "runtime/platform/host_paths.h"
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

// A path below a folder: the two joined by one '/' where the folder does not
// end in one.
//   ("out", "1984/IBM.csv") -> "out/1984/IBM.csv";  ("out/", "Q.DIF") -> "out/Q.DIF";
//   ("", "Q.DIF") -> "Q.DIF"
std::string joinedPath(std::string_view folder, std::string_view relative);

// Paths as the host resolves them (HostPaths::resolved): absolute, the
// links of their folders followed as far as they exist, "." and ".." gone.
// Its own name is taken as it stands (the links of the last name are the
// caller's to follow). Each folder is resolved once, by its text, so that a
// path costs no system call of its own after the first of its folder.
//   of("link/Q.TXT") (link a link to real) -> "/home/u/work/real/Q.TXT"
//   of("real/L.TXT") (L.TXT a link)        -> "/home/u/work/real/L.TXT"
class ResolvedPaths {
 public:
  explicit ResolvedPaths(runtime::platform::HostPaths& host) : host_(host) {}

  std::string of(std::string_view path);
  // The file the path leads to, the links of its last name followed too
  // (system calls each time).
  //   throughLinks("real/L.TXT") (L.TXT a link to Q.TXT) -> "/home/u/work/real/Q.TXT"
  std::string throughLinks(std::string_view path);

 private:
  runtime::platform::HostPaths& host_;
  // The resolved folder by the text a path names it with, up to and with
  // its last '/' ("" for the working folder).
  runtime::TextMap<std::string> folders_;
};

}  // namespace converter
