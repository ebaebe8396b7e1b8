// A library that writes messages of its own to the C library's stderr
// (libxlsxwriter 1.1.4 prints "[ERROR] workbook_close(): ..." there before
// it returns the failure) is called while one of these lives on the
// calling thread: what that thread writes to stderr meanwhile is kept here
// instead, and reaches standard error only as the caller says it, in its
// own words. What other threads write goes out as it comes, so a job on
// one thread never loses another's lines.
//
//   StandardErrorHeld held;
//   library_call();          // fprintf(stderr, "[ERROR] ...") on this thread
//   held.kept()              // -> "[ERROR] ...", and nothing reached fd 2
//
// The first one made (or routeStandardError()) puts the C library's
// stderr, once for the process, on a stream that sends each write either
// to the thread's hold or on to descriptor 2 as stderr did (unbuffered,
// every byte in order); a program that calls such a library routes it
// before it starts other threads. Made by platform/posix.
#pragma once

#include <string>

namespace runtime::platform {

// Routes stderr as above, once; later calls do nothing.
void routeStandardError();

class StandardErrorHeld {
 public:
  StandardErrorHeld();
  // What it kept is gone with it; an outer one on the thread holds again.
  ~StandardErrorHeld();
  StandardErrorHeld(const StandardErrorHeld&) = delete;
  StandardErrorHeld& operator=(const StandardErrorHeld&) = delete;

  // What the thread wrote to stderr while this was the innermost hold.
  const std::string& kept() const { return kept_; }

 private:
  friend struct StandardErrorRoute;
  std::string kept_;
  StandardErrorHeld* outer_;
};

}  // namespace runtime::platform
