#include "EditorDocument.h"

#include <cstdlib>
#include <new>
#include "HResult.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 text");

namespace {

// {1D0C5E1B-6A43-4F5E-9B07-3C2A9E7D41B8}: answered only by CEditorDocument, with itself.
const IID IID_CEditorDocumentSelf = {0x1d0c5e1b, 0x6a43, 0x4f5e, {0x9b, 0x07, 0x3c, 0x2a, 0x9e, 0x7d, 0x41, 0xb8}};

const char16_t* AsText(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }

}  // namespace

HRESULT CEditorDocument::Create(const wchar_t* text, INT64 length, CEditorDocument** document) {
  if (!document) return E_POINTER;
  *document = nullptr;
  if (length < 0 || (!text && length > 0)) return E_INVALIDARG;
  CEditorDocument* created = new (std::nothrow) CEditorDocument();
  if (!created) return E_OUTOFMEMORY;
  if (!created->text.Load(AsText(text), length)) {
    created->Release();
    return E_OUTOFMEMORY;
  }
  created->crlf = created->text.UsesCrLf(true);
  *document = created;
  return S_OK;
}

bool CEditorDocument::EndLoading() {
  if (!text.EndAppend()) return false;
  crlf = text.UsesCrLf(true);
  return true;
}

CEditorDocument* CEditorDocument::FromInterface(IEditorDocument* document) {
  if (!document) return nullptr;
  // Only our own documents answer the private identity, with the object itself.
  void* self = nullptr;
  if (FAILED(document->QueryInterface(IID_CEditorDocumentSelf, &self)) || !self) return nullptr;
  CEditorDocument* ours = static_cast<CEditorDocument*>(self);
  ours->Release();
  return ours;
}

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

CEditorDocument::~CEditorDocument() { free(watchers); }

bool CEditorDocument::AddWatcher(IDocumentWatcher* watcher) {
  IDocumentWatcher** grown =
      static_cast<IDocumentWatcher**>(realloc(watchers, static_cast<size_t>(watcherCount + 1) * sizeof(*watchers)));
  if (!grown) return false;
  watchers = grown;
  watchers[watcherCount++] = watcher;
  return true;
}

void CEditorDocument::RemoveWatcher(IDocumentWatcher* watcher) {
  for (int i = 0; i < watcherCount; ++i) {
    if (watchers[i] != watcher) continue;
    watchers[i] = watchers[--watcherCount];
    return;
  }
}

STDMETHODIMP_(INT64) CEditorDocument::GetLength() { return text.Length(); }
STDMETHODIMP_(INT64) CEditorDocument::GetLineCount() { return text.Lines(); }
STDMETHODIMP_(INT64) CEditorDocument::LineFromPosition(INT64 position) { return text.LineFromPosition(position); }
STDMETHODIMP_(wchar_t) CEditorDocument::CharAt(INT64 position) { return static_cast<wchar_t>(text.CharAt(position)); }
STDMETHODIMP_(INT64) CEditorDocument::LineEnd(INT64 line) { return text.LineEnd(line); }
STDMETHODIMP_(INT64) CEditorDocument::LineStart(INT64 line) { return text.LineStart(line); }
STDMETHODIMP_(bool) CEditorDocument::UsesCrLf() { return crlf; }
STDMETHODIMP_(bool) CEditorDocument::IsModified() { return !history.AtSavePoint(); }
STDMETHODIMP_(bool) CEditorDocument::CanUndo() { return history.CanUndo(); }
STDMETHODIMP_(bool) CEditorDocument::CanRedo() { return history.CanRedo(); }

STDMETHODIMP_(INT64) CEditorDocument::GetLineLength(INT64 line) {
  if (line < 0 || line >= text.Lines()) return 0;
  return text.LineEnd(line) - text.LineStart(line);
}

STDMETHODIMP CEditorDocument::MarkSaved() {
  history.SetSavePoint();
  return S_OK;
}

STDMETHODIMP CEditorDocument::EmptyUndoHistory() {
  bool modified = !history.AtSavePoint();
  history.Clear();
  // Forgetting how to get back does not make changed text saved.
  if (modified) history.ForgetSavePoint();
  return S_OK;
}

STDMETHODIMP_(INT64) CEditorDocument::GetAllocatedBytes() {
  return static_cast<INT64>(sizeof(*this)) + text.AllocatedBytes();
}

STDMETHODIMP CEditorDocument::BeginUndoGroup() {
  history.BeginGroup();
  return S_OK;
}

STDMETHODIMP CEditorDocument::EndUndoGroup() {
  history.EndGroup();
  return S_OK;
}

void CEditorDocument::Changed(int64_t position, int64_t inserted, int64_t deleted) {
  ++version;
  for (int i = 0; i < watcherCount; ++i) watchers[i]->OnTextChanged(position, inserted, deleted);
}

