#include "filter/copy_loop.h"

namespace filter {
namespace {

// Steps 4 and 5 of a pass on each byte, written so that the compiler makes
// vector code of it (no table: a table look-up is one load a byte).
template <bool kFold, bool kUpper>
inline void oneForOneBody(const std::uint8_t* from, char8_t* to, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t code = from[i];
    if constexpr (kFold) code = static_cast<std::uint8_t>(code & 0x7F);
    if constexpr (kUpper) {
      const bool lower = static_cast<std::uint8_t>(code - 'a') < 26;
      code = static_cast<std::uint8_t>(code - (lower ? 32 : 0));
    }
    to[i] = static_cast<char8_t>(code);
  }
}

// Each made twice where GCC can choose at run time: for AVX2, and for the
// SSE2 every x86-64 has.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define FILTER_WIDER_WHERE_THERE [[gnu::target_clones("avx2", "default")]]
#else
#define FILTER_WIDER_WHERE_THERE
#endif

FILTER_WIDER_WHERE_THERE void copyAsItIs(const std::uint8_t* from, char8_t* to, std::size_t count) {
  oneForOneBody<false, false>(from, to, count);
}
FILTER_WIDER_WHERE_THERE void upper(const std::uint8_t* from, char8_t* to, std::size_t count) {
  oneForOneBody<false, true>(from, to, count);
}
FILTER_WIDER_WHERE_THERE void foldHigh(const std::uint8_t* from, char8_t* to, std::size_t count) {
  oneForOneBody<true, false>(from, to, count);
}
FILTER_WIDER_WHERE_THERE void foldHighUpper(const std::uint8_t* from, char8_t* to,
                                            std::size_t count) {
  oneForOneBody<true, true>(from, to, count);
}

}  // namespace

OneForOne oneForOneOf(const FilterOptions& options) {
  if (options.filterControl || options.truncateHigh || options.expandCr || options.compressCrLf) {
    return {};
  }
  if (options.foldHigh) return {options.toUpper ? foldHighUpper : foldHigh, true};
  return {options.toUpper ? upper : copyAsItIs, false};
}

}  // namespace filter
