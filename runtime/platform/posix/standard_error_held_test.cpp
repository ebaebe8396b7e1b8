#include "runtime/platform/standard_error_held.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "runtime/testing/child_process.h"

namespace runtime::platform {
namespace {

using testing::ChildStart;
using testing::runChild;

// In a child of its own, as the C library's stderr is the whole process's:
// what a holding thread writes to stderr is kept, what another thread writes
// meanwhile goes out, in order, and once the hold is gone the holding
// thread's writes go out too; a hold inside a hold keeps its own.
TEST(StandardErrorHeld, KeepsWhatItsThreadWritesAndNoOtherThreads) {
  ChildStart start;
  start.function = [] {
    std::string kept;
    std::string inner;
    {
      const StandardErrorHeld held;
      std::fprintf(stderr, "[ERROR] held %d\n", 1);
      std::thread other([] { std::fprintf(stderr, "from another thread\n"); });
      other.join();
      {
        const StandardErrorHeld within;
        std::fputs("within\n", stderr);
        inner = within.kept();
      }
      std::fputs("held again\n", stderr);
      kept = held.kept();
    }
    std::fputs("after\n", stderr);
    std::printf("kept [%s] inner [%s]", kept.c_str(), inner.c_str());
    return 0;
  };
  const testing::ChildRun run = runChild(start);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "from another thread\nafter\n");
  EXPECT_EQ(run.out, "kept [[ERROR] held 1\nheld again\n] inner [within\n]");
}

}  // namespace
}  // namespace runtime::platform
