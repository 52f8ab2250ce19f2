/*
 * Registers the editor's window class, creates the editor object and its window, and carries out
 * the IEditorControl calls that reach into the model. The CEditorModel holds the caret, the
 * selection and the edits, working on the current document's model. Most commands change the model
 * first and then call EndCommand, which sends notifications, scrolls and asks for repaints. The
 * control holds one reference on its document and swaps it only after the model has accepted the
 * new one.
 */
#include "EditorControl.h"

#include <new>

#include "core/CharClass.h"
#include "core/Clamp.h"
#include "core/TextSearch.h"

namespace {

// The editor's child-m_window ID, which its notifications carry as idFrom.
const UINT_PTR kEditorId = 100;

}  // namespace

HRESULT CEditorControl::Register(HINSTANCE instance) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = CBaseWindow::StartWindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
  windowClass.lpszClassName = SCRIVEL_CLASS_NAME;
  if (!RegisterClassExW(&windowClass)) {
    DWORD error = GetLastError();
    // Registration can fail without setting a last error, so a zero code is turned into a generic
    // failure rather than reporting success.
    return error ? HRESULT_FROM_WIN32(error) : HRESULT_FROM_WIN32(ERROR_INTERNAL_ERROR);
  }
  return S_OK;
}

void CEditorControl::Unregister(HINSTANCE instance) { UnregisterClassW(SCRIVEL_CLASS_NAME, instance); }

HRESULT CEditorControl::CreateEditor(HINSTANCE instance, HWND parent, const RECT* rect, int tabWidth, bool dark,
                                     bool systemColours, IEditorControl** editor) {
  if (!editor) return E_POINTER;
  *editor = nullptr;
  // Tab widths outside 1 to 16 are refused before anything is allocated.
  if (!parent || !rect || tabWidth < 1 || tabWidth > 16) return E_INVALIDARG;
  CEditorControl* control = new (std::nothrow) CEditorControl();
  if (!control) return E_OUTOFMEMORY;
  control->instance = instance;
  // The model gets its tab width, its view and a document before the window exists, so the first
  // messages already find a usable model.
  control->model.SetTabWidth(tabWidth);
  control->model.SetView(control);
  control->dark = dark;
  control->systemColours = systemColours;
  HRESULT hr = CEditorDocument::Create(nullptr, 0, &control->document);
  if (SUCCEEDED(hr) && !control->model.SetDocument(&control->document->Model())) hr = E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) {
    control->UpdatePalette();
    hr = control->Create(0, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, SCRIVEL_CLASS_NAME, L"", rect->left,
                         rect->top, rect->right - rect->left, rect->bottom - rect->top, parent, SW_SHOW);
  }
  if (FAILED(hr)) {
    // The destructor is private, so a failed setup goes through Release; the caller's pointer
    // stays null.
    control->Release();
    return hr;
  }
  *editor = control;
  return S_OK;
}

CEditorControl::~CEditorControl() {
  ReleaseBackBuffer();
  free(scratchText);
  free(scratchColours);
  free(scratchAdvances);
  if (ownsFont && font) DeleteObject(font);
  if (loading) loading->Release();
  // The model is detached before the document reference goes, because the model was given the
  // document's own model.
  model.Detach();
  if (document) document->Release();
}

// For a child window the menu argument is its ID, and 100 is the ID its notifications carry.
HMENU CEditorControl::GetCreationMenu() { return reinterpret_cast<HMENU>(kEditorId); }

void CEditorControl::OnFinalDestroy(HWND) {
  ReleaseBackBuffer();
  dragging = false;
}

HRESULT CEditorControl::QueryOtherInterface(REFIID iid, void** object) {
  if (IsEqualIID(iid, IID_IEditorControl)) {
    *object = static_cast<IEditorControl*>(this);
    // Each interface handed out carries its own reference, as COM expects.
    AddRef();
    return S_OK;
  }
  if (IsEqualIID(iid, IID_IEditorTextLoader)) {
    *object = static_cast<IEditorTextLoader*>(this);
    AddRef();
    return S_OK;
  }
  return QueryWindowInterface(iid, object);
}

// No reference is added, so the caller borrows the pointer.
STDMETHODIMP_(IEditorDocument*) CEditorControl::GetDocument() { return document; }

