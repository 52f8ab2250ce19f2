#pragma once
#include <windows.h>
#include <commctrl.h>
#include "KorrelCore.h"
#include "Scrivel.h"

// Anything a tab can show. Destroying an entry releases what it holds.
class CProjectTab {
 public:
  CProjectTab() = default;
  CProjectTab(const CProjectTab&) = delete;
  CProjectTab& operator=(const CProjectTab&) = delete;
  virtual ~CProjectTab();
  // Only for an entry whose tab is not the active one (it holds its own document).
  virtual bool IsModified() = 0;
  // The tab stops being the active one: its document moves out of the editor into the entry.
  virtual HRESULT Detach(IEditorControl* editor) = 0;
  // The tab becomes the active one: S_FALSE when the entry holds no document.
  virtual HRESULT Attach(IEditorControl* editor) = 0;
  virtual HRESULT Save(IEditorControl* editor, bool fromEditor) = 0;
  virtual bool OnShow(IEditorControl* editor) = 0;
  virtual bool LayoutAbove(int x, int y, int width, int height, int* used) = 0;
  virtual bool OnHide() = 0;
  // Automatic indentation after a line feed, ':' or '}' typed on `line`.
  virtual void OnCharTyped(IEditorControl* editor, int line, wchar_t character) = 0;

  RStr path = 0;               // relative path as stored in the project file; the table's key
  wchar_t* fullPath = nullptr;  // malloc'd
  UINT32 fullPathLength = 0;
};

// A script of the project.
class CProjectFile : public CProjectTab {
 public:
  static constexpr size_t kViewStateBytes = 40;

  ~CProjectFile() override;
  bool IsModified() override;
  HRESULT Detach(IEditorControl* editor) override;
  HRESULT Attach(IEditorControl* editor) override;
  HRESULT Save(IEditorControl* editor, bool fromEditor) override;
  bool OnShow(IEditorControl* editor) override;
  bool LayoutAbove(int x, int y, int width, int height, int* used) override;
  bool OnHide() override;
  void OnCharTyped(IEditorControl* editor, int line, wchar_t character) override;
  // Drops the document the entry holds, so that the file is read from the disk when shown again.
  void ReleaseHeldDocument();

  HTREEITEM treeItem = nullptr;
  bool isDefault = false;
  IEditorDocument* heldDocument = nullptr;  // one reference while the entry holds it
  BYTE viewState[kViewStateBytes] = {};
};

// Nesting a line opens: '{' and ':' add one, '}' takes one away, outside strings; a comment
// ("//" or "/*") ends the scan.
int CountNesting(const wchar_t* characters, INT64 count);
