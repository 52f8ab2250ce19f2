#pragma once
#include <windows.h>
#include <commdlg.h>
#include "TArray.h"

// The system's Open and Save dialogs. The owner allocates `fileBuffer` and `fileTitleBuffer`
// (kBufferCharacters each) before Prompt; the dialog object frees them, the chosen paths, the
// directory and any initial-directory string the owner put in the record (all from malloc).
class CFileDialog {
 public:
  static constexpr DWORD kMaxFile = 0xFFFF;
  static constexpr size_t kBufferCharacters = kMaxFile + 1;

  CFileDialog();
  ~CFileDialog();
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // Allocates both buffers; the usual way for an owner to get them ready.
  HRESULT AllocateBuffers();
  // Shows the dialog; any failure (also a cancel) means no file was chosen.
  HRESULT Prompt(HWND owner, BOOL open, const wchar_t* title, const wchar_t* filter, DWORD flags);
  void ClearResults();

  OPENFILENAMEW record;
  TArray<wchar_t*> results;
  wchar_t* fileBuffer = nullptr;
  wchar_t* fileTitleBuffer = nullptr;
  wchar_t* directory = nullptr;
  int directoryLength = 0;
};
