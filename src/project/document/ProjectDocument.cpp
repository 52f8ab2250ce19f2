// The project document: opening a .vtproj file into the file table and writing it back.
#include <cstdlib>
#include <cwchar>
#include <new>
#include "DecodeText.h"
#include "DisplayMetrics.h"
#include "HResult.h"
#include "ProjectFileList.h"
#include "ProjectTree.h"
#include "ResolvePath.h"
#include "ScopedRStr.h"
#include "TComPtr.h"
#include "TextFile.h"
#include "BreakpointStore.h"
#include "VantraProject.h"
#include "resource.h"
#include "ProjectKeys.h"

// Builds the view in order: keyword map, tab icons and strip, the child window, project folder,
// root tree item, then the document and its files. Each failure returns at once without undoing
// the steps already done.
HRESULT CVantraProject::Open(HWND parent, const RECT* rect, const wchar_t* path) {
  const wchar_t* lastSlash = wcsrchr(path, L'\\');
  if (!lastSlash) return E_INVALIDARG;  // a full path is expected

  HRESULT hr = BuildKeywordMap();
  if (FAILED(hr)) return hr;

  // The buttons keep the size they have at 96 DPI on the screen: the icons carry an image for
  // each common DPI, and the strip takes its button sizes from the image loaded.
  m_closeIcon = static_cast<HICON>(LoadImageW(m_instance, MAKEINTRESOURCEW(IDI_TAB_CLOSE), IMAGE_ICON,
                                              static_cast<int>(8 * g_scaleX), static_cast<int>(8 * g_scaleY),
                                              LR_DEFAULTCOLOR));
  m_listIcon = static_cast<HICON>(LoadImageW(m_instance, MAKEINTRESOURCEW(IDI_TAB_LIST), IMAGE_ICON,
                                             static_cast<int>(9 * g_scaleX), static_cast<int>(8 * g_scaleY),
                                             LR_DEFAULTCOLOR));

  m_tabStrip = new (std::nothrow) CTabStrip(m_closeIcon, m_listIcon);
  if (!m_tabStrip) return E_OUTOFMEMORY;
  hr = m_tabStrip->Measure(parent);
  if (FAILED(hr)) return hr;
  m_tabStrip->SetColours(m_theme->isDark != 0);

  hr = Create(0, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, L"VantraProjectCls", nullptr, rect->left, rect->top,
                      rect->right - rect->left, rect->bottom - rect->top, parent, SW_SHOWNORMAL);
  if (FAILED(hr)) return hr;

  // The folder keeps its trailing backslash: for "C:\p\a.vtproj", lastSlash - path + 1 is 5,
  // giving "C:\p\".
  hr = RStrCreate(static_cast<unsigned>(lastSlash - path + 1), path, &m_projectFolder);
  if (FAILED(hr)) return hr;

  // The root item reads the file name without its extension.
  const wchar_t* name = lastSlash + 1;
  const wchar_t* dot = wcsrchr(name, L'.');
  // Only the last dot ends the name: "app.v1.vtproj" gives "app.v1"; with no dot the whole name is
  // used.
  size_t nameLength = dot ? static_cast<size_t>(dot - name) : wcslen(name);
  wchar_t rootText[MAX_PATH];
  // The name must leave a unit of rootText for the terminator.
  if (nameLength >= MAX_PATH) return kBufferTooSmall;
  wmemcpy(rootText, name, nameLength);
  rootText[nameLength] = 0;
  // The root item carries a null entry, so ProjectFileOfTreeItem gives null for it.
  m_rootItem = InsertProjectTreeItem(m_tree, TVI_ROOT, rootText, 0, 1, nullptr);
  if (!m_rootItem) return HResultFromLastError();

  // LoadDocument must come first, since ReadFileList reads m_document; the folder and root item
  // must already exist, because AddFileEntry resolves each path against the folder and adds its
  // item under the root.
  hr = LoadDocument(path);
  if (FAILED(hr)) return hr;
  hr = ReadFileList();
  if (FAILED(hr)) return hr;
  // Needs the file table filled by ReadFileList; its result is not checked.
  ReadStoredBreakpoints(m_document, m_files);
  // The path is stored only once the document has loaded; SaveProject writes the document back to
  // it.
  hr = RStrCreate(static_cast<unsigned>(wcslen(path)), path, &m_projectPath);
  if (FAILED(hr)) return hr;

  // An empty web project is offered the starter page; the answer does not change the opening.
  if (IsWebProject() && m_files.entries.count == 0 &&
      MessageBoxW(m_window, L"Would you like to add a default web service script to your project?",
                  L"Add Web Service Script", MB_YESNO) == IDYES &&
      SUCCEEDED(AddNewFile()))
    InsertStarterScript();
  return S_OK;
}

const wchar_t kUndecodableTextReason[] =
    L"The file's text cannot be decoded: it is marked as UTF-16 but has an odd number of bytes.";

// Records the reason for the caller to show and passes the HRESULT through unchanged.
HRESULT CVantraProject::Fail(HRESULT failure, const wchar_t* reason) {
  m_loadFailure = reason;
  return failure;
}

