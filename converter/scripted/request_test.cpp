#include "converter/scripted/request.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace converter {
namespace {

TEST(ScriptedRequest, TheDefaultJobsFollowTheProcessorsAndTheBytesOfTheFiles) {
  constexpr std::uint64_t kB = 1024;
  struct Case {
    OutputFormat format;
    int processors;
    std::uint64_t bytesAFile;
    int jobs;
  };
  const Case cases[] = {
      // Workbooks: every processor, at most 16.
      {OutputFormat::Xlsx, 15, 4 * kB, 15},
      {OutputFormat::Xlsx, 15, 0, 15},
      {OutputFormat::Xlsx, 32, 51 * kB, 16},
      {OutputFormat::Xlsx, 2, 51 * kB, 2},
      // DIF and CSV: the calling thread and a worker for each 6 kB, at
      // least 4; the example's size (4 kB), 240 days (12 kB), 500 days
      // (25 kB), 1,000 days (51 kB).
      {OutputFormat::Dif, 15, 4 * kB, 4},
      {OutputFormat::Csv, 15, 12 * kB, 4},
      {OutputFormat::Dif, 15, 18 * kB, 4},
      {OutputFormat::Dif, 15, 18 * kB + 1, 5},
      {OutputFormat::Csv, 15, 25 * kB, 6},
      {OutputFormat::Dif, 15, 51 * kB, 10},
      {OutputFormat::Csv, 15, 1000 * kB, 15},
      {OutputFormat::Dif, 64, 1000 * kB, 16},
      {OutputFormat::Dif, 15, 0, 4},
      // Never more than the processors (taskset, a container's CPU set).
      {OutputFormat::Dif, 4, 51 * kB, 4},
      {OutputFormat::Dif, 2, 4 * kB, 2},
      {OutputFormat::Dif, 1, 51 * kB, 1},
      {OutputFormat::Xlsx, 1, 4 * kB, 1},
      {OutputFormat::Csv, 0, 4 * kB, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.format) << ", " << c.processors
                                    << " processors, " << c.bytesAFile << " bytes");
    EXPECT_EQ(defaultJobs(c.format, c.processors, c.bytesAFile), c.jobs);
  }
}

}  // namespace
}  // namespace converter
