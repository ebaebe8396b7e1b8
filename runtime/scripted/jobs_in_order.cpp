/*
 * Worker threads claim indexes in order under one mutex and run the bodies unlocked, leaving each
 * outcome in a ring of slots. The caller's await moves the window of startable jobs on and
 * collects that outcome.
 */
#include "runtime/scripted/jobs_in_order.h"

#include <algorithm>
#include <utility>

namespace runtime {

JobsInOrder::JobsInOrder(std::size_t count, int workers,
                         std::function<void(std::size_t index)> body)
    : count_(count),
      slots_(2 * static_cast<std::size_t>(std::max(workers, 1))),
      body_(std::move(body)),
      done_(slots_, 0),
      thrown_(slots_) {
  const std::size_t threads = std::min(static_cast<std::size_t>(std::max(workers, 1)), count);
  workers_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

JobsInOrder::~JobsInOrder() {
  {
    // Set under the lock, so that no worker misses it between testing its condition and going to
    // sleep.
    const std::lock_guard held(lock_);
    stopping_ = true;
  }
  started_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void JobsInOrder::work() {
  std::unique_lock held(lock_);
  for (;;) {
    // With 4 workers and 8 slots, jobs 0 to 7 may start while letGo_ is 0; job 8 reuses slot 0 and
    // needs await(1) first.
    started_.wait(held, [&] { return stopping_ || next_ >= count_ || next_ < letGo_ + slots_; });
    if (stopping_ || next_ >= count_) return;
    const std::size_t index = next_++;
    held.unlock();
    std::exception_ptr thrown;
    try {
      body_(index);
    } catch (...) {
      thrown = std::current_exception();
    }
    held.lock();
    done_[index % slots_] = 1;
    thrown_[index % slots_] = std::move(thrown);
    finished_.notify_one();
  }
}

void JobsInOrder::await(std::size_t index) {
  std::unique_lock held(lock_);
  if (index > letGo_) {
    letGo_ = index;
    started_.notify_all();
  }
  const std::size_t slot = index % slots_;
  finished_.wait(held, [&] { return done_[slot] != 0; });
  // Cleared for job index + slots_, whose await would otherwise return before its body had ended.
  done_[slot] = 0;
  if (std::exception_ptr thrown = std::exchange(thrown_[slot], nullptr)) {
    std::rethrow_exception(thrown);
  }
}

}  // namespace runtime
