#include "converter/scripted/jobs_in_order.h"

#include <algorithm>
#include <utility>

namespace converter {

JobsInOrder::JobsInOrder(std::size_t count, int workers,
                         std::function<void(std::size_t index)> body)
    : count_(count),
      slots_(slotsFor(workers)),
      body_(std::move(body)),
      done_(std::make_unique<std::atomic<unsigned char>[]>(slots_)),
      thrown_(slots_) {
  // The caller is one of the workers: it runs bodies while it would wait.
  const std::size_t threads = std::min(static_cast<std::size_t>(std::max(workers, 1)) - 1, count);
  workers_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

JobsInOrder::~JobsInOrder() {
  {
    const std::lock_guard held(lock_);
    stopping_ = true;
  }
  started_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

std::size_t JobsInOrder::takeable() const {
  const std::size_t left = count_ - next_;
  const std::size_t room = letGo_ + slots_ - next_;
  // A whole run, or the last jobs there are.
  const std::size_t wanted = std::min(kRun, left);
  return room >= wanted ? wanted : 0;
}

void JobsInOrder::run(std::size_t first, std::size_t end) {
  for (std::size_t index = first; index < end; ++index) {
    std::exception_ptr thrown;
    try {
      body_(index);
    } catch (...) {
      thrown = std::current_exception();
    }
    const std::size_t slot = index % slots_;
    thrown_[slot] = std::move(thrown);
    done_[slot].store(1);
    // The caller, asleep for this job, is woken under the lock it waits
    // with; while it is not, the lock is left alone.
    if (awaited_.load() == index) {
      const std::lock_guard held(lock_);
      finished_.notify_one();
    }
  }
}

void JobsInOrder::work() {
  for (;;) {
    std::size_t first = 0;
    std::size_t end = 0;
    {
      std::unique_lock held(lock_);
      ++idle_;
      started_.wait(held, [&] { return stopping_ || next_ >= count_ || takeable() != 0; });
      --idle_;
      if (stopping_ || next_ >= count_) return;
      first = next_;
      end = next_ += takeable();
    }
    run(first, end);
  }
}

void JobsInOrder::await(std::size_t index) {
  const std::size_t slot = index % slots_;
  {
    std::unique_lock held(lock_);
    letGo_ = std::max(letGo_, index);
    // Idle workers are woken when a run fits.
    if (idle_ != 0 && takeable() != 0) started_.notify_all();
  }
  while (done_[slot].load() == 0) {
    std::unique_lock held(lock_);
    if (done_[slot].load() != 0) break;
    // Rather than wait, the caller runs the next job itself, one at a time,
    // so that the job it awaits is handed back soon after it ends (a run of
    // its own would hold it back); it waits only when no job is left to take
    // (its own among them: it never waits for a job no one is taking).
    if (next_ < count_ && letGo_ + slots_ > next_) {
      const std::size_t first = next_++;
      held.unlock();
      run(first, first + 1);
      continue;
    }
    awaited_.store(index);
    finished_.wait(held, [&] { return done_[slot].load() != 0; });
    awaited_.store(kNone);
  }
  done_[slot].store(0);
  if (std::exception_ptr thrown = std::exchange(thrown_[slot], nullptr)) {
    std::rethrow_exception(thrown);
  }
}

}  // namespace converter
