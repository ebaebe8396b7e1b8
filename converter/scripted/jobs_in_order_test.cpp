#include "converter/scripted/jobs_in_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <stdexcept>
#include <vector>

namespace converter {
namespace {

struct Shape {
  std::size_t count;
  int workers;
};

// Every job is handed back in its turn with what its own body put in its
// slot, and no body starts while more than slots() jobs would be held.
TEST(JobsInOrder, HandsEachJobBackInOrderWithinItsSlots) {
  for (const Shape shape : {Shape{0, 4}, Shape{1, 4}, Shape{3, 1}, Shape{7, 2}, Shape{100, 4},
                            Shape{257, 16}, Shape{50, 0}}) {
    SCOPED_TRACE(testing::Message() << shape.count << " jobs, " << shape.workers << " workers");
    std::atomic<std::size_t> letGo = 0;
    std::atomic<bool> overrun = false;
    std::vector<std::size_t> slot;
    std::atomic<std::size_t> ran = 0;
    std::optional<JobsInOrder> jobs;
    slot.resize(JobsInOrder::slotsFor(shape.workers));
    jobs.emplace(shape.count, shape.workers, [&](std::size_t i) {
      if (i >= letGo.load() + slot.size()) overrun = true;
      slot[i % slot.size()] = i + 1000;
      ++ran;
    });
    ASSERT_EQ(jobs->slots(), slot.size());
    for (std::size_t i = 0; i < shape.count; ++i) {
      letGo = i;  // before the wait, which lets the next bodies start
      jobs->await(i);
      EXPECT_EQ(slot[i % slot.size()], i + 1000);
    }
    jobs.reset();
    EXPECT_EQ(ran.load(), shape.count);
    EXPECT_FALSE(overrun.load());
  }
}

TEST(JobsInOrder, WhatABodyThrowsIsThrownInItsTurn) {
  std::vector<int> seen;
  JobsInOrder jobs(6, 3, [](std::size_t i) {
    if (i == 4) throw std::runtime_error("job 4");
  });
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NO_THROW(jobs.await(i));
  EXPECT_THROW(jobs.await(4), std::runtime_error);
  EXPECT_NO_THROW(jobs.await(5));
}

// Left early (a signal ended the run): no body starts beyond the slots, and
// the workers are joined.
TEST(JobsInOrder, LeftEarlyStartsNoMoreBodies) {
  std::atomic<std::size_t> ran = 0;
  std::size_t slots = 0;
  {
    JobsInOrder jobs(1000, 2, [&](std::size_t) { ++ran; });
    slots = jobs.slots();
    jobs.await(0);
    jobs.await(1);
  }
  // Jobs 0 and 1 handed back, 0 let go of: only jobs 1 .. slots could start.
  EXPECT_GE(ran.load(), 2u);
  EXPECT_LE(ran.load(), 1 + slots);
  EXPECT_LT(1 + slots, 1000u);
}

}  // namespace
}  // namespace converter
