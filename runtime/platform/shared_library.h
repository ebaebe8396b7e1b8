// A shared library loaded while the program runs, rather than by the
// dynamic linker before it starts: for a library that only some runs use,
// whose loading and relocation would otherwise be every run's start-up.
// Made by the host layer (posix/shared_library.cpp: dlopen).
//   std::string why;
//   const std::optional<SharedLibrary> library = SharedLibrary::open("libz.so.1", why);
//   auto* crc = reinterpret_cast<unsigned long (*)(unsigned long, const unsigned char*, unsigned)>(
//       library->symbol("crc32"));                      // nullptr when it has none
//   decltype(&::crc32) crc32 = nullptr;
//   library->take("crc32", crc32, why);                // false, why said, when it has none
#pragma once

#include <optional>
#include <string>

namespace runtime::platform {

class SharedLibrary {
 public:
  // The library by its file name (looked for where the dynamic linker
  // looks), or nothing with why set to the host's reason. It stays loaded
  // until the program ends.
  static std::optional<SharedLibrary> open(const std::string& name, std::string& why);

  // The address of the library's symbol, or nullptr where it has none.
  void* symbol(const char* name) const;

  // Sets function to the library's function of that name, and answers
  // whether it has one; where it has none, why names the first function
  // missing (a library takes many, and the first is reason enough).
  template <typename Function>
  bool take(const char* name, Function& function, std::string& why) const {
    function = reinterpret_cast<Function>(symbol(name));
    if (function == nullptr && why.empty()) why = std::string(name) + " is not in the library";
    return function != nullptr;
  }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

// A library's functions, taken once for the process: all of them, or none
// and the reason.
template <typename Functions>
struct LoadedFunctions {
  std::optional<Functions> functions;
  std::string why;

  // The functions, or nullptr with whyNot (where given) set to the reason.
  const Functions* functionsOr(std::string* whyNot) const {
    if (!functions && whyNot != nullptr) *whyNot = why;
    return functions ? &*functions : nullptr;
  }
};

}  // namespace runtime::platform
