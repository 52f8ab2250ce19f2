/*
 * Implements the exported document object over a CTextDocument model, which holds the text
 * storage, undo history and version. Read calls forward to the storage, and model results come
 * back as HRESULTs through ToHResult. Edits from outside break undo coalescing first, so each one
 * becomes its own undo step. A private interface identity lets FromInterface recognise documents
 * created here and reach the object behind an interface pointer.
 */
#include "EditorDocument.h"

#include <cstdlib>
#include <new>
#include "HResult.h"

// Buffers are cast between wchar_t and char16_t throughout, which depends on both being 16 bits
// wide.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 text");

namespace {

// {1D0C5E1B-6A43-4F5E-9B07-3C2A9E7D41B8}: answered only by CEditorDocument, with itself.
const IID IID_CEditorDocumentSelf = {0x1d0c5e1b, 0x6a43, 0x4f5e, {0x9b, 0x07, 0x3c, 0x2a, 0x9e, 0x7d, 0x41, 0xb8}};

const char16_t* AsText(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }

}  // namespace

// *document is cleared first, so the caller sees null on every failure; if loading fails, Release
// drops the new object.
HRESULT CEditorDocument::Create(const wchar_t* text, INT64 length, CEditorDocument** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  // A null text is accepted only with length 0, for an empty document.
  if (length < 0 || (!text && length > 0)) return E_INVALIDARG;
  CEditorDocument* created = new (std::nothrow) CEditorDocument();
  if (!created) return E_OUTOFMEMORY;
  if (!created->model.Load(AsText(text), length)) {
    created->Release();
    return E_OUTOFMEMORY;
  }
  *document = created;
  return S_OK;
}

// The query adds a reference, which is dropped at once, so the pointer returned is borrowed and
// stays valid only while the caller holds its interface.
CEditorDocument* CEditorDocument::FromInterface(IEditorDocument* document) {
  if (!document) return nullptr;
  // Only our own documents answer the private identity, with the object itself.
  void* self = nullptr;
  if (FAILED(document->QueryInterface(IID_CEditorDocumentSelf, &self)) || !self) return nullptr;
  CEditorDocument* ours = static_cast<CEditorDocument*>(self);
  ours->Release();
  return ours;
}

