#pragma once
#include <windows.h>
#include <cstdint>
#include "UnsavedTexts.h"
#include "VantraParser.h"

// One error a check found.
struct CHECK_PROBLEM {
  wchar_t* file;  // full path, the result's own
  int line;       // from 1; 0 for an error of no line
  wchar_t* message;
};

// What one check found, handed from the checking thread to the window's.
class CCheckResult {
 public:
  explicit CCheckResult(uint64_t generation) : m_generation(generation) {}
  CCheckResult(const CCheckResult&) = delete;
  CCheckResult& operator=(const CCheckResult&) = delete;
  ~CCheckResult();
  HRESULT Add(const wchar_t* file, int line, const wchar_t* message);
  void SetOutcome(HRESULT outcome) { m_outcome = outcome; }
  // S_OK for a program without errors, VP_E_COMPILE with errors, or why the check failed.
  HRESULT Outcome() const { return m_outcome; }
  uint64_t Generation() const { return m_generation; }
  int Count() const { return m_count; }
  const CHECK_PROBLEM& At(int index) const { return m_problems[index]; }

 private:
  uint64_t m_generation;
  HRESULT m_outcome = E_PENDING;
  CHECK_PROBLEM* m_problems = nullptr;
  int m_count = 0;
  int m_capacity = 0;
};

// Checks the active file while the user types, on a thread of its own so that typing never
// waits for the compiler. Every edit makes the checks before it out of date: a request not yet
// started is replaced by the newer one, and a result that arrives for an older text is dropped
// by Accept, so the window never shows errors of a text that is gone.
class CSyntaxChecker {
 public:
  explicit CSyntaxChecker(CheckTextsOperation check) : m_check(check) {}
  CSyntaxChecker(const CSyntaxChecker&) = delete;
  CSyntaxChecker& operator=(const CSyntaxChecker&) = delete;
  ~CSyntaxChecker() { Stop(); }

  // Results are posted to `window` as `message`, the result in lParam; the window passes each
  // to Accept. Posting to a window that is gone frees the result.
  HRESULT Start(HWND window, UINT message);
  // Waits for a check under way to end; results still in the window's queue are freed.
  void Stop();
  void SetOperation(CheckTextsOperation check) { m_check = check; }
  // The text changed: whatever is being checked or waits to be is out of date.
  void Invalidate() { ++m_generation; }
  // Checks startFile with the texts (taken over, may be null) on the checking thread.
  HRESULT Request(const wchar_t* startFile, CUnsavedTexts* texts);
  // The result when it belongs to the newest text (the caller then owns it); otherwise null,
  // and the result is freed.
  CCheckResult* Accept(LPARAM lParam);

 private:
  static DWORD WINAPI ThreadMain(void* self);
  void Run();
  void DropPending();

  CheckTextsOperation m_check;
  HWND m_window = nullptr;
  UINT m_message = 0;
  HANDLE m_thread = nullptr;
  HANDLE m_wake = nullptr;
  CRITICAL_SECTION m_lock = {};
  // The request waiting for the thread, under m_lock.
  wchar_t* m_pendingFile = nullptr;
  CUnsavedTexts* m_pendingTexts = nullptr;
  uint64_t m_pendingGeneration = 0;
  bool m_stopping = false;
  // Read and changed on the window's thread only.
  uint64_t m_generation = 0;
};
