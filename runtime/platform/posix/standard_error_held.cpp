#include "runtime/platform/standard_error_held.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace runtime::platform {
namespace {

// The innermost hold of each thread, or none.
thread_local StandardErrorHeld* gHeld = nullptr;

}  // namespace

// The stream stderr is put on: each write to the thread's hold, or to
// descriptor 2 whole (as an unbuffered stderr writes it), waiting out
// interruptions.
struct StandardErrorRoute {
  static ssize_t write(void*, const char* bytes, size_t size) {
    if (StandardErrorHeld* held = gHeld) {
      held->kept_.append(bytes, size);
      return static_cast<ssize_t>(size);
    }
    std::size_t done = 0;
    while (done < size) {
      const ssize_t put = ::write(STDERR_FILENO, bytes + done, size - done);
      if (put < 0) {
        if (errno == EINTR) continue;
        // Nothing went out: the C library then says the stream failed.
        return done == 0 ? -1 : static_cast<ssize_t>(done);
      }
      done += static_cast<std::size_t>(put);
    }
    return static_cast<ssize_t>(done);
  }

  static bool route() {
    std::FILE* routed = ::fopencookie(nullptr, "w", {nullptr, &write, nullptr, nullptr});
    if (routed == nullptr) return false;
    std::setvbuf(routed, nullptr, _IONBF, 0);
    // What the old stream still holds goes out first (stderr is unbuffered,
    // so nothing, unless the program made it otherwise).
    std::fflush(stderr);
    // The GNU C library makes stderr a variable a program may set; the old
    // stream stays open, for whoever took it before.
    stderr = routed;
    return true;
  }
};

void routeStandardError() {
  static const bool routed = StandardErrorRoute::route();
  (void)routed;
}

StandardErrorHeld::StandardErrorHeld() : outer_(gHeld) {
  routeStandardError();
  gHeld = this;
}

StandardErrorHeld::~StandardErrorHeld() {
  gHeld = outer_;
}

}  // namespace runtime::platform
