/*
 * Drives completion for one editor through a subclass hook. OnSubclassMessage sees each key and
 * character before the editor, handles list navigation, Tab, Enter and Escape itself, and stores
 * any other typed character in m_typed. OnTextChanged acts on that character after the editor has
 * applied it. A '.' outside strings and comments opens the list from the source, name characters
 * refilter it, and brackets and commas update the signature tip. The windows are created on first
 * use, and m_inserting marks characters this code sends itself so that they trigger nothing.
 */
#include "CodeCompletion.h"
#include <new>
#include "CallAtCaret.h"
#include "TComPtr.h"

namespace {
// Longest name the list completes from what is typed; a longer run of letters is no name.
constexpr int kMaxTyped = 256;
}  // namespace

CCodeCompletion::CCodeCompletion(HINSTANCE instance, ICompletionSource* source, const ThemeState* theme)
    : m_instance(instance), m_source(source), m_theme(theme) {}

CCodeCompletion::~CCodeCompletion() {
  Detach();
  if (m_tipItems) m_tipItems->Release();
}

HRESULT CCodeCompletion::Register(HINSTANCE instance) {
  HRESULT hr = CCompletionList::Register(instance);
  if (SUCCEEDED(hr)) hr = CSignatureTip::Register(instance);
  return hr;
}

// Detaching first drops any previous editor's hook and windows. On failure m_editor and m_attached
// stay null, so later calls treat the object as unattached.
HRESULT CCodeCompletion::Attach(IEditorControl* editor) {
  Detach();
  TComPtr<IBaseWindow> window;
  HRESULT hr = editor->QueryInterface(IID_IBaseWindow, reinterpret_cast<void**>(&window));
  if (FAILED(hr)) return hr;
  hr = window->GetWindow(&m_editorWindow);
  if (SUCCEEDED(hr)) hr = window->AttachSubclass(this);
  if (FAILED(hr)) return hr;
  m_editor = editor;
  m_attached = window.Detach();
  return S_OK;
}

void CCodeCompletion::Detach() {
  // Close runs while the windows still exist; the windows are destroyed next, and the hook is
  // removed last.
  Close();
  if (m_list) {
    m_list->Destroy();
    m_list->Release();
    m_list = nullptr;
  }
  if (m_tip) {
    m_tip->Destroy();
    m_tip->Release();
    m_tip = nullptr;
  }
  if (m_attached) {
    m_attached->DetachSubclass(this);
    m_attached->Release();
    m_attached = nullptr;
  }
  m_editor = nullptr;
  m_editorWindow = nullptr;
}

// Made on first use: most sessions never open the list.
HRESULT CCodeCompletion::CreateWindows() {
  if (m_list) return S_OK;
  CCompletionList* list = new (std::nothrow) CCompletionList(m_instance, &m_filter, this);
  CSignatureTip* tip = new (std::nothrow) CSignatureTip(m_instance);
  HRESULT hr = list && tip ? S_OK : E_OUTOFMEMORY;
  if (SUCCEEDED(hr)) hr = list->Create(m_editorWindow);
  if (SUCCEEDED(hr)) hr = tip->Create(m_editorWindow);
  if (FAILED(hr)) {
    if (list) {
      list->Destroy();
      list->Release();
    }
    if (tip) {
      tip->Destroy();
      tip->Release();
    }
    return hr;
  }
  m_list = list;
  m_tip = tip;
  return S_OK;
}

INT64 CCodeCompletion::Caret() const {
  INT64 anchor = 0, caret = 0;
  // The second value from GetSelection is the caret end; without an editor, or on failure, this
  // returns 0.
  if (!m_editor || FAILED(m_editor->GetSelection(&anchor, &caret))) return 0;
  return caret;
}

bool CCodeCompletion::CaretOnScreen(POINT* top, int* height) const {
  if (!GetCaretPos(top)) return false;
  ClientToScreen(m_editorWindow, top);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(m_editorWindow, WM_GETFONT, 0, 0));
  HDC dc = GetDC(m_editorWindow);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(m_editorWindow, dc);
  *height = metrics.tmHeight > 0 ? metrics.tmHeight : 16;
  return true;
}

