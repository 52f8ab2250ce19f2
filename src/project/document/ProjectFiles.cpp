// Files in tabs: showing, reading, saving and closing them, and adding files to the project.
#include <shlwapi.h>
#include <cwchar>
#include "DecodeText.h"
#include "HResult.h"
#include "ScopedRStr.h"
#include "StreamTextFile.h"
#include "TextHelpers.h"
#include "VantraProject.h"
#include "resource.h"

namespace {
constexpr HRESULT kBufferOverflow = static_cast<HRESULT>(0x8007006F);

// The tab shows the part of the relative path after its last backslash.
HRESULT MakeTabName(RStr path, RStr* name) {
  const wchar_t* text = RStrChars(path);
  const wchar_t* slash = wcsrchr(text, L'\\');
  const wchar_t* start = slash ? slash + 1 : text;
  return RStrCreate(static_cast<unsigned>(RStrLength(path) - (start - text)), start, name);
}

const wchar_t* FilterFor(bool web) {
  return web ? L"ASP (*.asp)\0*.asp\0" : L"VantraScript (*.vantra)\0*.vantra\0";
}
}  // namespace

HRESULT FinishRelativePath(const wchar_t* path, RStr* relative) {
  size_t length = wcslen(path);
  bool dot = path[0] == L'\\';
  if (length + (dot ? 1 : 0) + 1 > MAX_PATH) return kBufferOverflow;
  if (!dot) return RStrCreate(static_cast<unsigned>(length), path, relative);
  wchar_t withDot[MAX_PATH];
  withDot[0] = L'.';
  wmemcpy(withDot + 1, path, length + 1);
  return RStrCreate(static_cast<unsigned>(length + 1), withDot, relative);
}

HRESULT MakeRelativePath(const wchar_t* folder, const wchar_t* file, RStr* relative) {
  wchar_t path[MAX_PATH];
  if (!PathRelativePathToW(path, folder, FILE_ATTRIBUTE_DIRECTORY, file, 0)) return E_FAIL;
  return FinishRelativePath(path, relative);
}

void CVantraProject::InvalidateTabStrip() {
  if (!m_tabStrip || !m_window) return;
  RECT strip = {0, 0, m_tabStrip->Width(), m_tabStrip->Height()};
  InvalidateRect(m_window, &strip, FALSE);
}

CProjectTab* CVantraProject::ActiveEntry() const {
  return m_tabStrip ? m_tabStrip->EntryAt(m_tabStrip->ActiveIndex()) : nullptr;
}

bool CVantraProject::IsTabModified(int64_t index) const {
  CProjectTab* entry = m_tabStrip ? m_tabStrip->EntryAt(index) : nullptr;
  // A tab without a document of its own has nothing that could be lost.
  if (!entry || !entry->Document()) return false;
  // The change notification can lag behind the text; the document itself has the last word.
  return m_tabStrip->IsModified(index) || entry->IsModified();
}

bool CVantraProject::IsActiveTabModified() const {
  return m_tabStrip && IsTabModified(m_tabStrip->ActiveIndex());
}

HRESULT CVantraProject::OpenFile(CProjectTab* entry) {
  if (!entry || !m_tabStrip || !m_editor) return E_INVALIDARG;
  bool hiddenKeepsLayout = true;
  CProjectTab* current = ActiveEntry();
  if (current) {
    hiddenKeepsLayout = current->OnHide();
    current->Detach(m_editor);
  }

  HRESULT hr = S_OK;
  bool added = false;
  int64_t index = m_tabStrip->IndexOf(entry);
  if (index < 0) {
    CScopedRStr name;
    hr = MakeTabName(entry->path, &name);
    if (SUCCEEDED(hr)) {
      HDC dc = GetDC(m_window);
      hr = dc ? m_tabStrip->AddTab(dc, name.Get(), entry) : HResultFromLastError();
      if (dc) ReleaseDC(m_window, dc);
    }
    if (SUCCEEDED(hr)) {
      index = 0;
      added = true;
    }
  }
  if (SUCCEEDED(hr)) {
    hr = m_tabStrip->Activate(index);
    if (SUCCEEDED(hr)) index = m_tabStrip->ActiveIndex();
  }
  if (SUCCEEDED(hr)) hr = LoadFile(entry);
  if (SUCCEEDED(hr)) {
    // A file that comes back with the document its entry kept may carry changes not saved yet.
    if (added && entry->IsModified()) m_tabStrip->SetModified(index, true);
    if (!entry->OnShow(m_editor) || !hiddenKeepsLayout) {
      RECT client;
      GetClientRect(m_window, &client);
      LayoutEditor(client.bottom);
    }
    InvalidateTabStrip();
    PostMessageW(m_window, WM_SETFOCUS, 0, 0);
  }
  m_editor->Enable(SUCCEEDED(hr));
  if (FAILED(hr) && index >= 0) CloseTab(index);
  return hr;
}

HRESULT CVantraProject::LoadFile(CProjectTab* entry) {
  HRESULT hr = entry->Attach(m_editor);
  if (FAILED(hr) || hr == S_OK) return hr;
  // Until the text is read and decoded the editor keeps the document it shows, untouched.
  hr = StreamTextFileIntoEditor(entry->fullPath, m_editor);
  if (SUCCEEDED(hr)) m_editor->ClearModified();
  if (SUCCEEDED(hr)) hr = entry->TakeDocument(m_editor);
  return hr;
}

HRESULT CVantraProject::SaveTab(int64_t index) {
  CProjectTab* entry = m_tabStrip ? m_tabStrip->EntryAt(index) : nullptr;
  if (!entry) return S_FALSE;
  HRESULT hr = entry->Save();
  if (hr != S_OK) return hr;
  m_tabStrip->SetModified(index, false);
  InvalidateTabStrip();
  return S_OK;
}

