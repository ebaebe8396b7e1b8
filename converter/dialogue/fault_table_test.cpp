// The converter with a host error injected at each step of a conversion:
// the listing, the lookups and opens, every block of the quote file, its
// close, the DIF open, every record of the DIF file and its close; for each
// answer a disk can give. Every run ends where the trap sends it, then
// converts again and ends normally, with the quote file as it was, the DIF
// file whole and no host file left open.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "converter/dialogue/disk_error_trap.h"
#include "converter/testing/test_support.h"
#include "runtime/errors/errors.h"
#include "runtime/platform/posix/posix_folders.h"
#include "runtime/testing/fault_folders.h"

namespace converter {
namespace {

using runtime::ErrorCode;
using runtime::platform::OpenMode;
using runtime::testing::FaultFolders;
using testing::ProgramHarness;
using testing::Snapshot;
using Step = FaultFolders::Step;

// Twelve trading days: the quote file takes six blocks of 128 bytes and the
// DIF file several records.
std::string quoteFile() {
  std::vector<std::string> lines{"QVX  QUILLVALE EXPRESS CORP  DAILY HISTORICAL QUOTES", "",
                                 "DATE        HIGH      LOW       CLOSE     VOLUME (100S)",
                                 " --------  --------  --------  --------  --------"};
  for (int day = 1; day <= 12; ++day) {
    const std::string dd = (day < 10 ? "0" : "") + std::to_string(day);
    lines.push_back("01/" + dd + "/84    23 1/2    22 3/4    23 " + std::to_string(day % 8) +
                    "/8      " + std::to_string(6000 + day));
  }
  return testing::fileOf(lines);
}

const std::vector<std::string> kUpToTheListing{"x", "A"};
const std::vector<std::string> kUpToTheLoading{"x", "A", "QUOTES.TXT\r"};
const std::vector<std::string> kUpToTheWriting{"x", "A", "QUOTES.TXT\r", "\r"};
const std::vector<std::string> kFromTheDriveScreen{"A", "QUOTES.TXT\r", "\r", "n"};
const std::vector<std::string> kFromTheOutputPrompt{"\r", "n"};
constexpr std::string_view kDrivePrompt = "Select drive for data retrieval and storage: ";

struct Run {
  int status = -1;
  std::string quotes;
  std::string dif;
  FaultFolders::Step failedStep = Step::List;
  bool fired = false;
  int openFiles = -1;
  std::array<int, FaultFolders::kSteps> counts{};
};

// Where in a conversion each operation comes: the listing of the file
// screen, then the quote file's lookup, open, blocks and close, then the
// DIF file's lookup, open, records and close.
bool whileWriting(Step step, int n) {
  return (step == Step::List && n == 3) || (step == Step::Open && n == 2) || step == Step::Write ||
         (step == Step::Close && n == 2);
}

ErrorCode codeOf(Step step, int n, int hostError) {
  if (step == Step::Open) {
    const ErrorCode code = runtime::platform::errorFromHostOpen(
        hostError, n == 1 ? OpenMode::Read : OpenMode::Replace);
    return code == ErrorCode::DiskFull && n == 1 ? ErrorCode::DiskMediaError : code;
  }
  const ErrorCode code = runtime::platform::errorFromHost(hostError);
  // A read cannot find the disk full: that answer is a media error there. A
  // listing is a read, also the one that looks the DIF file up.
  const bool reading = step == Step::List || !whileWriting(step, n);
  if (code == ErrorCode::DiskFull && reading) return ErrorCode::DiskMediaError;
  return code;
}

std::string messageOf(ErrorCode code) {
  switch (code) {
    case ErrorCode::DiskNotReady:
      return std::string(kDiskNotReadyText);
    case ErrorCode::DiskFull:
      return std::string(kDiskFullText);
    case ErrorCode::FileNotFound:
      return std::string(kFileNotFoundText);
    default:
      return std::string(runtime::errorMessage(code));
  }
}

// One run with the fault: the n-th operation of the step answers hostError.
void runWithFault(const std::string& quotes, const std::string& dif, int hostError, Step step,
                  int n) {
  const ErrorCode code = codeOf(step, n, hostError);
  const bool writing = whileWriting(step, n);
  const bool toDriveScreen = !writing || code == ErrorCode::DiskNotReady;

  ProgramHarness h;
  h.host().writeFile("A/QUOTES.TXT", quotes);
  FaultFolders faults(h.host().folders);
  faults.failAt(step, n, hostError);
  h.useFolders(faults);
  h.answers(step == Step::List && n == 1 ? kUpToTheListing
            : writing                    ? kUpToTheWriting
                                         : kUpToTheLoading);
  h.answers(toDriveScreen ? kFromTheDriveScreen : kFromTheOutputPrompt);

  EXPECT_EQ(h.run(), 0);
  EXPECT_TRUE(faults.fired());
  EXPECT_EQ(faults.openFiles(), 0);
  EXPECT_EQ(h.host().readFile("A/QUOTES.TXT"), quotes);
  ASSERT_TRUE(h.host().hasFile("A/QUOTES.DIF"));
  EXPECT_EQ(h.host().readFile("A/QUOTES.DIF"), dif);

  // The message, paused on, then the screen the trap resumed at. (The
  // longer messages wrap: their first 60 characters are on one row.)
  const std::string message = messageOf(code).substr(0, 60);
  std::size_t at = h.indexOf(message);
  while (at < h.snapshots().size() && h.snapshots()[at].moment != Snapshot::Moment::Pause) {
    at = h.indexOf(message, at + 1);
  }
  ASSERT_LT(at, h.snapshots().size()) << message;
  std::size_t next = at + 1;
  while (next < h.snapshots().size() && h.snapshots()[next].moment != Snapshot::Moment::Wait) {
    ++next;
  }
  ASSERT_LT(next, h.snapshots().size());
  if (toDriveScreen) {
    EXPECT_TRUE(h.snapshots()[next].shows(kDrivePrompt));
  } else {
    EXPECT_EQ(h.snapshots()[next].row(8), "TRY AGAIN");
  }
}

TEST(ConverterFaults, EveryStepOfAConversionRecoversFromEveryDiskError) {
  const std::string quotes = quoteFile();

  // The run without a fault: how many operations of each kind, and the DIF.
  ProgramHarness clean;
  clean.host().writeFile("A/QUOTES.TXT", quotes);
  FaultFolders counting(clean.host().folders);
  clean.useFolders(counting);
  clean.answers({"x", "A", "QUOTES.TXT\r", "\r", "n"});
  ASSERT_EQ(clean.run(), 0);
  const std::string dif = clean.host().readFile("A/QUOTES.DIF");
  ASSERT_EQ(counting.count(Step::List), 3);
  ASSERT_EQ(counting.count(Step::Open), 2);
  ASSERT_EQ(counting.count(Step::Close), 2);
  ASSERT_GE(counting.count(Step::Read), 6);
  ASSERT_GE(counting.count(Step::Write), 6);

  FaultFolders::forEachFault(counting,
                             [&](Step step, int n, int hostError, const std::string& name) {
                               SCOPED_TRACE(name);
                               runWithFault(quotes, dif, hostError, step, n);
                             });
}

}  // namespace
}  // namespace converter