HRESULT CEditorDocument::Insert(int64_t position, const char16_t* characters, int64_t count, ECoalesce coalesce) {
  if (count < 0 || (!characters && count > 0)) return E_INVALIDARG;
  if (position < 0 || position > text.Length()) return E_INVALIDARG;
  if (count == 0) return S_FALSE;
  if (!text.Insert(position, characters, count)) return E_OUTOFMEMORY;
  history.RecordInsert(position, characters, count, coalesce);
  Changed(position, count, 0);
  return S_OK;
}

HRESULT CEditorDocument::Delete(int64_t position, int64_t count, ECoalesce coalesce) {
  if (position < 0 || count < 0 || count > text.Length() - position) return E_INVALIDARG;
  if (count == 0) return S_FALSE;
  char16_t* removed = static_cast<char16_t*>(malloc(static_cast<size_t>(count) * sizeof(char16_t)));
  if (!removed) return E_OUTOFMEMORY;
  text.GetRange(position, removed, count);
  text.Delete(position, count);
  history.RecordDelete(position, removed, count, coalesce);
  free(removed);
  Changed(position, 0, count);
  return S_OK;
}

STDMETHODIMP CEditorDocument::InsertText(INT64 position, const wchar_t* characters, INT64 count) {
  history.BreakCoalescing();
  return Insert(position, AsText(characters), count, ECoalesce::None);
}

STDMETHODIMP CEditorDocument::DeleteText(INT64 position, INT64 count) {
  history.BreakCoalescing();
  return Delete(position, count, ECoalesce::None);
}

HRESULT CEditorDocument::UndoStep(int64_t* caret) {
  if (!history.CanUndo()) return S_FALSE;
  bool more;
  do {
    const UNDO_ACTION& action = history.ActionToUndo();
    if (action.isInsert) {
      if (!text.Delete(action.position, action.length)) return E_UNEXPECTED;
      *caret = action.position;
      history.StepBack();
      Changed(action.position, 0, action.length);
    } else {
      if (!text.Insert(action.position, action.text, action.length)) return E_OUTOFMEMORY;
      *caret = action.position + action.length;
      history.StepBack();
      Changed(action.position, action.length, 0);
    }
    more = action.joinsPrevious && history.CanUndo();
  } while (more);
  return S_OK;
}

HRESULT CEditorDocument::RedoStep(int64_t* caret) {
  if (!history.CanRedo()) return S_FALSE;
  do {
    const UNDO_ACTION& action = history.ActionToRedo();
    if (action.isInsert) {
      if (!text.Insert(action.position, action.text, action.length)) return E_OUTOFMEMORY;
      *caret = action.position + action.length;
      history.StepForward();
      Changed(action.position, action.length, 0);
    } else {
      if (!text.Delete(action.position, action.length)) return E_UNEXPECTED;
      *caret = action.position;
      history.StepForward();
      Changed(action.position, 0, action.length);
    }
  } while (history.CanRedo() && history.ActionToRedo().joinsPrevious);
  return S_OK;
}

STDMETHODIMP CEditorDocument::Undo() {
  int64_t caret = 0;
  return UndoStep(&caret);
}

STDMETHODIMP CEditorDocument::Redo() {
  int64_t caret = 0;
  return RedoStep(&caret);
}

STDMETHODIMP CEditorDocument::GetText(INT64 offset, wchar_t* buffer, INT64 count, INT64* copied) {
  if (copied) *copied = 0;
  if (offset < 0 || offset > text.Length() || count < 0) return E_INVALIDARG;
  if (!buffer && count > 0) return E_POINTER;
  INT64 available = text.Length() - offset;
  if (count > available) count = available;
  text.GetRange(offset, reinterpret_cast<char16_t*>(buffer), count);
  if (copied) *copied = count;
  return S_OK;
}

STDMETHODIMP CEditorDocument::GetLine(INT64 line, wchar_t* buffer, INT64 capacity, INT64* copied) {
  if (copied) *copied = 0;
  if (line < 0 || line >= text.Lines() || capacity < 0) return E_INVALIDARG;
  INT64 start = text.LineStart(line);
  INT64 length = text.LineEnd(line) - start;
  if (length > capacity) return kBufferTooSmall;
  return GetText(start, buffer, length, copied);
}

STDMETHODIMP CEditorDocument::WriteText(ISequentialStream* stream) {
  if (!stream) return E_POINTER;
  HRESULT result = S_OK;
  // Written in slices, since one write takes at most 4 GB and streams may take less at a time.
  const int64_t slice = 1 << 20;
  text.ForEachSegment(0, text.Length(), [&](const char16_t* run, int64_t runLength) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(run);
    int64_t left = runLength * static_cast<int64_t>(sizeof(char16_t));
    while (SUCCEEDED(result) && left > 0) {
      ULONG chunk = static_cast<ULONG>(left < slice ? left : slice);
      ULONG written = 0;
      result = stream->Write(bytes, chunk, &written);
      if (SUCCEEDED(result) && written == 0) result = STG_E_WRITEFAULT;
      bytes += written;
      left -= written;
    }
  });
  return FAILED(result) ? result : S_OK;
}