STDMETHODIMP CEditorControl::SetDocument(IEditorDocument* newDocument) {
  CEditorDocument* ours = CEditorDocument::FromInterface(newDocument);
  // Only documents this library built can be converted back; any other implementation is refused.
  if (!ours) return E_INVALIDARG;
  // The model takes the new document first, so a failure leaves the old document and view
  // untouched.
  if (!model.SetDocument(&ours->Model())) return E_OUTOFMEMORY;
  // AddRef comes before Release, so passing the current document again cannot free it.
  ours->AddRef();
  document->Release();
  document = ours;
  HideTip();
  firstLine = 0;
  xOffset = 0;
  scrollColumns = 0;
  horizontalRange = 0;
  notifiedCaret = -1;
  textChanged = changePending = false;
  dragging = false;
  UpdateScrollBars();
  // Another text is one event, not a run of keys: its bars are set now, so that the first paint
  // of the text paints the text alone.
  SetScrollBarsNow();
  // Another text: every row changes, whatever the view.
  Repaint();
  EndCommand(false);
  return S_OK;
}

STDMETHODIMP CEditorControl::SetText(const wchar_t* text, INT64 length) {
  if (length < 0) return E_INVALIDARG;
  if (!text && length > 0) return E_POINTER;
  CEditorDocument* created = nullptr;
  HRESULT hr = CEditorDocument::Create(text, length, &created);
  if (FAILED(hr)) return hr;
  hr = SetDocument(created);
  // Drops the creation reference; SetDocument has taken its own.
  created->Release();
  return hr;
}

STDMETHODIMP CEditorControl::SaveViewState(void* block) {
  if (!block) return E_POINTER;
  EDITOR_VIEW_STATE state = {};
  state.firstLine = firstLine;
  state.horizontalOffset = xOffset;
  state.anchor = model.Anchor();
  state.caret = model.Caret();
  // Clamped into the block's 32-bit field: a column of 5,000,000,000 is stored as 2147483647, and
  // anything below -1 is stored as -1.
  state.desiredColumn = static_cast<INT32>(Clamp(model.DesiredColumn(), -1, INT32_MAX));
  // The caller's block must hold at least sizeof(EDITOR_VIEW_STATE) bytes.
  memcpy(block, &state, sizeof(state));
  return S_OK;
}

STDMETHODIMP CEditorControl::RestoreViewState(const void* block) {
  if (!block) return E_POINTER;
  EDITOR_VIEW_STATE state;
  memcpy(&state, block, sizeof(state));
  // The block may come from an older text: every value is brought back into range.
  model.RestoreSelection(state.anchor, state.caret, state.desiredColumn);
  // A negative horizontal offset is restored as 0.
  ScrollTo(state.firstLine, state.horizontalOffset < 0 ? 0 : state.horizontalOffset);
  EndCommand(false);
  return S_OK;
}

STDMETHODIMP CEditorControl::ClearModified() {
  document->MarkSaved();
  return S_OK;
}

STDMETHODIMP CEditorControl::Enable(bool enable) {
  if (!m_window) return E_HANDLE;
  if (!enable) {
    // Disabling ends any drag, so the mouse is not left captured by a window that ignores input.
    if (GetCapture() == m_window) ReleaseCapture();
    dragging = false;
  }
  EnableWindow(m_window, enable ? TRUE : FALSE);
  Repaint();
  return S_OK;
}

STDMETHODIMP CEditorControl::Focus() {
  if (!m_window) return E_HANDLE;
  SetFocus(m_window);
  return S_OK;
}

STDMETHODIMP_(bool) CEditorControl::OnCommand(UINT, WPARAM wParam, LPARAM lParam) {
  // Only the change command from this window counts, and reading it clears the flag, so each
  // change reports true once.
  if (!m_window || reinterpret_cast<HWND>(lParam) != m_window || HIWORD(wParam) != EDITOR_COMMAND_CHANGED) return false;
  bool changed = textChanged;
  textChanged = false;
  return changed;
}

STDMETHODIMP CEditorControl::Undo() {
  HRESULT hr = ToHResult(model.Undo());
  EndCommand(true);
  return hr;
}

STDMETHODIMP CEditorControl::Redo() {
  HRESULT hr = ToHResult(model.Redo());
  EndCommand(true);
  return hr;
}

