/*
 * Runs queued jobs on a pool of threads, each in the multithreaded COM apartment, while a watchdog
 * thread checks the running jobs every 50 ms. A job moves from queue_ to running_ under mutex_.
 * Its finished callback is claimed exactly once: either by its own thread after the work ends, or
 * by the watchdog once the grace period after the interrupt has passed. A thread whose job was
 * given up is recorded in lost_ and replaced, and at destruction it is detached rather than
 * joined.
 */
#include "ScriptThreads.h"

#include <objbase.h>

#include <algorithm>

using Clock = std::chrono::steady_clock;

struct CScriptThreads::Job {
  std::function<void()> work;
  std::function<bool()> expired;
  std::function<void()> interrupt;
  std::chrono::milliseconds grace{0};
  CSlimLock mutex;  // guards finished and runner
  std::function<void(bool)> finished;
  std::thread::id runner;
  // The watchdog's own: no other thread reads them.
  bool interruptSent = false;
  Clock::time_point interruptedAt;
};

// Threads are started under mutex_ because StartThread appends to threads_, which the watchdog
// also grows when it replaces a thread.
CScriptThreads::CScriptThreads(unsigned count) {
  std::lock_guard<CSlimLock> lock(mutex_);
  for (unsigned i = 0; i < count; ++i) StartThread();
  watchdog_ = std::thread([this] { Watch(); });
}

CScriptThreads::~CScriptThreads() {
  std::vector<std::thread> threads;
  std::vector<std::thread::id> lost;
  {
    std::lock_guard<CSlimLock> lock(mutex_);
    stopping_ = true;
  }
  ready_.WakeAll();
  watchdogWake_.WakeAll();
  watchdog_.join();
  {
    std::lock_guard<CSlimLock> lock(mutex_);
    threads.swap(threads_);
    lost = lost_;
  }
  for (std::thread& thread : threads) {
    // A lost thread may still be inside a script that never ends, so joining it could block
    // forever.
    if (std::find(lost.begin(), lost.end(), thread.get_id()) != lost.end())
      thread.detach();
    else
      thread.join();
  }
}

void CScriptThreads::StartThread() { threads_.emplace_back([this] { Loop(); }); }

std::function<void(bool)> CScriptThreads::Claim(Job& job) {
  std::function<void(bool)> taken;
  std::lock_guard<CSlimLock> lock(job.mutex);
  taken.swap(job.finished);
  return taken;
}

// Each thread keeps draining the queue after stopping_ is set and leaves only once the queue is
// empty.
void CScriptThreads::Loop() {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock<CSlimLock> lock(mutex_);
      while (!stopping_ && queue_.empty()) ready_.Wait(lock);
      if (queue_.empty()) break;
      job = std::move(queue_.front());
      queue_.pop_front();
      running_.push_back(job);
    }
    {
      // The runner is recorded under the job's lock because the watchdog reads it when it gives
      // the job up.
      std::lock_guard<CSlimLock> lock(job->mutex);
      job->runner = std::this_thread::get_id();
    }
    job->work();
    std::function<void(bool)> finished = Claim(*job);
    {
      std::lock_guard<CSlimLock> lock(mutex_);
      running_.erase(std::remove(running_.begin(), running_.end(), job), running_.end());
    }
    // A thread that was given up has been replaced: it leaves when its script finally ends.
    if (!finished) return;
    finished(true);
  }
  CoUninitialize();
}

void CScriptThreads::Watch() {
  std::unique_lock<CSlimLock> lock(mutex_);
  while (!stopping_) {
    // Waits up to 50 ms, then works on a copy of running_ with mutex_ released, so expired() and
    // interrupt() run unlocked.
    watchdogWake_.Wait(lock, 50);
    std::vector<std::shared_ptr<Job>> running = running_;
    lock.unlock();
    for (const std::shared_ptr<Job>& job : running) {
      if (!job->interruptSent) {
        // On the first check after expiry, the job is interrupted once and its grace clock starts.
        if (!job->expired()) continue;
        job->interruptSent = true;
        job->interruptedAt = Clock::now();
        job->interrupt();
        continue;
      }
      if (Clock::now() - job->interruptedAt < job->grace) continue;
      // Taking the callback first settles the race with the job's thread; if that thread already
      // took it, that thread also removed the job from running_.
      std::function<void(bool)> finished = Claim(*job);
      if (!finished) continue;  // it ended meanwhile and answered itself
      std::thread::id runner;
      {
        std::lock_guard<CSlimLock> jobLock(job->mutex);
        runner = job->runner;
      }
      {
        std::lock_guard<CSlimLock> poolLock(mutex_);
        running_.erase(std::remove(running_.begin(), running_.end(), job), running_.end());
        // The stuck thread's id lets the destructor detach it, and the new thread keeps the pool
        // at its size.
        lost_.push_back(runner);
        ++givenUp_;
        if (!stopping_) StartThread();
      }
      finished(false);
    }
    lock.lock();
  }
}

void CScriptThreads::Start(std::function<void()> work, std::function<bool()> expired, std::function<void()> interrupt,
                           unsigned graceMilliseconds, std::function<void(bool finished)> finished) {
  auto job = std::make_shared<Job>();
  job->work = std::move(work);
  job->expired = std::move(expired);
  job->interrupt = std::move(interrupt);
  job->grace = std::chrono::milliseconds(graceMilliseconds);
  job->finished = std::move(finished);
  {
    std::lock_guard<CSlimLock> lock(mutex_);
    queue_.push_back(job);
  }
  ready_.WakeOne();
}
