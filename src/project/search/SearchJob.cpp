/*
 * Runs one text search on a worker thread. Start copies the paths and the query text into memory
 * the job owns, takes over the unsaved texts, and starts ThreadMain. ThreadMain runs SearchFiles
 * over those copies and posts a newly allocated CSearchResults, tagged with the generation, to the
 * window. The cancel flag is shared between the two threads: the destructor sets it, waits for the
 * thread to end, and only then frees the inputs the thread was reading.
 */
#include "SearchJob.h"

#include <cstdlib>
#include <cwchar>
#include <new>

namespace {

wchar_t* Duplicate(const wchar_t* text, size_t length) {
  wchar_t* copy = static_cast<wchar_t*>(malloc((length + 1) * sizeof(wchar_t)));
  if (!copy) return nullptr;
  wmemcpy(copy, text, length);
  copy[length] = L'\0';
  return copy;
}

}  // namespace

CSearchJob::~CSearchJob() {
  if (m_thread) {
    // SearchFiles is handed this flag's address. The wait then lasts until the thread returns, so
    // nothing is still reading the inputs that FreeInputs frees below.
    InterlockedExchange(&m_cancel, 1);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
  }
  FreeInputs();
}

void CSearchJob::FreeInputs() {
  for (int i = 0; i < m_count; ++i) free(m_paths[i]);
  free(m_paths);
  m_paths = nullptr;
  m_count = 0;
  delete m_texts;
  m_texts = nullptr;
  free(m_queryText);
  m_queryText = nullptr;
}

HRESULT CSearchJob::Start(HWND window, UINT message, uint64_t generation, const wchar_t* const* paths, int count,
                          CUnsavedTexts* texts, const TEXT_QUERY& query) {
  if (m_thread) {
    delete texts;
    return E_UNEXPECTED;  // one job, one search
  }
  m_texts = texts;
  m_window = window;
  m_message = message;
  m_generation = generation;
  // At least one slot is allocated, so a count of zero still yields a non-null array.
  m_paths = static_cast<wchar_t**>(calloc(count > 0 ? static_cast<size_t>(count) : 1, sizeof(wchar_t*)));
  m_queryText = Duplicate(query.text, query.length);
  if (!m_paths || !m_queryText) return E_OUTOFMEMORY;
  // m_count grows with each copy made, so if a copy fails, FreeInputs (run from the destructor)
  // frees exactly the copies that exist.
  for (; m_count < count; ++m_count) {
    m_paths[m_count] = Duplicate(paths[m_count], wcslen(paths[m_count]));
    if (!m_paths[m_count]) return E_OUTOFMEMORY;
  }
  m_query = query;
  // The query is pointed at the job's own copy, so the caller's text may go away once Start
  // returns.
  m_query.text = m_queryText;
  m_thread = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
  if (!m_thread) {
    DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : static_cast<HRESULT>(0x8007054F);
  }
  return S_OK;
}

DWORD WINAPI CSearchJob::ThreadMain(void* self) {
  CSearchJob* job = static_cast<CSearchJob*>(self);
  CSearchResults* results = new (std::nothrow) CSearchResults(job->m_generation);
  if (!results) return 1;
  const VpSourceText* texts = job->m_texts ? job->m_texts->Texts() : nullptr;
  unsigned int textCount = job->m_texts ? job->m_texts->Count() : 0;
  SearchFiles(job->m_paths, job->m_count, texts, textCount, job->m_query, &job->m_cancel, results);
  // If the post fails, nobody else will ever receive the results, so the thread frees them itself.
  if (!PostMessageW(job->m_window, job->m_message, 0, reinterpret_cast<LPARAM>(results))) delete results;
  return 0;
}
