#pragma once
// The threads pages run on. A page's script runs here while the worker that took the request
// waits for it, so that a page which will not stop can be given up: some engines (Wine's JScript
// among them) ignore both IActiveScript::InterruptScriptThread and the site's QueryContinue. The
// request is then answered anyway, the thread is left to its script, and a new one takes its
// place. A thread start costs about 10 ms under Wine, so threads are kept between pages.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CScriptThreads {
 public:
  explicit CScriptThreads(unsigned count);
  ~CScriptThreads();  // joins the idle threads; threads given up are left to the process's end
  CScriptThreads(const CScriptThreads&) = delete;
  CScriptThreads& operator=(const CScriptThreads&) = delete;

  // Runs work on a script thread and waits. While it runs, expired() is asked every 50 ms; once it
  // says yes, interrupt() is called, and if the work is still running graceMilliseconds later the
  // thread is given up and Run returns false. True when the work finished.
  bool Run(std::function<void()> work, const std::function<bool()>& expired, const std::function<void()>& interrupt,
           unsigned graceMilliseconds);

  unsigned GivenUp() const { return givenUp_; }

 private:
  struct Job;
  void StartThread();
  void Loop();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::shared_ptr<Job>> queue_;
  std::vector<std::thread> threads_;
  std::vector<std::thread::id> lost_;
  unsigned givenUp_ = 0;
  bool stopping_ = false;
};
