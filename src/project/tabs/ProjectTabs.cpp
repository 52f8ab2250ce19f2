// Files in tabs: showing, reading, saving and closing them.
#include "ProjectTabs.h"
#include <cwchar>
#include "BaseWindow.h"
#include "HResult.h"
#include "ScopedRStr.h"
#include "StreamTextFile.h"
#include "TComPtr.h"

namespace {
// The tab shows the part of the relative path after its last backslash.
HRESULT MakeTabName(RStr path, RStr* name) {
  const wchar_t* text = RStrChars(path);
  const wchar_t* slash = wcsrchr(text, L'\\');
  const wchar_t* start = slash ? slash + 1 : text;
  return RStrCreate(static_cast<unsigned>(RStrLength(path) - (start - text)), start, name);
}
}  // namespace

void CProjectTabs::Attach(HWND window, CTabStrip* strip, IEditorControl* editor) {
  m_window = window;
  m_strip = strip;
  m_editor = editor;
}

void CProjectTabs::InvalidateStrip() {
  if (!m_strip || !m_window) return;
  RECT strip = {0, 0, m_strip->Width(), m_strip->Height()};
  InvalidateRect(m_window, &strip, FALSE);
}

CProjectTab* CProjectTabs::ActiveEntry() const {
  return m_strip ? m_strip->EntryAt(m_strip->ActiveIndex()) : nullptr;
}

bool CProjectTabs::IsTabModified(int64_t index) const {
  CProjectTab* entry = m_strip ? m_strip->EntryAt(index) : nullptr;
  // A tab without a document of its own has nothing that could be lost.
  if (!entry || !entry->Document()) return false;
  // The change notification can lag behind the text; the document itself has the last word.
  return m_strip->IsModified(index) || entry->IsModified();
}

bool CProjectTabs::IsActiveTabModified() const {
  return m_strip && IsTabModified(m_strip->ActiveIndex());
}

HRESULT CProjectTabs::OpenFile(CProjectTab* entry) {
  if (!entry || !m_strip || !m_editor) return E_INVALIDARG;
  bool hiddenKeepsLayout = true;
  CProjectTab* current = ActiveEntry();
  if (current) {
    hiddenKeepsLayout = current->OnHide();
    current->Detach(m_editor);
  }

  HRESULT hr = S_OK;
  bool added = false;
  int64_t index = m_strip->IndexOf(entry);
  if (index < 0) {
    CScopedRStr name;
    hr = MakeTabName(entry->path, &name);
    if (SUCCEEDED(hr)) {
      HDC dc = GetDC(m_window);
      hr = dc ? m_strip->AddTab(dc, name.Get(), entry) : HResultFromLastError();
      if (dc) ReleaseDC(m_window, dc);
    }
    if (SUCCEEDED(hr)) {
      index = 0;
      added = true;
    }
  }
  if (SUCCEEDED(hr)) {
    hr = m_strip->Activate(index);
    if (SUCCEEDED(hr)) index = m_strip->ActiveIndex();
  }
  if (SUCCEEDED(hr)) hr = LoadFile(entry);
  if (SUCCEEDED(hr)) {
    // A file that comes back with the document its entry kept may carry changes not saved yet.
    if (added && entry->IsModified()) m_strip->SetModified(index, true);
    if (!entry->OnShow(m_editor) || !hiddenKeepsLayout) {
      LayoutToWindow();
    }
    InvalidateStrip();
    PostMessageW(m_window, WM_SETFOCUS, 0, 0);
  }
  m_editor->Enable(SUCCEEDED(hr));
  if (FAILED(hr) && index >= 0) CloseTab(index);
  return hr;
}

HRESULT CProjectTabs::LoadFile(CProjectTab* entry) {
  HRESULT hr = entry->Attach(m_editor);
  if (FAILED(hr) || hr == S_OK) return hr;
  // Until the text is read and decoded the editor keeps the document it shows, untouched.
  hr = StreamTextFileIntoEditor(entry->fullPath, m_editor);
  if (SUCCEEDED(hr)) m_editor->ClearModified();
  if (SUCCEEDED(hr)) hr = entry->TakeDocument(m_editor);
  return hr;
}

