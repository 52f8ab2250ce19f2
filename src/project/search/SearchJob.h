#pragma once
#include <windows.h>
#include <cstdint>
#include "FileSearch.h"
#include "UnsavedTexts.h"

// One Find in Files on a thread of its own, so that the window stays responsive over thousands
// of files. It owns copies of everything it reads; the result is posted to the window as
// `message` with the CSearchResults in lParam (freed when the window is gone).
class CSearchJob {
 public:
  CSearchJob() = default;
  CSearchJob(const CSearchJob&) = delete;
  CSearchJob& operator=(const CSearchJob&) = delete;
  // Cancels a search under way and waits for its thread.
  ~CSearchJob();

  // Takes the paths' copies and the texts (may be null); fails without starting when memory or
  // the thread cannot be had.
  HRESULT Start(HWND window, UINT message, uint64_t generation, const wchar_t* const* paths, int count,
                CUnsavedTexts* texts, const TEXT_QUERY& query);

 private:
  static DWORD WINAPI ThreadMain(void* self);
  void FreeInputs();

  HWND m_window = nullptr;
  UINT m_message = 0;
  uint64_t m_generation = 0;
  wchar_t** m_paths = nullptr;
  int m_count = 0;
  CUnsavedTexts* m_texts = nullptr;
  wchar_t* m_queryText = nullptr;
  TEXT_QUERY m_query = {};
  HANDLE m_thread = nullptr;
  volatile LONG m_cancel = 0;
};
