#pragma once
#include <windows.h>
#include <cstdint>
#include "ProjectFile.h"
#include "Scrivel.h"
#include "TabStrip.h"

// The files shown in tabs over the one editor: showing a file (reading it on first show),
// saving, asking about changes and closing. The project window owns the strip and the editor and
// lends them here once both exist; every call before that does nothing.
class CProjectTabs {
 public:
  void Attach(HWND window, CTabStrip* strip, IEditorControl* editor);

  HRESULT OpenFile(CProjectTab* entry);
  HRESULT LoadFile(CProjectTab* entry);
  HRESULT SaveTab(int64_t index);
  bool AskSaveChanges(int64_t index);
  bool AskSaveAll();
  bool CloseTab(int64_t index);
  // Saves every modified tab; S_FALSE when there was nothing to save.
  HRESULT SaveModified();
  // Marks the active tab as holding changes not saved (a page the program put into the editor).
  void MarkActiveModified();

  CProjectTab* ActiveEntry() const;
  bool IsTabModified(int64_t index) const;
  bool IsActiveTabModified() const;
  // Places the editor under the strip, beside what the active tab shows above it.
  void LayoutEditor(int clientHeight);
  void InvalidateStrip();

 private:
  void LayoutToWindow();

  HWND m_window = nullptr;           // the project window, borrowed
  CTabStrip* m_strip = nullptr;      // the project window's, borrowed
  IEditorControl* m_editor = nullptr;  // the project window's, borrowed
};
