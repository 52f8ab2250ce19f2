/*
 * Runs posted callables on a fixed set of threads sharing one locked queue: Post appends and wakes
 * one thread, each thread takes the oldest item, and the destructor sets stopping_, wakes all, and
 * joins once the queue drains.
 */
#include "WorkerPool.h"

#include <objbase.h>

CWorkerPool::CWorkerPool(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

CWorkerPool::~CWorkerPool() {
  {
    std::lock_guard<CSlimLock> lock(mutex_);
    stopping_ = true;
  }
  ready_.WakeAll();
  for (std::thread& thread : threads_) thread.join();
}

void CWorkerPool::Post(std::function<void()> work) {
  {
    std::lock_guard<CSlimLock> lock(mutex_);
    queue_.push_back(std::move(work));
  }
  ready_.WakeOne();
}

void CWorkerPool::Run() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock<CSlimLock> lock(mutex_);
      while (!stopping_ && queue_.empty()) ready_.Wait(lock);
      // An empty queue here means stopping_ is set, so queued work still runs before exit.
      if (queue_.empty()) break;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs outside the lock so other threads and Post are not blocked meanwhile.
    work();
  }
  CoUninitialize();
}
