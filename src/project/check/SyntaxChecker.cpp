/*
 * Runs a compile check of the active file on a worker thread and posts each result back to the
 * window. Request keeps at most one pending job under m_lock and signals an auto-reset event. Run
 * takes that job, calls m_check with a CCollector that turns each reported error into an entry of
 * a fresh CCheckResult, and posts the result. Every job carries the generation that was current
 * when it was requested, and Accept drops results whose generation Invalidate has since moved
 * past. Start must come before Request.
 */
#include "SyntaxChecker.h"

#include <cstdlib>
#include <cwchar>
#include <new>

namespace {

// Collects what the compiler reports into one result.
class CCollector final : public IVantraCompilerStatus {
 public:
  explicit CCollector(CCheckResult* result) : m_result(result) {}
  void STDMETHODCALLTYPE BeginFile(const wchar_t*) override {}
  void STDMETHODCALLTYPE EndCompile(HRESULT) override {}
  void STDMETHODCALLTYPE ReportError(HRESULT, int line, const wchar_t* file, const wchar_t* message) override {
    // A null file or message arrives as an empty string in Add; a failed Add drops that one error
    // and the check goes on.
    m_result->Add(file, line, message);
  }
  HRESULT STDMETHODCALLTYPE QueryOption(unsigned int, unsigned int*) override { return E_NOTIMPL; }

 private:
  CCheckResult* m_result;
};

}  // namespace

CCheckResult::~CCheckResult() {
  for (int i = 0; i < m_count; ++i) {
    free(m_problems[i].file);
    free(m_problems[i].message);
  }
  free(m_problems);
}

HRESULT CCheckResult::Add(const wchar_t* file, int line, const wchar_t* message) {
  if (m_count == m_capacity) {
    // Capacity grows 0, 16, 32, 64 and so on. When realloc fails, m_problems still points to the
    // old block, so entries already added survive.
    int grown = m_capacity ? m_capacity * 2 : 16;
    CHECK_PROBLEM* problems = static_cast<CHECK_PROBLEM*>(realloc(m_problems, sizeof(CHECK_PROBLEM) * grown));
    if (!problems) return E_OUTOFMEMORY;
    m_problems = problems;
    m_capacity = grown;
  }
  wchar_t* fileCopy = _wcsdup(file ? file : L"");
  wchar_t* messageCopy = _wcsdup(message ? message : L"");
  // If either copy fails, both are freed and m_count is unchanged, so no entry ever holds a null
  // string.
  if (!fileCopy || !messageCopy) {
    free(fileCopy);
    free(messageCopy);
    return E_OUTOFMEMORY;
  }
  m_problems[m_count++] = CHECK_PROBLEM{fileCopy, line, messageCopy};
  return S_OK;
}

HRESULT CSyntaxChecker::Start(HWND window, UINT message) {
  if (m_thread) return E_UNEXPECTED;
  if (!window || !m_check) return E_INVALIDARG;
  m_window = window;
  m_message = message;
  m_stopping = false;
  InitializeCriticalSection(&m_lock);
  // The event is auto-reset: several SetEvent calls before the thread waits wake it only once,
  // which is enough because only the newest request is kept.
  m_wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (m_wake) m_thread = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
  if (!m_thread) {
    HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
    if (m_wake) CloseHandle(m_wake);
    m_wake = nullptr;
    DeleteCriticalSection(&m_lock);
    // GetLastError may be zero, which HRESULT_FROM_WIN32 maps to S_OK; the check keeps a failure
    // from being reported as success.
    return FAILED(hr) ? hr : E_FAIL;
  }
  return S_OK;
}

void CSyntaxChecker::Stop() {
  if (!m_thread) return;
  EnterCriticalSection(&m_lock);
  m_stopping = true;
  DropPending();
  LeaveCriticalSection(&m_lock);
  SetEvent(m_wake);
  // Run sees m_stopping, frees whatever it took and returns. A check already under way finishes
  // first, and its result may still be posted.
  WaitForSingleObject(m_thread, INFINITE);
  CloseHandle(m_thread);
  CloseHandle(m_wake);
  m_thread = m_wake = nullptr;
  DeleteCriticalSection(&m_lock);
  // Results the window will never take: this thread's queue holds them.
  MSG message;
  while (PeekMessageW(&message, m_window, m_message, m_message, PM_REMOVE))
    delete reinterpret_cast<CCheckResult*>(message.lParam);
}

void CSyntaxChecker::DropPending() {
  free(m_pendingFile);
  delete m_pendingTexts;
  m_pendingFile = nullptr;
  m_pendingTexts = nullptr;
}

HRESULT CSyntaxChecker::Request(const wchar_t* startFile, CUnsavedTexts* texts) {
  if (!m_thread || !startFile) {
    // The texts are owned from here on, on every path, failures included.
    delete texts;
    return m_thread ? E_INVALIDARG : E_UNEXPECTED;
  }
  wchar_t* file = _wcsdup(startFile);
  if (!file) {
    delete texts;
    return E_OUTOFMEMORY;
  }
  EnterCriticalSection(&m_lock);
  DropPending();
  m_pendingFile = file;
  m_pendingTexts = texts;
  // A later Invalidate makes this job stale. Example: requested at generation 3, then Invalidate
  // makes it 4, so Accept deletes the result stamped 3.
  m_pendingGeneration = m_generation;
  LeaveCriticalSection(&m_lock);
  SetEvent(m_wake);
  return S_OK;
}

CCheckResult* CSyntaxChecker::Accept(LPARAM lParam) {
  CCheckResult* result = reinterpret_cast<CCheckResult*>(lParam);
  if (!result) return nullptr;
  if (result->Generation() != m_generation) {
    delete result;
    return nullptr;
  }
  return result;
}

DWORD WINAPI CSyntaxChecker::ThreadMain(void* self) {
  static_cast<CSyntaxChecker*>(self)->Run();
  return 0;
}

void CSyntaxChecker::Run() {
  for (;;) {
    WaitForSingleObject(m_wake, INFINITE);
    EnterCriticalSection(&m_lock);
    bool stopping = m_stopping;
    wchar_t* file = m_pendingFile;
    CUnsavedTexts* texts = m_pendingTexts;
    uint64_t generation = m_pendingGeneration;
    // Clearing under the lock hands ownership to this thread, and lets Request queue a newer job
    // while this one is checked.
    m_pendingFile = nullptr;
    m_pendingTexts = nullptr;
    LeaveCriticalSection(&m_lock);
    if (stopping) {
      free(file);
      delete texts;
      return;
    }
    // A wake can find nothing pending when a Request signalled after its job had already been
    // taken here.
    if (!file) continue;
    // If the result cannot be allocated, this request is dropped without any message.
    CCheckResult* result = new (std::nothrow) CCheckResult(generation);
    if (result) {
      CCollector collector(result);
      result->SetOutcome(m_check(file, texts ? texts->Texts() : nullptr, texts ? texts->Count() : 0, &collector));
      // Once posted, the window owns the result. A failed post leaves no receiver, so the result
      // is freed here.
      if (!PostMessageW(m_window, m_message, 0, reinterpret_cast<LPARAM>(result))) delete result;
    }
    free(file);
    delete texts;
  }
}