HRESULT CCodeCompletion::Open() {
  if (!m_editor || !m_source) return E_UNEXPECTED;
  HRESULT hr = CreateWindows();
  if (FAILED(hr)) return hr;
  const INT64 caret = Caret();
  IEditorDocument* document = m_editor->GetDocument();
  if (!document) return E_UNEXPECTED;
  // m_nameStart anchors the filter: later typing filters by the text from here to the caret.
  m_nameStart = NameStartBefore(document, caret);
  IVantraCompletionList* items = nullptr;
  hr = m_source->CompletionsAt(caret, &items);
  if (FAILED(hr)) return hr;
  m_filter.Reset(items);
  if (items) items->Release();
  hr = Refilter();
  if (FAILED(hr) || !IsListShown()) return FAILED(hr) ? hr : S_FALSE;
  return S_OK;
}

// Filters by the name typed so far and shows what is left (or closes when nothing is).
HRESULT CCodeCompletion::Refilter() {
  IEditorDocument* document = m_editor->GetDocument();
  const INT64 caret = Caret();
  wchar_t typed[kMaxTyped];
  INT64 length = caret - m_nameStart;
  // Closes when the caret has moved before the name start, or when more than 256 units are typed.
  // Exactly 256 still fits, because the length is passed instead of a terminator. Example: name
  // start 100 and caret 104 copy 4 units.
  if (!document || length < 0 || length > kMaxTyped) {
    Close();
    return S_FALSE;
  }
  INT64 copied = 0;
  HRESULT hr = length ? document->GetText(m_nameStart, typed, length, &copied) : S_OK;
  if (SUCCEEDED(hr)) hr = m_filter.Filter(typed, static_cast<int>(copied));
  if (FAILED(hr) || m_filter.Count() == 0) {
    // Hides the list without resetting the filter. hr can be S_OK here when nothing matched.
    ShowWindow(m_list->Window(), SW_HIDE);
    return hr;
  }
  if (IsListShown()) {
    m_list->Refresh();
    return S_OK;
  }
  POINT at{};
  int height = 16;
  CaretOnScreen(&at, &height);
  const int lineTop = at.y;
  at.y += height;
  m_list->ShowAt(at, lineTop, Dark());
  return S_OK;
}

void CCodeCompletion::Close() {
  if (m_list) ShowWindow(m_list->Window(), SW_HIDE);
  m_filter.Reset(nullptr);
  HideTip();
}

void CCodeCompletion::HideTip() {
  if (m_tip) ShowWindow(m_tip->Window(), SW_HIDE);
  if (m_tipItems) m_tipItems->Release();
  m_tipItems = nullptr;
  m_tipNameEnd = -1;
}

void CCodeCompletion::InsertSelected() {
  if (!IsListShown() || m_filter.Count() == 0) return;
  IEditorDocument* document = m_editor->GetDocument();
  const wchar_t* name = m_filter.Name(m_filter.Selected());
  // The whole word goes, also the part after the caret, so that completing in a name's middle
  // does not leave its tail behind.
  INT64 end = Caret();
  while (document && IsNameChar(document->CharAt(end))) ++end;
  wchar_t copy[kMaxTyped];
  int length = 0;
  // Copied before m_filter.Reset, so the characters sent do not depend on the filter's storage
  // afterwards. Names longer than 255 units are cut.
  while (name[length] && length < kMaxTyped - 1) {
    copy[length] = name[length];
    ++length;
  }
  // The range from start to end covers the whole word: with the caret after "pri" in "prinx", end
  // has already moved past "nx".
  const INT64 start = m_nameStart;
  ShowWindow(m_list->Window(), SW_HIDE);
  m_filter.Reset(nullptr);
  // Typed as the keyboard would, so that the editor's undo, modified mark and notifications
  // treat it as any other typing.
  m_inserting = true;
  // The first WM_CHAR replaces the selection, as typing over a selection does. m_inserting keeps
  // the hook and OnTextChanged from reacting to these characters.
  m_editor->SetSelection(start, end);
  for (int i = 0; i < length; ++i) SendMessageW(m_editorWindow, WM_CHAR, copy[i], 1);
  m_inserting = false;
}

