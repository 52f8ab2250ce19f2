#pragma once
// A lock and a wake-up on the system's slim reader/writer lock and condition variable, for every
// lock of the server. This tool chain's std::mutex and std::condition_variable come from its POSIX
// thread layer, which waits on kernel semaphores: under Wine each such wait and wake is a round trip
// to the server, while Wine keeps these two in the process. Measured with two threads handing a
// turn back and forth on a loaded machine: 630-970 us a round against 20-26 us.
#include <windows.h>

#include <mutex>

class CSlimLock {
 public:
  CSlimLock() = default;
  CSlimLock(const CSlimLock&) = delete;
  CSlimLock& operator=(const CSlimLock&) = delete;
  // The names std::lock_guard and std::unique_lock expect.
  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }
  bool try_lock() { return TryAcquireSRWLockExclusive(&lock_) != 0; }
  SRWLOCK* Native() { return &lock_; }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

class CWakeCondition {
 public:
  CWakeCondition() = default;
  CWakeCondition(const CWakeCondition&) = delete;
  CWakeCondition& operator=(const CWakeCondition&) = delete;
  // Waits until woken, or at most `milliseconds`; the lock is held again on return. Wake-ups may be
  // spurious: callers wait in a loop on their own condition.
  void Wait(std::unique_lock<CSlimLock>& lock, DWORD milliseconds = INFINITE) {
    SleepConditionVariableSRW(&condition_, lock.mutex()->Native(), milliseconds, 0);
  }
  void WakeOne() { WakeConditionVariable(&condition_); }
  void WakeAll() { WakeAllConditionVariable(&condition_); }

 private:
  CONDITION_VARIABLE condition_ = CONDITION_VARIABLE_INIT;
};