HRESULT CProjectTabs::SaveTab(int64_t index) {
  CProjectTab* entry = m_strip ? m_strip->EntryAt(index) : nullptr;
  if (!entry) return S_FALSE;
  HRESULT hr = entry->Save();
  if (hr != S_OK) return hr;
  m_strip->SetModified(index, false);
  InvalidateStrip();
  return S_OK;
}

bool CProjectTabs::AskSaveChanges(int64_t index) {
  CProjectTab* entry = m_strip ? m_strip->EntryAt(index) : nullptr;
  if (!entry) return false;
  CScopedRStr question;
  if (FAILED(RStrFormat(&question, L"Would you like to save changes to %r?", entry->path))) return false;
  int answer = MessageBoxW(m_window, question.Chars(), L"Save Changes?", MB_YESNOCANCEL);
  if (answer == IDCANCEL) return false;
  if (answer != IDYES) return true;
  HRESULT hr = SaveTab(index);
  if (SUCCEEDED(hr)) return true;
  CScopedRStr message;
  if (SUCCEEDED(RStrFormat(&message, L"Failed to save file!  Error=0x%X", hr)))
    MessageBoxW(m_window, message.Chars(), L"File Error", MB_OK);
  return false;
}

bool CProjectTabs::AskSaveAll() {
  for (int64_t i = m_strip ? m_strip->Count() - 1 : -1; i >= 0; --i)
    if (IsTabModified(i) && !AskSaveChanges(i)) return false;
  return true;
}

bool CProjectTabs::CloseTab(int64_t index) {
  CProjectTab* entry = m_strip ? m_strip->EntryAt(index) : nullptr;
  if (!entry) return false;
  const bool wasActive = index == m_strip->ActiveIndex();
  bool discarded = false;
  if (IsTabModified(index)) {
    if (!AskSaveChanges(index)) return false;
    discarded = entry->IsModified();  // the user answered No
  }
  // What the active tab's document holds besides its text (its breakpoints) is kept before it goes.
  if (wasActive) entry->Detach(m_editor);
  m_strip->RemoveTab(index);
  InvalidateStrip();
  // The file of a closed active tab is read again when it is next shown, and changes the user
  // chose not to save must not come back either. The editor keeps its own reference to what it
  // shows until the next file is shown.
  if (wasActive || discarded) entry->ReleaseDocument();

  // The neighbour takes the closed tab's place on screen, whether or not the closed tab was shown.
  int64_t neighbour = index < m_strip->Count() ? index : index - 1;
  CProjectTab* next = m_strip->EntryAt(neighbour);
  if (next && SUCCEEDED(OpenFile(next))) return true;
  if (wasActive && !entry->OnHide()) {
    LayoutToWindow();
  }
  m_editor->SetText(nullptr, 0);
  m_editor->ClearModified();
  m_editor->Enable(false);
  return true;
}

HRESULT CProjectTabs::SaveModified() {
  if (!m_strip || m_strip->Count() == 0) return S_FALSE;
  HRESULT result = S_FALSE;
  // Each tab is asked about, and saves, its own document.
  for (int64_t i = 0; i < m_strip->Count(); ++i) {
    if (!IsTabModified(i)) continue;
    result = SaveTab(i);
    if (FAILED(result)) return result;
  }
  return result;
}

void CProjectTabs::MarkActiveModified() {
  if (!m_strip) return;
  m_strip->SetModified(m_strip->ActiveIndex(), true);
  InvalidateStrip();
}

void CProjectTabs::LayoutEditor(int clientHeight) {
  if (!m_editor) return;
  const int top = m_strip ? m_strip->Height() : 0;
  const int width = m_strip ? m_strip->Width() : 0;
  const int available = clientHeight - top - 1;
  int used = 0;
  CProjectTab* active = ActiveEntry();
  if (active) active->LayoutAbove(1, top, width - 2, available, &used);
  TComPtr<IBaseWindow> window;
  if (SUCCEEDED(m_editor->QueryInterface(IID_IBaseWindow, reinterpret_cast<void**>(&window))))
    window->Move(1, top + used, width - 2, available - used, TRUE);
}

void CProjectTabs::LayoutToWindow() {
  RECT client;
  GetClientRect(m_window, &client);
  LayoutEditor(client.bottom);
}
