#pragma once
#include "BaseUnknown.h"
#include "Scrivel.h"
#include "core/TextStorage.h"
#include "core/UndoHistory.h"

// Told of every change to the document it watches: the editor showing the document keeps its
// caret and selection in place through edits made by anyone, undo and redo included.
class IDocumentWatcher {
 public:
  virtual void OnTextChanged(int64_t position, int64_t inserted, int64_t deleted) = 0;

 protected:
  ~IDocumentWatcher() = default;
};

class CEditorDocument final : public CBaseUnknown, public IEditorDocument {
 public:
  // A document holding a copy of the text (null with length 0 for an empty one).
  static HRESULT Create(const wchar_t* text, INT64 length, CEditorDocument** document);
  // The document behind an interface pointer, or null if it is not one of ours.
  static CEditorDocument* FromInterface(IEditorDocument* document);

  VT_FORWARD_UNKNOWN()
  HRESULT QueryOtherInterface(REFIID iid, void** object) override;

  STDMETHODIMP_(INT64) GetLength() override;
  STDMETHODIMP_(INT64) GetLineCount() override;
  STDMETHODIMP_(INT64) LineFromPosition(INT64 position) override;
  STDMETHODIMP InsertText(INT64 position, const wchar_t* text, INT64 count) override;
  STDMETHODIMP DeleteText(INT64 position, INT64 count) override;
  STDMETHODIMP Undo() override;
  STDMETHODIMP Redo() override;
  STDMETHODIMP_(bool) CanUndo() override;
  STDMETHODIMP_(bool) CanRedo() override;
  STDMETHODIMP BeginUndoGroup() override;
  STDMETHODIMP EndUndoGroup() override;
  STDMETHODIMP_(wchar_t) CharAt(INT64 position) override;
  STDMETHODIMP_(INT64) LineEnd(INT64 line) override;
  STDMETHODIMP_(bool) UsesCrLf() override;
  STDMETHODIMP_(bool) IsModified() override;
  STDMETHODIMP MarkSaved() override;
  STDMETHODIMP EmptyUndoHistory() override;
  STDMETHODIMP_(INT64) GetAllocatedBytes() override;
  STDMETHODIMP_(INT64) GetLineLength(INT64 line) override;
  STDMETHODIMP_(INT64) LineStart(INT64 line) override;
  STDMETHODIMP GetLine(INT64 line, wchar_t* buffer, INT64 capacity, INT64* copied) override;
  STDMETHODIMP GetText(INT64 offset, wchar_t* buffer, INT64 count, INT64* copied) override;
  STDMETHODIMP WriteText(ISequentialStream* stream) override;

  // The editor's edits: recorded for undo with the given merging.
  HRESULT Insert(int64_t position, const char16_t* text, int64_t count, ECoalesce coalesce);
  HRESULT Delete(int64_t position, int64_t count, ECoalesce coalesce);
  // One undo or redo step; *caret receives where the caret belongs afterwards.
  HRESULT UndoStep(int64_t* caret);
  HRESULT RedoStep(int64_t* caret);

  // Filling a new document piece by piece (IEditorTextLoader): before anyone sees it.
  bool BeginLoading() { return text.BeginAppend(); }
  char16_t* LoadingSpace(int64_t minimum, int64_t* available) { return text.AppendSpace(minimum, available); }
  bool CommitLoading(int64_t count) { return text.CommitAppend(count); }
  bool EndLoading();

  const CTextStorage& Text() const { return text; }
  CUndoHistory& History() { return history; }
  // Every editor showing the document watches it; false when out of memory.
  bool AddWatcher(IDocumentWatcher* watcher);
  void RemoveWatcher(IDocumentWatcher* watcher);
  // Counts every change, so that cached measurements of the text know when to go.
  uint64_t Version() const { return version; }

 private:
  CEditorDocument() = default;
  ~CEditorDocument() override;
  void Changed(int64_t position, int64_t inserted, int64_t deleted);

  CTextStorage text;
  CUndoHistory history;
  IDocumentWatcher** watchers = nullptr;
  int watcherCount = 0;
  uint64_t version = 0;
  // A new empty document gets the platform's line ends.
  bool crlf = true;
};
