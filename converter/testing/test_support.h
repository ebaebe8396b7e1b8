// What the converter's tests share: the program harness running the
// converter (runtime/testing/program_harness.h), a part of the program run
// alone, and the shorthands for quote files and table rows.
//
//   ProgramHarness h;                        // the converter, drive A made
//   h.host().writeFile("A/QUOTES.TXT", fileOf({"IBM 45 1/8"}));
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "converter/dialogue/program.h"
#include "converter/capture/quote_table.h"
#include "converter/testing/tables.h"
#include "runtime/testing/program_harness.h"
#include "runtime/testing/test_host.h"

namespace converter::testing {

using runtime::testing::kAnswerSpacing;
using runtime::testing::screenOf;
using runtime::testing::Snapshot;

// The program harness with the converter as its program.
class ProgramHarness : public runtime::testing::ProgramHarness {
 public:
  ProgramHarness();
};

// The text marker as a string, short for building table rows in tests:
// M + "01/03/84" is a date cell.
inline const std::string M(1, kTextMarker);

// A quote file's bytes: the lines joined by CR LF, each line ended.
std::string fileOf(const std::vector<std::string>& lines);

// Runs a part of the converter on the host: the program is set up as at
// start-up (settings made, trap armed, screen cleared), then `part` runs with
// it, then the program ends. The exit status.
int runPart(runtime::testing::TestHost& host, const std::function<void(Program&)>& part);

}  // namespace converter::testing
