// The bodies of many jobs run ahead on worker threads, each handed back in
// its turn, so that what follows a body (what the user sees, what is put in
// place) happens in the jobs' order on the caller's thread, as if they had
// run one after the other.
//
// The caller keeps a slot for each job in flight, job i in slot i % slots():
// a worker runs body(i), which fills that slot, only once the caller has
// let go of the job that had it (slots() earlier), so that at most slots()
// jobs are ever held, running or waiting for their turn. Workers take a few
// jobs in a row at a time and are woken only when there is room for that
// many: a small job costs a wake-up only now and then. The caller is one of
// the workers: while the job it awaits is not done it takes jobs too, one at
// a time, and sleeps only when none is left to take.
//
//   std::vector<Slot> slot(JobsInOrder::slotsFor(4));
//   JobsInOrder jobs(files.size(), 4, [&](std::size_t i) { slot[i % slot.size()] = ...; });
//   for (std::size_t i = 0; i < files.size(); ++i) {
//     jobs.await(i);                   // body(i) has run; jobs before i let go of
//     ... slot[i % slot.size()] ...    // the caller's until the next await
//   }
//   // leaving early (a signal): the destructor starts no more bodies and
//   // joins the workers once the running ones have ended
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace converter {

class JobsInOrder {
 public:
  // Runs body(0) .. body(count - 1) on up to `workers` threads (at least 1,
  // never more than count), the caller's among them: it runs bodies in
  // await while the job it awaits has not ended. At most slots() jobs are
  // held at a time.
  JobsInOrder(std::size_t count, int workers, std::function<void(std::size_t index)> body);
  ~JobsInOrder();
  JobsInOrder(const JobsInOrder&) = delete;
  JobsInOrder& operator=(const JobsInOrder&) = delete;

  // A worker takes this many jobs in a row at a time, so that a wake-up
  // and a look at the shared state are spread over several small jobs.
  static constexpr std::size_t kRun = 4;
  // The slots the caller keeps: two runs of jobs for each worker.
  static std::size_t slotsFor(int workers) {
    return 2 * kRun * static_cast<std::size_t>(workers < 1 ? 1 : workers);
  }
  std::size_t slots() const { return slots_; }

  // Waits until body(index) has ended, letting go of every job before index;
  // called with 0, 1, 2, ... in turn. Until then it runs the jobs no worker
  // has taken, and sleeps only when there are none. What body(index) threw
  // is thrown here.
  void await(std::size_t index);

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  void work();
  // Runs the bodies of jobs first .. end - 1, taken by the calling thread.
  void run(std::size_t first, std::size_t end);
  // The jobs a worker may take now, from next_ (0: none yet). Under lock_.
  std::size_t takeable() const;

  const std::size_t count_;
  const std::size_t slots_;
  const std::function<void(std::size_t)> body_;
  std::mutex lock_;
  std::condition_variable started_;   // jobs may be taken: idle workers wait on it
  std::condition_variable finished_;  // the awaited body has ended: the caller waits on it
  // Under lock_: the next job to take, every job before letGo_ the
  // caller's no more, the workers waiting for room.
  std::size_t next_ = 0;
  std::size_t letGo_ = 0;
  int idle_ = 0;
  bool stopping_ = false;
  // By slot: its body has ended (set by the worker, cleared by the caller),
  // and what it threw. The job the caller sleeps for, or kNone: a worker
  // that ends another takes no lock.
  std::unique_ptr<std::atomic<unsigned char>[]> done_;
  std::vector<std::exception_ptr> thrown_;
  std::atomic<std::size_t> awaited_ = kNone;
  std::vector<std::thread> workers_;
};

}  // namespace converter
