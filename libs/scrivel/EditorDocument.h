#pragma once
#include "BaseUnknown.h"
#include "Scrivel.h"
#include "core/TextDocument.h"

// The model's outcomes in the codes of the exported interfaces.
inline HRESULT ToHResult(EEdit result) {
  switch (result) {
    case EEdit::Done: return S_OK;
    case EEdit::Nothing: return S_FALSE;
    case EEdit::Invalid: return E_INVALIDARG;
    case EEdit::OutOfMemory: return E_OUTOFMEMORY;
    default: return E_UNEXPECTED;
  }
}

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

  // Filling a new document piece by piece (IEditorTextLoader): before anyone sees it.
  bool BeginLoading() { return model.BeginLoading(); }
  char16_t* LoadingSpace(int64_t minimum, int64_t* available) { return model.LoadingSpace(minimum, available); }
  bool CommitLoading(int64_t count) { return model.CommitLoading(count); }
  bool EndLoading() { return model.EndLoading(); }

  // The text with its undo history and watchers, which the editors showing it edit.
  CTextDocument& Model() { return model; }
  const CTextStorage& Text() const { return model.Text(); }
  CUndoHistory& History() { return model.History(); }
  uint64_t Version() const { return model.Version(); }

 private:
  CEditorDocument() = default;
  ~CEditorDocument() override = default;

  CTextDocument model;
};