HRESULT CVantraProject::LoadDocument(const wchar_t* path) {
  wchar_t* text = nullptr;
  UINT32 length = 0;
  HRESULT hr = ReadTextFile(path, &text, &length);
  // Within DecodeText this code comes only from a UTF-16 mark followed by an odd byte count, hence
  // this reason.
  if (hr == HRESULT_FROM_WIN32(ERROR_INVALID_DATA))
    return Fail(hr, kUndecodableTextReason);
  if (FAILED(hr)) return hr;
  TComPtr<IJSONValue> value;
  hr = DvxParse(0, text, length, &value);
  // The decoded text is freed as soon as parsing is done, whether or not it succeeded.
  free(text);
  if (FAILED(hr)) return Fail(hr, L"The file is not a project file: its text is not valid JSON.");
  hr = value->GetObject(&m_document);
  if (FAILED(hr)) return Fail(hr, L"The file is not a project file: its JSON text is not an object.");
  return S_OK;
}

// Each element must be an object with a string "path"; "default" is optional but must be a boolean
// when present. The first bad element stops the read, and entries already added stay in the table.
HRESULT CVantraProject::ReadFileList() {
  TComPtr<IJSONValue> filesValue;
  HRESULT hr = FindProjectValue(m_document, ProjectKey::kFiles, &filesValue);
  if (FAILED(hr)) return Fail(hr, L"The project has no \"files\" list.");
  TComPtr<IJSONArray> files;
  hr = filesValue->GetArray(&files);
  if (FAILED(hr)) return Fail(hr, L"The project's \"files\" value is not a list.");
  for (ULONGLONG index = 0; index < files->Count(); ++index) {
    TComPtr<IJSONObject> item;
    hr = files->GetObject(index, &item);
    if (FAILED(hr)) return Fail(hr, L"An element of the \"files\" list is not an object.");
    TComPtr<IJSONValue> pathValue;
    CScopedRStr filePath;
    hr = FindProjectValue(item.Get(), ProjectKey::kPath, &pathValue);
    if (SUCCEEDED(hr)) hr = pathValue->GetString(&filePath);
    if (FAILED(hr)) return Fail(hr, L"An element of the \"files\" list has no \"path\" text.");
    CProjectFile* entry = nullptr;
    // A repeated path gets back its existing entry, so no second tree item is made; a later
    // "default" still applies to that entry.
    hr = AddFileEntry(filePath.Get(), &entry);
    if (FAILED(hr)) return hr;
    TComPtr<IJSONValue> defaultValue;
    // Without a "default" key the entry keeps its isDefault, false for a new entry.
    if (SUCCEEDED(FindProjectValue(item.Get(), ProjectKey::kDefault, &defaultValue))) {
      bool isDefault = false;
      hr = defaultValue->GetBoolean(&isDefault);
      if (FAILED(hr)) return Fail(hr, L"A \"default\" value in the \"files\" list is neither true nor false.");
      entry->isDefault = isDefault;
    }
  }
  return S_OK;
}

// Adds to the table first, then resolves the full path and adds the tree item; a failure after the
// add removes the key and deletes the entry, so the table holds only entries that have a tree
// item.
HRESULT CVantraProject::AddFileEntry(RStr path, CProjectFile** entry) {
  *entry = nullptr;
  CProjectTab* existing = nullptr;
  if (SUCCEEDED(m_files.Find(path, &existing))) {
    *entry = static_cast<CProjectFile*>(existing);
    return S_OK;
  }
  CProjectFile* file = new (std::nothrow) CProjectFile();
  if (!file) return E_OUTOFMEMORY;
  // The entry takes its own reference to path, released by ~CProjectTab.
  RStrAddRef(path);
  file->path = path;
  HRESULT hr = m_files.Add(path, file);
  if (FAILED(hr)) {
    // Deleting the entry releases the reference taken above through ~CProjectTab.
    delete file;
    return hr;
  }
  int fullLength = 0;
  hr = ResolvePath(RStrChars(m_projectFolder), static_cast<int>(RStrLength(m_projectFolder)), RStrChars(path),
                   static_cast<int>(RStrLength(path)), &file->fullPath, &fullLength);
  if (SUCCEEDED(hr)) {
    file->fullPathLength = static_cast<UINT32>(fullLength);
    const wchar_t* text = RStrChars(path);
    const wchar_t* slash = wcsrchr(text, L'\\');
    // The tree shows only the last path component, e.g. "scripts\main.vantra" shows "main.vantra";
    // the item's parameter carries the entry.
    file->treeItem = InsertProjectTreeItem(m_tree, m_rootItem, slash ? slash + 1 : text, 2, 2, file);
    if (!file->treeItem) hr = HResultFromLastError();
  }
  if (FAILED(hr)) {
    // The key is removed before the entry is deleted, so the table never points at a deleted
    // entry.
    m_files.Remove(path);
    delete file;
    return hr;
  }
  // The root is expanded once, when the table gets its first entry.
  if (m_files.entries.count == 1) SendMessageW(m_tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(m_rootItem));
  *entry = file;
  return S_OK;
}

// The document's own parts live in ProjectFileList; the window adds its tree and file table.
CProjectFile* CVantraProject::FindDefaultFile() { return FindDefaultEntry(m_files); }

bool CVantraProject::IsWebProject() { return IsWebTarget(m_document); }

HRESULT CVantraProject::UpdateFileList() { return WriteFileList(m_document, m_files); }

HRESULT CVantraProject::SaveProject() { return WriteProjectDocument(m_document, RStrChars(m_projectPath)); }
