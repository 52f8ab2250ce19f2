#include "ScriptThreads.h"

#include <objbase.h>

#include <algorithm>
#include <chrono>

struct CScriptThreads::Job {
  std::function<void()> work;
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  bool abandoned = false;
  std::thread::id runner;
};

CScriptThreads::CScriptThreads(unsigned count) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (unsigned i = 0; i < count; ++i) StartThread();
}

CScriptThreads::~CScriptThreads() {
  std::vector<std::thread> threads;
  std::vector<std::thread::id> lost;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    threads.swap(threads_);
    lost = lost_;
  }
  ready_.notify_all();
  for (std::thread& thread : threads) {
    if (std::find(lost.begin(), lost.end(), thread.get_id()) != lost.end())
      thread.detach();
    else
      thread.join();
  }
}

void CScriptThreads::StartThread() { threads_.emplace_back([this] { Loop(); }); }

void CScriptThreads::Loop() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) break;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    {
      std::lock_guard<std::mutex> lock(job->mutex);
      job->runner = std::this_thread::get_id();
    }
    job->work();
    std::lock_guard<std::mutex> lock(job->mutex);
    job->done = true;
    job->finished.notify_all();
    // A thread that was given up has been replaced: it leaves when its script finally ends.
    if (job->abandoned) return;
  }
  CoUninitialize();
}

bool CScriptThreads::Run(std::function<void()> work, const std::function<bool()>& expired,
                         const std::function<void()>& interrupt, unsigned graceMilliseconds) {
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(job);
  }
  ready_.notify_one();
  std::unique_lock<std::mutex> lock(job->mutex);
  while (!job->finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return job->done; })) {
    if (!expired()) continue;
    lock.unlock();
    interrupt();
    lock.lock();
    if (job->finished.wait_for(lock, std::chrono::milliseconds(graceMilliseconds), [&] { return job->done; })) return true;
    job->abandoned = true;
    std::thread::id runner = job->runner;
    lock.unlock();
    std::lock_guard<std::mutex> poolLock(mutex_);
    lost_.push_back(runner);
    ++givenUp_;
    if (!stopping_) StartThread();
    return false;
  }
  return true;
}
