// The bodies of many jobs run ahead on worker threads, each handed back in
// its turn, so that what follows a body (what the user sees, what is put in
// place) happens in the jobs' order on the caller's thread, as if they had
// run one after the other.
//
// The caller keeps a slot for each job in flight, job i in slot i % slots():
// a worker runs body(i), which fills that slot, only once the caller has
// let go of the job that had it (slots() earlier), so that at most slots()
// jobs are ever held, running or waiting for their turn.
//
//   JobsInOrder jobs(files.size(), 4, [&](std::size_t i) { slot[i % jobs.slots()] = ...; });
//   for (std::size_t i = 0; i < files.size(); ++i) {
//     jobs.await(i);                   // body(i) has run; jobs before i let go of
//     ... slot[i % jobs.slots()] ...   // the caller's until the next await
//   }
//   // leaving early (a signal): the destructor starts no more bodies and
//   // joins the workers once the running ones have ended
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace runtime {

class JobsInOrder {
 public:
  // Runs body(0) .. body(count - 1) on up to `workers` threads (at least 1,
  // never more than count), at most 2 x workers jobs held at a time.
  JobsInOrder(std::size_t count, int workers, std::function<void(std::size_t index)> body);
  ~JobsInOrder();
  JobsInOrder(const JobsInOrder&) = delete;
  JobsInOrder& operator=(const JobsInOrder&) = delete;

  // The slots the caller keeps (2 x workers).
  std::size_t slots() const { return slots_; }

  // Waits until body(index) has ended, letting go of every job before index;
  // called with 0, 1, 2, ... in turn. What the body threw is thrown here.
  void await(std::size_t index);

 private:
  void work();

  const std::size_t count_;
  const std::size_t slots_;
  const std::function<void(std::size_t)> body_;
  std::mutex lock_;
  std::condition_variable started_;   // a job may start: workers wait on it
  std::condition_variable finished_;  // a body has ended: the caller waits on it
  std::size_t next_ = 0;              // the next job to start
  std::size_t letGo_ = 0;             // every job before it is the caller's no more
  bool stopping_ = false;
  std::vector<char> done_;  // by slot: its body has ended
  std::vector<std::exception_ptr> thrown_;
  std::vector<std::thread> workers_;
};

}  // namespace runtime
