#pragma once
#include <windows.h>
#include "ProjectFile.h"
#include "TRStrMap.h"
#include "VantraParser.h"

// Copies of the texts of the project's files with unsaved changes, which the parser reads in
// place of the files on the disk. Paths and texts are the holder's own, so a check on another
// thread never reads an entry that the window has since closed.
class CUnsavedTexts {
 public:
  CUnsavedTexts() = default;
  CUnsavedTexts(const CUnsavedTexts&) = delete;
  CUnsavedTexts& operator=(const CUnsavedTexts&) = delete;
  ~CUnsavedTexts();
  HRESULT Collect(TRStrMap<CProjectTab*>& files);
  // A new holder with the files' texts, for a thread that takes it over; null on failure.
  static HRESULT CollectNew(TRStrMap<CProjectTab*>& files, CUnsavedTexts** texts);
  // One text of the given path, for a caller that has it from somewhere else.
  HRESULT Add(const wchar_t* path, IEditorDocument* document);
  const VpSourceText* Texts() const { return m_texts; }
  unsigned int Count() const { return m_count; }

 private:
  VpSourceText* m_texts = nullptr;
  unsigned int m_count = 0;
  unsigned int m_capacity = 0;
};
