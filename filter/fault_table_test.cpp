// The filter with a host error injected at each of its steps: the source's
// lookup, open and close in the dialogue, its open by record, the output's
// open, every block read, every record written, the end mark's record and
// the closes at the end; for each answer a disk can give. With no trap armed
// every run ends in the standard report (status 1) naming the error, with
// the source as it was, the output holding the records written before the
// failure, and no host file left open.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "filter/filter.h"
#include "runtime/errors/errors.h"
#include "runtime/platform/posix/posix_folders.h"
#include "runtime/testing/fault_folders.h"
#include "runtime/testing/test_host.h"

namespace filter {
namespace {

using runtime::ErrorCode;
using runtime::platform::OpenMode;
using runtime::testing::FaultFolders;
using runtime::testing::TestHost;
using Step = FaultFolders::Step;

// Every question answered no: a plain copy. Typed ahead of the run.
const std::string kKeys = "IN.TXT\rOUT.TXT\rnnnnnnn";

// 600 bytes of text and the end-of-file character: five blocks to read and
// five records to write.
std::string source() {
  std::string text;
  for (int i = 0; i < 600; ++i)
    text.push_back(i % 60 == 59 ? '\r' : static_cast<char>('a' + i % 26));
  return text + "\x1a";
}

// The operations in the order the filter makes them: the dialogue looks the
// source up, opens it for input and closes it; then looks it up and opens it
// by record, looks the output up and opens it; the copy reads blocks and
// writes records; the end closes the source, then the output (whose end
// mark goes out with its last record).
ErrorCode codeOf(Step step, int n, int hostError) {
  const ErrorCode code = runtime::platform::errorFromHost(hostError);
  const bool reading = step == Step::List || step == Step::Read || (step == Step::Open && n == 1) ||
                       (step == Step::Close && n == 1);
  if (step == Step::Open) {
    const OpenMode modes[] = {OpenMode::Read, OpenMode::Update, OpenMode::Replace};
    const ErrorCode opened =
        runtime::platform::errorFromHostOpen(hostError, modes[static_cast<std::size_t>(n - 1)]);
    return opened == ErrorCode::DiskFull && reading ? ErrorCode::DiskMediaError : opened;
  }
  return code == ErrorCode::DiskFull && reading ? ErrorCode::DiskMediaError : code;
}

void runWithFault(const std::string& copied, int hostError, Step step, int n) {
  TestHost t;
  t.writeFile("IN.TXT", source());
  FaultFolders faults(t.folders);
  faults.failAt(step, n, hostError);
  runtime::platform::Host host{t.terminal, t.clock, faults};
  t.type(kKeys);

  EXPECT_EQ(runtime::runProgram(host, filter::run), 1);
  EXPECT_TRUE(faults.fired());
  EXPECT_EQ(faults.openFiles(), 0);
  EXPECT_EQ(t.readFile("IN.TXT"), source());
  const std::string_view message = runtime::errorMessage(codeOf(step, n, hostError));
  bool shown = false;
  for (int row = 1; row <= runtime::kRows; ++row) {
    shown = shown || t.rowTrimmed(row).find(message) == 0;
  }
  EXPECT_TRUE(shown) << message;
  if (step == Step::Write) {
    // The records before the one refused, and no end mark.
    EXPECT_EQ(t.readFile("OUT.TXT"), copied.substr(0, static_cast<std::size_t>(n - 1) * 128));
  }
}

TEST(FilterFaults, EveryStepEndsInTheStandardReportWithTheSourceUnchanged) {
  // The run without a fault: how many operations of each kind, and the copy.
  TestHost clean;
  clean.writeFile("IN.TXT", source());
  FaultFolders counting(clean.folders);
  runtime::platform::Host host{clean.terminal, clean.clock, counting};
  clean.type(kKeys);
  ASSERT_EQ(runtime::runProgram(host, filter::run), 0);
  const std::string copied = clean.readFile("OUT.TXT");
  ASSERT_EQ(counting.count(Step::List), 3);
  ASSERT_EQ(counting.count(Step::Open), 3);
  ASSERT_EQ(counting.count(Step::Close), 3);
  ASSERT_EQ(counting.count(Step::Read), 5);
  ASSERT_EQ(counting.count(Step::Write), 5);

  FaultFolders::forEachFault(counting,
                             [&](Step step, int n, int hostError, const std::string& name) {
                               SCOPED_TRACE(name);
                               runWithFault(copied, hostError, step, n);
                             });
}

}  // namespace
}  // namespace filter
