#pragma once
// The threads pages run on. A page is queued here and the caller goes on; the thread that runs it
// hands the answer on. A watchdog thread looks at the running pages every 50 ms, so that a page
// which will not stop can be given up: some engines (Wine's JScript among them) ignore both
// IActiveScript::InterruptScriptThread and the site's QueryContinue. The request is then answered
// anyway, the thread is left to its script, and a new one takes its place. No thread waits beside
// a page: each hand-off between threads costs round trips to Wine's server. A thread start costs
// about 10 ms under Wine, so threads are kept between pages.
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "SlimLock.h"

class CScriptThreads {
 public:
  explicit CScriptThreads(unsigned count);
  ~CScriptThreads();  // runs what is queued, joins; threads given up are left to the process's end
  CScriptThreads(const CScriptThreads&) = delete;
  CScriptThreads& operator=(const CScriptThreads&) = delete;

  // Queues work for a script thread. While it runs, the watchdog asks expired() every 50 ms; once
  // it says yes, interrupt() is called, and if the work is still running graceMilliseconds later
  // the thread is given up and finished(false) is called. Otherwise the script thread calls
  // finished(true) when the work ends. finished is called exactly once.
  void Start(std::function<void()> work, std::function<bool()> expired, std::function<void()> interrupt,
             unsigned graceMilliseconds, std::function<void(bool finished)> finished);

  unsigned GivenUp() const { return givenUp_; }

 private:
  struct Job;
  void StartThread();
  void Loop();
  void Watch();
  // Takes the job's finished callback when no one has yet: the running thread and the watchdog
  // race for it, and only one may answer.
  static std::function<void(bool)> Claim(Job& job);

  CSlimLock mutex_;
  CWakeCondition ready_;
  CWakeCondition watchdogWake_;
  std::deque<std::shared_ptr<Job>> queue_;
  std::vector<std::shared_ptr<Job>> running_;
  std::vector<std::thread> threads_;
  std::vector<std::thread::id> lost_;
  std::thread watchdog_;
  unsigned givenUp_ = 0;
  bool stopping_ = false;
};
