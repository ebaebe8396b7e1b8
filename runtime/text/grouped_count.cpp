/*
 * Inserts commas into the bare digits, then puts the sign back.
 */
#include "runtime/text/grouped_count.h"

namespace runtime {

std::string groupedCount(long long count) {
  std::string digits = std::to_string(count < 0 ? -count : count);
  // Right to left, so insertions leave later positions valid: 1234567 gets commas at 4, then 1.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return count < 0 ? "-" + digits : digits;
}

}  // namespace runtime