void CCodeCompletion::UpdateTip() {
  IEditorDocument* document = m_editor->GetDocument();
  INT64 nameEnd = 0;
  int argument = 0;
  if (!document || !FindCallAtCaret(document, Caret(), &nameEnd, &argument)) {
    HideTip();
    return;
  }
  if (FAILED(CreateWindows())) return;
  // The source is asked again only when the call changes; within the same call, only the argument
  // index passed to ShowAt changes.
  if (nameEnd != m_tipNameEnd) {
    HideTip();
    IVantraCompletionList* items = nullptr;
    if (FAILED(m_source->CompletionsAt(nameEnd, &items)) || !items) return;
    // The callee is the item named exactly as the text before the "(".
    const INT64 nameStart = NameStartBefore(document, nameEnd);
    wchar_t callee[kMaxTyped];
    INT64 copied = 0;
    const INT64 length = nameEnd - nameStart;
    bool found = false;
    // length < kMaxTyped leaves room for the terminator that wcscmp needs. Only items with params
    // >= 0 can match, and the first exact name wins.
    if (length > 0 && length < kMaxTyped && SUCCEEDED(document->GetText(nameStart, callee, length, &copied))) {
      callee[copied] = L'\0';
      for (unsigned int i = 0; i < items->Count() && !found; ++i) {
        const wchar_t* name = nullptr;
        const wchar_t* kind = nullptr;
        int params = -1;
        if (SUCCEEDED(items->GetItem(i, &name, &kind, &params)) && params >= 0 && wcscmp(name, callee) == 0) {
          m_tipIndex = i;
          found = true;
        }
      }
    }
    // Without a match nothing is kept and m_tipNameEnd stays -1, so the next update asks the
    // source again.
    if (!found) {
      items->Release();
      return;
    }
    m_tipItems = items;
    m_tipNameEnd = nameEnd;
  }
  POINT at{};
  int height = 16;
  CaretOnScreen(&at, &height);
  m_tip->ShowAt(at, m_tipItems, m_tipIndex, argument, Dark());
}

void CCodeCompletion::OnTextChanged() {
  const wchar_t typed = m_typed;
  // m_typed is consumed on every call, so a change with no recorded character, such as a paste,
  // does nothing here.
  m_typed = 0;
  if (m_inserting || !typed || !m_editor) return;
  if (IsListShown()) {
    // Backspace (0x08) refilters like a name character; deleting back past the name start closes
    // the list.
    if (IsNameChar(typed) || typed == 0x08) {
      if (Caret() < m_nameStart) Close();
      else Refilter();
    } else {
      // Any other character ends the name and hides the list; a '.' then opens a fresh one below.
      ShowWindow(m_list->Window(), SW_HIDE);
      m_filter.Reset(nullptr);
    }
  }
  if (typed == L'.' && !IsInTextOrComment(m_editor->GetDocument(), Caret())) Open();
  // While the tip is shown, every change updates it, so it follows the argument index or hides
  // once the caret leaves the call.
  if (typed == L'(' || typed == L',' || typed == L')' || IsTipShown()) UpdateTip();
}

BOOL CCodeCompletion::OnSubclassMessage(IBaseWindow*, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  switch (message) {
    case WM_KEYDOWN:
      // Navigation keys are taken only while the list is shown, and those handled are not passed
      // to the editor.
      if (!IsListShown()) break;
      switch (wParam) {
        case VK_UP: m_filter.Move(-1); break;
        case VK_DOWN: m_filter.Move(1); break;
        case VK_PRIOR: m_filter.Move(-m_list->VisibleRows()); break;
        case VK_NEXT: m_filter.Move(m_list->VisibleRows()); break;
        // These keys close the list but still go to the editor, which moves the caret.
        case VK_LEFT: case VK_RIGHT: case VK_HOME: case VK_END:
          Close();  // the caret leaves the name
          return FALSE;
        default: return FALSE;
      }
      m_list->Refresh();
      *result = 0;
      return TRUE;
    case WM_CHAR:
      if (m_inserting) break;
      // While the list is shown, Tab and Enter insert the selection and never reach the editor.
      if (IsListShown() && (wParam == L'\t' || wParam == L'\r')) {
        InsertSelected();
        *result = 0;
        return TRUE;
      }
      if (wParam == 0x1B && (IsListShown() || IsTipShown())) {
        // The list goes first; a second Escape takes the tip.
        if (IsListShown()) {
          ShowWindow(m_list->Window(), SW_HIDE);
          m_filter.Reset(nullptr);
        } else {
          HideTip();
        }
        *result = 0;
        return TRUE;
      }
      m_typed = static_cast<wchar_t>(wParam);
      break;
    // Focus loss, clicks and scrolling close both the list and the tip; the message still reaches
    // the editor.
    case WM_KILLFOCUS:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_VSCROLL:
    case WM_HSCROLL:
      Close();
      break;
  }
  return FALSE;
}
