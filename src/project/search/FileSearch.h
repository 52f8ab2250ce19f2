#pragma once
#include <windows.h>
#include <cstdint>
#include "TextSearch.h"
#include "VantraParser.h"

// One line found by Find in Files.
struct SEARCH_HIT {
  int file;        // index into the result's files
  UINT32 line;     // from 1
  UINT32 column;   // from 1
  wchar_t* text;   // the line, the result's own (long lines are cut)
};

// What one search found: the files searched, the lines that matched and the totals. Made on
// the searching thread and handed whole to the window's.
class CSearchResults {
 public:
  explicit CSearchResults(uint64_t generation) : m_generation(generation) {}
  CSearchResults(const CSearchResults&) = delete;
  CSearchResults& operator=(const CSearchResults&) = delete;
  ~CSearchResults();

  HRESULT AddFile(const wchar_t* path, int* index);
  HRESULT AddHit(int file, UINT32 line, UINT32 column, const wchar_t* text, UINT32 length);

  uint64_t Generation() const { return m_generation; }
  int FileCount() const { return m_fileCount; }
  const wchar_t* File(int index) const { return m_files[index]; }
  int HitCount() const { return m_hitCount; }
  const SEARCH_HIT& Hit(int index) const { return m_hits[index]; }
  // Files that held at least one match.
  int MatchingFiles() const { return m_matchingFiles; }
  // Files that could not be read (gone, locked); they are counted, not searched.
  int Unreadable() const { return m_unreadable; }
  UINT64 CharactersSearched() const { return m_characters; }
  void CountUnreadable() { ++m_unreadable; }
  void CountCharacters(UINT64 count) { m_characters += count; }
  void SetOutcome(HRESULT outcome) { m_outcome = outcome; }
  // S_OK, E_ABORT for a search cancelled on the way, or the failure that stopped it.
  HRESULT Outcome() const { return m_outcome; }

 private:
  uint64_t m_generation;
  wchar_t** m_files = nullptr;
  int m_fileCount = 0;
  int m_fileCapacity = 0;
  SEARCH_HIT* m_hits = nullptr;
  int m_hitCount = 0;
  int m_hitCapacity = 0;
  int m_matchingFiles = 0;
  int m_unreadable = 0;
  UINT64 m_characters = 0;
  HRESULT m_outcome = E_PENDING;
};

// Searches each file, reading it from the disk in any encoding the program reads, or from the
// text of the same path (letters a to z compared without case) when one is given: an editor's
// unsaved text wins over its file. `cancel` (may be null) ends the search early with E_ABORT.
HRESULT SearchFiles(const wchar_t* const* paths, int count, const VpSourceText* texts, unsigned int textCount,
                    const TEXT_QUERY& query, volatile LONG* cancel, CSearchResults* results);
