/*
 * Loads a library with dlopen and keeps the handle for symbol() to search; a failed load returns
 * nothing and puts the reason in why.
 */
#include "runtime/platform/shared_library.h"

#include <dlfcn.h>

namespace runtime::platform {

std::optional<SharedLibrary> SharedLibrary::open(const std::string& name, std::string& why) {
  // RTLD_NOW makes an unresolved function fail here, not at its first call.
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    why = error != nullptr ? error : name + ": cannot be loaded";
    return std::nullopt;
  }
  return SharedLibrary(handle);
}

void* SharedLibrary::symbol(const char* name) const {
  return ::dlsym(handle_, name);
}

}  // namespace runtime::platform