STDMETHODIMP CEditorControl::Cut() {
  if (!HasSelection()) return S_FALSE;
  HRESULT hr = CopySelection();
  // The selection is deleted only if the copy succeeded, so a failed copy loses no text.
  if (SUCCEEDED(hr)) hr = ToHResult(model.DeleteSelection());
  EndCommand(true);
  return hr;
}

STDMETHODIMP CEditorControl::Copy() { return HasSelection() ? CopySelection() : S_FALSE; }

STDMETHODIMP CEditorControl::SelectAll() {
  model.SelectRange(0, Text().Length());
  EndCommand(false);
  return S_OK;
}

STDMETHODIMP CEditorControl::GoToLine(UINT flags, INT64 line) {
  if (line < 0) return E_INVALIDARG;
  const CTextStorage& text = Text();
  line = Clamp(line, 0, text.Lines() - 1);
  int64_t start = text.LineStart(line);
  if (flags & EDITOR_GOTO_SELECT_LINE)
    model.SelectLine(line);
  else
    model.SelectRange(start, start);
  // Breaks coalescing so that typing after the jump starts a new undo step instead of joining the
  // earlier one.
  document->History().BreakCoalescing();
  ScrollCaretIntoView(true);
  EndCommand(false);
  return S_OK;
}

STDMETHODIMP CEditorControl::SetTheme(bool newDark, bool newSystemColours) {
  dark = newDark;
  systemColours = newSystemColours;
  UpdatePalette();
  Repaint();
  return S_OK;
}

STDMETHODIMP CEditorControl::GetSelection(INT64* selectionAnchor, INT64* selectionCaret) {
  if (!selectionAnchor || !selectionCaret) return E_POINTER;
  *selectionAnchor = model.Anchor();
  *selectionCaret = model.Caret();
  return S_OK;
}

STDMETHODIMP CEditorControl::SetSelection(INT64 newAnchor, INT64 newCaret) {
  const CTextStorage& text = Text();
  // Positions may equal the text length, meaning the end of the text.
  if (newAnchor < 0 || newCaret < 0 || newAnchor > text.Length() || newCaret > text.Length()) return E_INVALIDARG;
  model.SelectRange(AdjustToCharacter(text, newAnchor, false), AdjustToCharacter(text, newCaret, false));
  document->History().BreakCoalescing();
  EndCommand(true);
  return S_OK;
}

STDMETHODIMP CEditorControl::SetOption(UINT option, UINT_PTR value) {
  switch (option) {
    case EDITOR_OPTION_OWNER_COLOURING:
      ownerColouring = value != 0;
      Repaint();
      return S_OK;
    case EDITOR_OPTION_KEEP_INDENT:
      model.SetKeepIndent(value != 0);
      return S_OK;
    default:
      return E_INVALIDARG;
  }
}

STDMETHODIMP CEditorControl::SetFont(HFONT newFont, BOOL takeOwnership) {
  if (!newFont || GetObjectType(newFont) != OBJ_FONT) return E_INVALIDARG;
  // The old font is kept when the same handle is passed again, since deleting it would delete the
  // new one.
  if (ownsFont && font && font != newFont) DeleteObject(font);
  font = newFont;
  ownsFont = takeOwnership != FALSE;
  ReleaseBackBuffer();
  MeasureFont();
  // The pixel range depends on the character width, so it is rebuilt from zero.
  horizontalRange = 0;
  UpdateScrollBars();
  if (m_window) {
    if (hasFocus) {
      DestroyCaret();
      // The caret is destroyed and hasFocus is cleared before the focus message is resent, so the
      // focus handler builds a caret for the new font as if focus had just arrived.
      hasFocus = false;
      SendMessageW(m_window, WM_SETFOCUS, 0, 0);
    }
    Repaint();
  }
  return S_OK;
}

STDMETHODIMP CEditorControl::SetLineIndent(INT64 line, int level) {
  // Indentation set in answer to a typed character undoes together with that character.
  EEdit result = model.SetLineIndent(line, level, inCharNotification);
  // A refused or failed indent returns without EndCommand, so nothing is notified or scrolled.
  if (result != EEdit::Done) return ToHResult(result);
  EndCommand(true);
  return S_OK;
}
