// A count as a message shows it to a person, its thousands grouped by
// commas (the reports of both programs' scripted runs).
//   groupedCount(2418) -> "2,418";  groupedCount(999) -> "999";  groupedCount(-1234567) ->
//   "-1,234,567"
#pragma once

#include <string>

namespace runtime {

std::string groupedCount(long long count);

}  // namespace runtime