bool CVantraProject::AskSaveChanges(int64_t index) {
  CProjectTab* entry = m_tabStrip ? m_tabStrip->EntryAt(index) : nullptr;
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

bool CVantraProject::AskSaveAll() {
  for (int64_t i = m_tabStrip ? m_tabStrip->Count() - 1 : -1; i >= 0; --i)
    if (IsTabModified(i) && !AskSaveChanges(i)) return false;
  return true;
}

bool CVantraProject::CloseTab(int64_t index) {
  CProjectTab* entry = m_tabStrip ? m_tabStrip->EntryAt(index) : nullptr;
  if (!entry) return false;
  const bool wasActive = index == m_tabStrip->ActiveIndex();
  bool discarded = false;
  if (IsTabModified(index)) {
    if (!AskSaveChanges(index)) return false;
    discarded = entry->IsModified();  // the user answered No
  }
  m_tabStrip->RemoveTab(index);
  InvalidateTabStrip();
  // The file of a closed active tab is read again when it is next shown, and changes the user
  // chose not to save must not come back either. The editor keeps its own reference to what it
  // shows until the next file is shown.
  if (wasActive || discarded) entry->ReleaseDocument();

  // The neighbour takes the closed tab's place on screen, whether or not the closed tab was shown.
  int64_t neighbour = index < m_tabStrip->Count() ? index : index - 1;
  CProjectTab* next = m_tabStrip->EntryAt(neighbour);
  if (next && SUCCEEDED(OpenFile(next))) return true;
  if (wasActive && !entry->OnHide()) {
    RECT client;
    GetClientRect(m_window, &client);
    LayoutEditor(client.bottom);
  }
  m_editor->SetText(nullptr, 0);
  m_editor->ClearModified();
  m_editor->Enable(false);
  return true;
}

HRESULT CVantraProject::ChooseFile(bool create, CFileDialog* dialog) {
  HRESULT hr = dialog->AllocateBuffers();
  if (FAILED(hr)) return hr;
  dialog->record.lpstrDefExt = L"txt";
  if (create) {
    // The dialog object frees the initial folder with the rest of its strings.
    size_t length = RStrLength(m_projectFolder);
    wchar_t* folder = static_cast<wchar_t*>(malloc((length + 1) * sizeof(wchar_t)));
    if (!folder) return E_OUTOFMEMORY;
    wmemcpy(folder, RStrChars(m_projectFolder), length + 1);
    dialog->record.lpstrInitialDir = folder;
  }
  hr = dialog->Prompt(m_window, create ? FALSE : TRUE,
                      create ? L"Add New File To Project" : L"Add Existing File To Project", FilterFor(IsWebProject()),
                      create ? 0x82006 : 0x82004);
  if (FAILED(hr) || dialog->results.count != 1) return E_ABORT;
  return S_OK;
}

HRESULT CVantraProject::AddChosenFile(const wchar_t* chosen, bool create) {
  CScopedRStr relative;
  HRESULT hr = MakeRelativePath(RStrChars(m_projectFolder), chosen, &relative);
  if (FAILED(hr)) {
    MessageBoxW(m_window, L"The file must be on the same volume as the project file!", L"Path Error", MB_OK);
    return hr;
  }
  CProjectTab* existing = nullptr;
  if (SUCCEEDED(m_files.Find(relative.Get(), &existing))) return E_FAIL;
  if (create) {
    HANDLE file = CreateFileW(chosen, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return HResultFromLastError();
    CloseHandle(file);
  }
  CProjectFile* entry = nullptr;
  hr = AddFileEntry(relative.Get(), &entry);
  if (FAILED(hr)) return hr;
  if (m_files.entries.count == 1) entry->isDefault = true;
  hr = UpdateFileList();
  if (SUCCEEDED(hr)) hr = SaveProject();
  if (SUCCEEDED(hr)) hr = OpenFile(entry);
  return hr;
}

HRESULT CVantraProject::AddExistingFile() {
  CFileDialog dialog;
  HRESULT hr = ChooseFile(false, &dialog);
  if (FAILED(hr)) return hr;
  return AddChosenFile(dialog.results.data[0], false);
}

HRESULT CVantraProject::AddNewFile() {
  CFileDialog dialog;
  HRESULT hr = ChooseFile(true, &dialog);
  if (FAILED(hr)) return hr;
  return AddChosenFile(dialog.results.data[0], true);
}

HRESULT CVantraProject::InsertStarterScript() {
  HRSRC resource = FindResourceExW(m_instance, L"TEXT", MAKEINTRESOURCEW(IDR_STARTER_SCRIPT), 0);
  if (!resource) return HResultFromLastError();
  DWORD size = SizeofResource(m_instance, resource);
  HGLOBAL loaded = LoadResource(m_instance, resource);
  const BYTE* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  if (!bytes) return HResultFromLastError();
  wchar_t* text = nullptr;
  UINT32 length = 0;
  HRESULT hr = DecodeText(bytes, size, &text, &length);
  if (FAILED(hr)) return hr;
  // The page belongs to the file of the active tab, whose document it becomes.
  CProjectTab* entry = ActiveEntry();
  if (!entry) {
    free(text);
    return E_UNEXPECTED;
  }
  hr = m_editor->SetText(text, length);
  free(text);
  if (SUCCEEDED(hr)) hr = entry->TakeDocument(m_editor);
  if (FAILED(hr)) return hr;
  m_tabStrip->SetModified(m_tabStrip->ActiveIndex(), true);
  InvalidateTabStrip();
  return S_OK;
}
