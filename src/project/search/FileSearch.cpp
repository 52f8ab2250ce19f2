// Find in Files over a list of files, unsaved texts standing in for their files.
#include "FileSearch.h"

#include <cstdlib>
#include <cwchar>
#include "DecodeText.h"
#include "TextHelpers.h"

namespace {

// A line longer than this is shown cut: the pane is for finding the place, not reading it.
constexpr UINT32 kMaxLineShown = 300;

// The copy always ends in L'\0' after length characters; null when memory runs out.
wchar_t* CopyText(const wchar_t* text, UINT32 length) {
  wchar_t* copy = static_cast<wchar_t*>(malloc((static_cast<size_t>(length) + 1) * sizeof(wchar_t)));
  if (!copy) return nullptr;
  wmemcpy(copy, text, length);
  copy[length] = L'\0';
  return copy;
}

template <class T>
bool Grow(T** items, int count, int* capacity) {
  if (count < *capacity) return true;
  // Capacity goes 0, 16, 32, 64 and so on; on a failed realloc the old block and capacity are
  // kept.
  int wanted = *capacity ? *capacity * 2 : 16;
  T* bigger = static_cast<T*>(realloc(*items, sizeof(T) * static_cast<size_t>(wanted)));
  if (!bigger) return false;
  *items = bigger;
  *capacity = wanted;
  return true;
}

// Adds each matching line of one file to the results.
class CHitCollector final : public CLineMatches {
 public:
  CHitCollector(CSearchResults* results, int file) : m_results(results), m_file(file) {}
  HRESULT OnLine(UINT32 line, UINT32 column, const wchar_t* lineText, UINT32 lineLength) override {
    return m_results->AddHit(m_file, line, column, lineText, lineLength);
  }

 private:
  CSearchResults* m_results;
  int m_file;
};

const VpSourceText* TextOf(const wchar_t* path, const VpSourceText* texts, unsigned int count) {
  for (unsigned int i = 0; i < count; ++i)
    if (texts[i].path && CompareTextNoCase(texts[i].path, path) == 0) return &texts[i];
  return nullptr;
}

}  // namespace

CSearchResults::~CSearchResults() {
  for (int i = 0; i < m_fileCount; ++i) free(m_files[i]);
  free(m_files);
  for (int i = 0; i < m_hitCount; ++i) free(m_hits[i].text);
  free(m_hits);
}

HRESULT CSearchResults::AddFile(const wchar_t* path, int* index) {
  if (!Grow(&m_files, m_fileCount, &m_fileCapacity)) return E_OUTOFMEMORY;
  wchar_t* copy = CopyText(path, static_cast<UINT32>(wcslen(path)));
  if (!copy) return E_OUTOFMEMORY;
  m_files[m_fileCount] = copy;
  *index = m_fileCount++;
  return S_OK;
}

HRESULT CSearchResults::AddHit(int file, UINT32 line, UINT32 column, const wchar_t* text, UINT32 length) {
  if (!Grow(&m_hits, m_hitCount, &m_hitCapacity)) return E_OUTOFMEMORY;
  // A line of 450 characters keeps only its first 300.
  wchar_t* copy = CopyText(text, length < kMaxLineShown ? length : kMaxLineShown);
  if (!copy) return E_OUTOFMEMORY;
  // Hits of one file arrive together, so a file counts as matching when its first hit follows
  // another file's hit, or none.
  if (m_hitCount == 0 || m_hits[m_hitCount - 1].file != file) ++m_matchingFiles;
  m_hits[m_hitCount++] = SEARCH_HIT{file, line, column, copy};
  return S_OK;
}

HRESULT SearchFiles(const wchar_t* const* paths, int count, const VpSourceText* texts, unsigned int textCount,
                    const TEXT_QUERY& query, volatile LONG* cancel, CSearchResults* results) {
  HRESULT hr = S_OK;
  // The loop also ends as soon as a step fails, a failure from searching a given text before its
  // continue included.
  for (int i = 0; i < count && SUCCEEDED(hr); ++i) {
    // Cancellation is checked only between files, so a file already being searched is finished
    // first.
    if (cancel && *cancel) {
      hr = E_ABORT;
      break;
    }
    int file = 0;
    // Each file is added before it is read, so an unreadable file still has an index in the
    // results.
    hr = results->AddFile(paths[i], &file);
    if (FAILED(hr)) break;
    CHitCollector hits(results, file);
    if (const VpSourceText* given = TextOf(paths[i], texts, textCount)) {
      results->CountCharacters(given->length);
      hr = FindInText(given->text, given->length, query, &hits);
      continue;
    }
    wchar_t* text = nullptr;
    UINT32 length = 0;
    // A file that cannot be read is counted and skipped; hr is left as it was and the search goes
    // on.
    if (FAILED(ReadTextFile(paths[i], &text, &length))) {
      results->CountUnreadable();
      continue;
    }
    results->CountCharacters(length);
    hr = FindInText(text, length, query, &hits);
    free(text);
  }
  // The outcome is stored on every path, E_ABORT and failures included.
  results->SetOutcome(hr);
  return hr;
}
