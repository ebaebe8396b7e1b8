#include "converter/scripted/jobs_in_order.h"

#include <algorithm>
#include <system_error>

namespace converter {

JobWindow::JobWindow(std::size_t count, int workers, std::function<void(std::size_t index)> run)
    : count_(count),
      window_(windowFor(workers)),
      run_(std::move(run)),
      awaited_(count),
      ended_(window_, 0) {
  const std::size_t threads = std::min(static_cast<std::size_t>(std::max(workers, 1)), count);
  workers_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error& refused) {
      // The host makes no more threads (a limit of processes or of memory):
      // the work is the threads there are.
      refusal_ = refused.code().value();
      break;
    }
  }
}

JobWindow::~JobWindow() {
  {
    const std::lock_guard held(lock_);
    stopping_ = true;
  }
  room_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

std::size_t JobWindow::takeable() const {
  const std::size_t left = count_ - next_;
  const std::size_t room = released_ + window_ - next_;
  // A whole run, or the last jobs there are.
  const std::size_t wanted = std::min(kRun, left);
  return room >= wanted ? wanted : 0;
}

void JobWindow::work() {
  std::unique_lock held(lock_);
  for (;;) {
    ++idle_;
    room_.wait(held, [&] { return stopping_ || next_ >= count_ || takeable() != 0; });
    --idle_;
    if (stopping_ || next_ >= count_) return;
    const std::size_t first = next_;
    const std::size_t end = next_ += takeable();
    // Room for more: another worker takes the next run.
    if (idle_ != 0 && takeable() != 0) room_.notify_one();
    held.unlock();
    for (std::size_t index = first; index < end; ++index) {
      run_(index);
      const std::lock_guard ended(lock_);
      ended_[index % window_] = 1;
      // The caller, asleep for this job, is woken.
      if (awaited_ == index) finished_.notify_one();
    }
    held.lock();
  }
}

void JobWindow::await(std::size_t index, std::chrono::nanoseconds step,
                      const std::function<void()>& whileWaiting) {
  const std::size_t slot = index % window_;
  std::unique_lock held(lock_);
  released_ = std::max(released_, index);
  // Idle workers are woken once half the window is free (or all the jobs
  // left fit), not for every job taken: a wake-up costs the caller more
  // than a small job's commit. The one woken wakes the next while runs fit.
  const std::size_t room = released_ + window_ - next_;
  if (idle_ != 0 && takeable() != 0 && room >= std::min(window_ / 2, count_ - next_)) {
    room_.notify_one();
  }
  if (ended_[slot] == 0) {
    awaited_ = index;
    const auto ended = [&] { return ended_[slot] != 0; };
    if (whileWaiting) {
      while (!finished_.wait_for(held, step, ended)) {
        // awaited_ stays this job's meanwhile: its end still wakes the wait.
        held.unlock();
        whileWaiting();
        held.lock();
      }
    } else {
      finished_.wait(held, ended);
    }
    awaited_ = count_;
  }
  ended_[slot] = 0;
}

}  // namespace converter
