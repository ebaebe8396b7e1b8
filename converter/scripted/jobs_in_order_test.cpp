#include "converter/scripted/jobs_in_order.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace converter {
namespace {

struct Shape {
  std::size_t count;
  int workers;
};

// Every job is handed back in order with the result its own body made,
// whole (a result that can only be moved), and no body starts while more
// than the window's jobs would be held.
TEST(JobsInOrder, HandsEachJobBackInOrderWithinItsWindow) {
  for (const Shape shape : {Shape{0, 4}, Shape{1, 4}, Shape{3, 1}, Shape{7, 2}, Shape{100, 4},
                            Shape{257, 16}, Shape{50, 0}}) {
    SCOPED_TRACE(testing::Message() << shape.count << " jobs, " << shape.workers << " workers");
    const std::size_t window = JobWindow::windowFor(shape.workers);
    std::atomic<std::size_t> released = 0;
    std::atomic<bool> overrun = false;
    std::atomic<std::size_t> ran = 0;
    std::optional<JobsInOrder<std::unique_ptr<std::size_t>>> jobs;
    jobs.emplace(shape.count, shape.workers, [&](std::size_t i) {
      if (i >= released.load() + window) overrun = true;
      ++ran;
      return std::make_unique<std::size_t>(i + 1000);
    });
    for (std::size_t i = 0; i < shape.count; ++i) {
      released = i;  // before the take, which lets the next bodies start
      const std::unique_ptr<std::size_t> result = jobs->take(i);
      ASSERT_TRUE(result);
      EXPECT_EQ(*result, i + 1000);
    }
    jobs.reset();
    EXPECT_EQ(ran.load(), shape.count);
    EXPECT_FALSE(overrun.load());
  }
}

// A caller that does something while it waits does it between steps of a
// wait, only while the job has not ended, and gets the result as ever.
TEST(JobsInOrder, ATimedTakeCallsBackWhileTheJobRuns) {
  std::mutex lock;
  std::condition_variable changed;
  bool goOn = false;
  JobsInOrder<int> jobs(3, 2, [&](std::size_t i) {
    if (i == 1) {
      std::unique_lock held(lock);
      changed.wait(held, [&] { return goOn; });
    }
    return static_cast<int>(i) + 10;
  });
  int calls = 0;
  EXPECT_EQ(jobs.take(0), 10);
  // Job 1 ends only once the caller has been called back three times.
  EXPECT_EQ(jobs.take(1, std::chrono::milliseconds(1),
                      [&] {
                        if (++calls == 3) {
                          const std::lock_guard held(lock);
                          goOn = true;
                          changed.notify_all();
                        }
                      }),
            11);
  EXPECT_GE(calls, 3);
  const int before = calls;
  // A job that ends within the step: no call back.
  EXPECT_EQ(jobs.take(2, std::chrono::seconds(60), [&] { ++calls; }), 12);
  EXPECT_EQ(calls, before);
}

TEST(JobsInOrder, WhatABodyThrowsIsThrownWhereItsResultIsTaken) {
  JobsInOrder<int> jobs(6, 3, [](std::size_t i) {
    if (i == 4) throw std::runtime_error("job 4");
    return static_cast<int>(i);
  });
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(jobs.take(i), static_cast<int>(i));
  EXPECT_THROW(jobs.take(4), std::runtime_error);
  EXPECT_EQ(jobs.take(5), 5);
}

// The bodies run at once: job 0 can end only once job 5, a later run of
// jobs, has begun, which a caller or workers that ran them one after
// another would never reach.
TEST(JobsInOrder, BodiesRunAtOnceWhileTheCallerWaits) {
  std::mutex lock;
  std::condition_variable changed;
  bool fifthBegun = false;
  JobsInOrder<bool> jobs(8, 2, [&](std::size_t i) {
    std::unique_lock held(lock);
    if (i == 5) {
      fifthBegun = true;
      changed.notify_all();
    }
    if (i != 0) return true;
    return changed.wait_for(held, std::chrono::seconds(10), [&] { return fifthBegun; });
  });
  for (std::size_t i = 0; i < 8; ++i) EXPECT_TRUE(jobs.take(i)) << i;
}

// A result that counts how many of its kind are alive.
struct Counted {
  explicit Counted(std::atomic<int>& count) : alive(&count) { ++count; }
  Counted(Counted&& other) noexcept : alive(std::exchange(other.alive, nullptr)) {}
  Counted& operator=(Counted&&) = delete;
  ~Counted() {
    if (alive != nullptr) --*alive;
  }
  std::atomic<int>* alive;
};

// Left early (a signal ended the run): no body starts beyond the window,
// the workers are joined, and every result not taken goes with them.
TEST(JobsInOrder, LeftEarlyStartsNoMoreBodiesAndLeavesNoResult) {
  std::atomic<std::size_t> ran = 0;
  std::atomic<int> alive = 0;
  const std::size_t window = JobWindow::windowFor(2);
  {
    JobsInOrder<Counted> jobs(1000, 2, [&](std::size_t) {
      ++ran;
      return Counted(alive);
    });
    jobs.take(0);
    jobs.take(1);
  }
  // Jobs 0 and 1 taken, 0 released: only jobs 1 .. window could start.
  EXPECT_GE(ran.load(), 2u);
  EXPECT_LE(ran.load(), 1 + window);
  EXPECT_EQ(alive.load(), 0);
}

}  // namespace
}  // namespace converter
