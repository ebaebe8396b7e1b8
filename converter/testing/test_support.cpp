/*
 * Runs the converter for tests, whole through the shared harness or one part between startup and
 * endProgram.
 */
#include "converter/testing/test_support.h"

#include "converter/dialogue/screens.h"
#include "runtime/system.h"

namespace converter::testing {

ProgramHarness::ProgramHarness() : runtime::testing::ProgramHarness(converter::run) {}

std::string fileOf(const std::vector<std::string>& lines) {
  std::string bytes;
  // No lines give an empty file; {"A", ""} gives "A\r\n\r\n".
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

int runPart(runtime::testing::TestHost& host, const std::function<void(Program&)>& part) {
  return host.run([&](runtime::System& system) {
    // Lives only for this run, so `part` must keep no reference to it.
    Program program{system, {}, {}};
    startup(program);
    part(program);
    system.endProgram();
  });
}

}  // namespace converter::testing
