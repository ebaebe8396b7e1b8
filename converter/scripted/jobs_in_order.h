// The bodies of many jobs run on worker threads, each one's result handed
// to the caller in the jobs' order, so that whatever follows a body (what
// the user sees, what is named) happens on the caller's thread, job after
// job, as if they had run one after the other.
//
// At most window() jobs are held at a time, running or done and waiting to
// be taken: a worker starts job i only once the caller has taken job
// i - window(). Workers take a few jobs in a row at a time and are woken
// only when there is room for that many, so that a small job costs a
// wake-up only now and then.
//
//   JobsInOrder<std::string> jobs(files.size(), 4, [&](std::size_t i) { return convert(i); });
//   for (std::size_t i = 0; i < files.size(); ++i) {
//     std::string result = jobs.take(i);   // body(i) has returned; its result, whole
//     ...
//   }
//   // left early (a signal): the destructor starts no more bodies, joins the
//   // workers once the running ones have ended, then the results not taken go
//
// The caller may do something of its own while it waits (redraw a progress
// line): take(i, step, whileWaiting) sleeps in steps, calling whileWaiting
// after each step that passed without the job's end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace converter {

// The threads of a JobsInOrder and the order they keep, whatever the jobs'
// results: run(i) is called once for every job, on a worker.
class JobWindow {
 public:
  // A worker takes this many jobs in a row at a time.
  static constexpr std::size_t kRun = 4;
  // The jobs held at a time: two runs of them for each worker.
  static std::size_t windowFor(int workers) {
    return 2 * kRun * static_cast<std::size_t>(workers < 1 ? 1 : workers);
  }

  // Starts `workers` threads (at least 1, never more than count) that run
  // run(0) .. run(count - 1), at most windowFor(workers) jobs past the one
  // the caller waits for. Where the host makes fewer threads than asked
  // for, those it made share the work (threads(), refusal()); with none,
  // no job is run, and the caller runs them itself.
  JobWindow(std::size_t count, int workers, std::function<void(std::size_t index)> run);
  // Starts no more jobs, and joins the workers once the running ones have
  // ended.
  ~JobWindow();
  JobWindow(const JobWindow&) = delete;
  JobWindow& operator=(const JobWindow&) = delete;

  std::size_t window() const { return window_; }
  // The threads made, and the host's error number for the first that it
  // would not make (0 when all were made).
  //   asked 4 at `ulimit -u` of a few: threads() -> 1, refusal() -> EAGAIN
  std::size_t threads() const { return workers_.size(); }
  int refusal() const { return refusal_; }

  // Waits until run(index) has returned, the jobs before index being the
  // caller's no more; called with 0, 1, 2, ... in turn. With whileWaiting,
  // the wait sleeps a step at a time, and whileWaiting is called (without
  // the lock) after each step that ended without it.
  void await(std::size_t index, std::chrono::nanoseconds step = {},
             const std::function<void()>& whileWaiting = nullptr);

 private:
  void work();
  // The jobs a worker may take now, from next_ (0: none yet). Under lock_.
  std::size_t takeable() const;

  const std::size_t count_;
  const std::size_t window_;
  const std::function<void(std::size_t)> run_;
  std::mutex lock_;
  std::condition_variable room_;      // jobs may be taken: idle workers wait on it
  std::condition_variable finished_;  // the awaited job has ended: the caller waits on it
  // Under lock_: the next job to take, every job before released_ the
  // caller's no more, the workers waiting for room, the job the caller
  // waits for (or count_), and by window slot whether its job has ended.
  std::size_t next_ = 0;
  std::size_t released_ = 0;
  int idle_ = 0;
  std::size_t awaited_;
  bool stopping_ = false;
  std::vector<unsigned char> ended_;
  std::vector<std::thread> workers_;
  int refusal_ = 0;
};

template <class Result>
class JobsInOrder {
 public:
  // Runs body(0) .. body(count - 1) on up to `workers` threads.
  JobsInOrder(std::size_t count, int workers, std::function<Result(std::size_t index)> body)
      : results_(JobWindow::windowFor(workers)),
        thrown_(results_.size()),
        body_(std::move(body)),
        window_(count, workers, [this](std::size_t index) { runJob(index); }) {}

  // The threads made, and the host's refusal of the first not made (see
  // JobWindow): with no thread, take() may not be called.
  std::size_t threads() const { return window_.threads(); }
  int refusal() const { return window_.refusal(); }

  // The result of job index, whole; called with 0, 1, 2, ... in turn. What
  // its body threw is thrown here instead.
  Result take(std::size_t index) { return take(index, {}, nullptr); }
  // The same, with whileWaiting called after each `step` the wait goes on
  // (a sleep in the kernel, never a spin).
  //   jobs.take(i, 100ms, [&] { progress.show(...); })
  Result take(std::size_t index, std::chrono::nanoseconds step,
              const std::function<void()>& whileWaiting) {
    window_.await(index, step, whileWaiting);
    const std::size_t slot = index % results_.size();
    if (std::exception_ptr thrown = std::exchange(thrown_[slot], nullptr)) {
      std::rethrow_exception(thrown);
    }
    Result result = std::move(*results_[slot]);
    results_[slot].reset();
    return result;
  }

 private:
  void runJob(std::size_t index) {
    const std::size_t slot = index % results_.size();
    try {
      results_[slot].emplace(body_(index));
    } catch (...) {
      thrown_[slot] = std::current_exception();
    }
  }

  std::vector<std::optional<Result>> results_;
  std::vector<std::exception_ptr> thrown_;
  const std::function<Result(std::size_t)> body_;
  // Last: its workers end before the results they fill go.
  JobWindow window_;
};

}  // namespace converter
