#pragma once
// A fixed set of threads for work that would hold up a connection's thread (reading a large file),
// started once: a thread start costs about 10 ms under Wine, far more than most requests. Each
// thread joins the multithreaded COM apartment, as every thread of the server does.
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "SlimLock.h"

class CWorkerPool {
 public:
  explicit CWorkerPool(unsigned threads);
  ~CWorkerPool();  // runs what is queued, then joins
  CWorkerPool(const CWorkerPool&) = delete;
  CWorkerPool& operator=(const CWorkerPool&) = delete;

  void Post(std::function<void()> work);

 private:
  void Run();

  CSlimLock mutex_;
  CWakeCondition ready_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};