// The private identity hands out the object pointer itself, which FromInterface casts back; both
// identities add a reference before returning.
HRESULT CEditorDocument::QueryOtherInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (IsEqualIID(iid, IID_IEditorDocument)) {
    *object = static_cast<IEditorDocument*>(this);
  } else if (IsEqualIID(iid, IID_CEditorDocumentSelf)) {
    *object = this;
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP_(INT64) CEditorDocument::GetLength() { return Text().Length(); }
STDMETHODIMP_(INT64) CEditorDocument::GetLineCount() { return Text().Lines(); }
STDMETHODIMP_(INT64) CEditorDocument::LineFromPosition(INT64 position) { return Text().LineFromPosition(position); }
STDMETHODIMP_(wchar_t) CEditorDocument::CharAt(INT64 position) { return static_cast<wchar_t>(Text().CharAt(position)); }
STDMETHODIMP_(INT64) CEditorDocument::LineEnd(INT64 line) { return Text().LineEnd(line); }
STDMETHODIMP_(INT64) CEditorDocument::LineStart(INT64 line) { return Text().LineStart(line); }
STDMETHODIMP_(bool) CEditorDocument::UsesCrLf() { return model.UsesCrLf(); }
STDMETHODIMP_(bool) CEditorDocument::IsModified() { return !History().AtSavePoint(); }
STDMETHODIMP_(bool) CEditorDocument::CanUndo() { return History().CanUndo(); }
STDMETHODIMP_(bool) CEditorDocument::CanRedo() { return History().CanRedo(); }

STDMETHODIMP_(INT64) CEditorDocument::GetLineLength(INT64 line) {
  // A line outside 0 to Lines()-1 reports length 0.
  if (line < 0 || line >= Text().Lines()) return 0;
  return Text().LineEnd(line) - Text().LineStart(line);
}

STDMETHODIMP CEditorDocument::MarkSaved() {
  History().SetSavePoint();
  return S_OK;
}

STDMETHODIMP CEditorDocument::EmptyUndoHistory() {
  // Read before Clear, so text that differed from the saved text still reports as modified
  // afterwards.
  bool modified = !History().AtSavePoint();
  History().Clear();
  // Forgetting how to get back does not make changed text saved.
  if (modified) History().ForgetSavePoint();
  return S_OK;
}

STDMETHODIMP_(INT64) CEditorDocument::GetAllocatedBytes() {
  // The object's own size plus what the text storage reports as allocated.
  return static_cast<INT64>(sizeof(*this)) + Text().AllocatedBytes();
}

STDMETHODIMP CEditorDocument::BeginUndoGroup() {
  History().BeginGroup();
  return S_OK;
}

STDMETHODIMP CEditorDocument::EndUndoGroup() {
  History().EndGroup();
  return S_OK;
}

STDMETHODIMP CEditorDocument::InsertText(INT64 position, const wchar_t* characters, INT64 count) {
  // Together with ECoalesce::None this keeps an outside edit from merging into a run of typing
  // before it.
  History().BreakCoalescing();
  return ToHResult(model.Insert(position, AsText(characters), count, ECoalesce::None));
}

STDMETHODIMP CEditorDocument::DeleteText(INT64 position, INT64 count) {
  History().BreakCoalescing();
  return ToHResult(model.Delete(position, count, ECoalesce::None));
}

STDMETHODIMP CEditorDocument::Undo() {
  // The model reports where the caret would go; the document has no caret, so the value is
  // dropped.
  int64_t caret = 0;
  return ToHResult(model.UndoStep(&caret));
}

STDMETHODIMP CEditorDocument::Redo() {
  int64_t caret = 0;
  return ToHResult(model.RedoStep(&caret));
}

STDMETHODIMP CEditorDocument::GetText(INT64 offset, wchar_t* buffer, INT64 count, INT64* copied) {
  if (copied) *copied = 0;
  // offset may equal Length(), which copies nothing and succeeds.
  if (offset < 0 || offset > Text().Length() || count < 0) return E_INVALIDARG;
  if (!buffer && count > 0) return E_POINTER;
  INT64 available = Text().Length() - offset;
  // A count past the end is clamped: with 100 characters, offset 90 and count 50, 10 are copied.
  if (count > available) count = available;
  Text().GetRange(offset, reinterpret_cast<char16_t*>(buffer), count);
  if (copied) *copied = count;
  return S_OK;
}

STDMETHODIMP CEditorDocument::GetLine(INT64 line, wchar_t* buffer, INT64 capacity, INT64* copied) {
  if (copied) *copied = 0;
  // The buffer must hold the whole line, or kBufferTooSmall is returned with nothing copied; no
  // terminator is written.
  if (line < 0 || line >= Text().Lines() || capacity < 0) return E_INVALIDARG;
  INT64 start = Text().LineStart(line);
  INT64 length = Text().LineEnd(line) - start;
  if (length > capacity) return kBufferTooSmall;
  return GetText(start, buffer, length, copied);
}

// Writes the raw UTF-16 code units segment by segment, with no byte-order mark and no line-end
// conversion; once a write fails, the remaining segments are skipped.
STDMETHODIMP CEditorDocument::WriteText(ISequentialStream* stream) {
  if (!stream) return E_POINTER;
  HRESULT result = S_OK;
  // Written in slices, since one write takes at most 4 GB and streams may take less at a time.
  const int64_t slice = 1 << 20;
  Text().ForEachSegment(0, Text().Length(), [&](const char16_t* run, int64_t runLength) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(run);
    int64_t left = runLength * static_cast<int64_t>(sizeof(char16_t));
    while (SUCCEEDED(result) && left > 0) {
      ULONG chunk = static_cast<ULONG>(left < slice ? left : slice);
      ULONG written = 0;
      result = stream->Write(bytes, chunk, &written);
      // A successful write of zero bytes counts as a fault, since the loop would otherwise never
      // end.
      if (SUCCEEDED(result) && written == 0) result = STG_E_WRITEFAULT;
      bytes += written;
      left -= written;
    }
  });
  return FAILED(result) ? result : S_OK;
}
