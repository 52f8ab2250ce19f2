#pragma once
#include <windows.h>
#include <commctrl.h>
#include "KorrelCore.h"
#include "Breakpoints.h"
#include "Scrivel.h"

// Anything a tab can show. Destroying an entry releases what it holds.
//
// An entry owns its editor document: it has one from its first successful load until the entry
// lets it go, whether or not its tab is the one shown, and an entry that never loaded has none.
// The editor only borrows it for display, so nothing that asks or saves ever mistakes whatever
// the editor shows for the document of a tab.
class CProjectTab {
 public:
  CProjectTab() = default;
  CProjectTab(const CProjectTab&) = delete;
  CProjectTab& operator=(const CProjectTab&) = delete;
  virtual ~CProjectTab();
  // The entry's own document has changes not saved; false without a document.
  virtual bool IsModified() = 0;
  // The tab stops being the active one: the editor's view of the entry's document is kept.
  virtual HRESULT Detach(IEditorControl* editor) = 0;
  // The tab becomes the active one: the editor shows the entry's document; S_FALSE when the
  // entry has none.
  virtual HRESULT Attach(IEditorControl* editor) = 0;
  // Writes the entry's own document to its file; S_FALSE when it has none.
  virtual HRESULT Save() = 0;
  virtual bool OnShow(IEditorControl* editor) = 0;
  virtual bool LayoutAbove(int x, int y, int width, int height, int* used) = 0;
  virtual bool OnHide() = 0;
  // Automatic indentation after a line feed, ':' or '}' typed on `line`.
  virtual void OnCharTyped(IEditorControl* editor, int line, wchar_t character) = 0;
  // The document the editor has just made from the file's text becomes the entry's own.
  virtual HRESULT TakeDocument(IEditorControl* editor) = 0;
  // Lets the document go, so that the file is read from the disk when it is shown again.
  virtual void ReleaseDocument() = 0;
  virtual IEditorDocument* Document() const = 0;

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
  HRESULT Save() override;
  bool OnShow(IEditorControl* editor) override;
  bool LayoutAbove(int x, int y, int width, int height, int* used) override;
  bool OnHide() override;
  void OnCharTyped(IEditorControl* editor, int line, wchar_t character) override;
  HRESULT TakeDocument(IEditorControl* editor) override;
  void ReleaseDocument() override;
  IEditorDocument* Document() const override { return m_document; }

  HTREEITEM treeItem = nullptr;
  bool isDefault = false;
  BYTE viewState[kViewStateBytes] = {};
  // The file's breakpoints as they were when its tab last stopped being the active one.
  CBreakpointLines breakpoints;

 private:
  IEditorDocument* m_document = nullptr;  // one reference, or none
};

// Nesting a line opens: '{' and ':' add one, '}' takes one away, outside strings; a comment
// ("//" or "/*") ends the scan.
int CountNesting(const wchar_t* characters, INT64 count);
