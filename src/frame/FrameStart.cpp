// The ways into a project besides the file dialogs: the start page, the recent list, the
// example programs and a project named on the command line.
#include <windows.h>
#include <shellapi.h>
#include <cwchar>
#include "FileDialog.h"
#include "FolderCopy.h"
#include "HResult.h"
#include "NewProjectDlg.h"
#include "StartPage.h"
#include "VantraStudio.h"
#include "resource.h"

namespace {
// The build puts the example programs, with a project listing them, in this folder beside the
// program.
const wchar_t kExamplesFolder[] = L"examples";
const wchar_t kExamplesProject[] = L"examples.vtproj";

HRESULT ProgramFolderFile(const wchar_t* folder, const wchar_t* file, wchar_t* path) {
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return E_FAIL;
  wchar_t* slash = wcsrchr(path, L'\\');
  if (!slash) return E_FAIL;
  slash[1] = L'\0';
  size_t used = wcslen(path);
  int written = _snwprintf(path + used, MAX_PATH - used, file ? L"%ls\\%ls" : L"%ls", folder, file);
  if (written < 0 || static_cast<size_t>(written) >= MAX_PATH - used) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  return S_OK;
}

bool IsRecentMenu(HMENU popup) {
  UINT first = GetMenuItemID(popup, 0);
  return first == IDM_RECENT_NONE || (first >= IDM_RECENT_FIRST && first < IDM_RECENT_FIRST + CRecentProjects::kCapacity);
}

// "&3 C:\work\a&b.vtproj" with the path's own ampersands doubled, so that they show.
void MenuText(int index, const wchar_t* path, wchar_t* text, size_t capacity) {
  int used = index < 9 ? _snwprintf(text, capacity, L"&%d ", index + 1) : _snwprintf(text, capacity, L"1&0 ");
  size_t at = used > 0 ? static_cast<size_t>(used) : 0;
  for (const wchar_t* p = path; *p && at + 2 < capacity; ++p) {
    if (*p == L'&') text[at++] = L'&';
    text[at++] = *p;
  }
  text[at] = L'\0';
}
}  // namespace

void CVantraStudio::UpdateStartPage() {
  if (!m_startPage || !IsWindow(m_startPage->Window())) return;
  if (m_project) {
    m_startPage->Show(SW_HIDE);
    return;
  }
  m_startPage->Refresh();
  Layout();
  m_startPage->Show(SW_SHOW);
  if (GetFocus() == m_window || GetFocus() == nullptr) SetFocus(m_startPage->Window());
}

void CVantraStudio::RememberProject(const wchar_t* path) {
  wchar_t full[MAX_PATH];
  DWORD length = GetFullPathNameW(path, MAX_PATH, full, nullptr);
  if (length == 0 || length >= MAX_PATH) return;
  // Another window of the program may have added entries since this one read the list.
  m_recent.Load();
  if (SUCCEEDED(m_recent.Add(full))) m_recent.Save();
}

void CVantraStudio::FillRecentMenu(HMENU popup) {
  if (!IsRecentMenu(popup)) return;
  m_recent.Load();
  while (GetMenuItemCount(popup) > 0) DeleteMenu(popup, 0, MF_BYPOSITION);
  if (m_recent.Count() == 0) AppendMenuW(popup, MF_STRING, IDM_RECENT_NONE, L"(No recent projects)");
  for (int i = 0; i < m_recent.Count(); ++i) {
    wchar_t text[2 * MAX_PATH + 8];
    MenuText(i, m_recent.Path(i), text, ARRAYSIZE(text));
    AppendMenuW(popup, MF_STRING, IDM_RECENT_FIRST + i, text);
  }
  // In the dark theme every item is drawn by the frame's menu handler, these new ones too.
  if (!m_menuHandler) return;
  for (int position = 0; position < GetMenuItemCount(popup); ++position) {
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE;
    info.fType = MFT_OWNERDRAW;
    SetMenuItemInfoW(popup, position, TRUE, &info);
  }
}

HRESULT CVantraStudio::OpenRecent(int index) {
  if (!m_recent.Path(index)) return E_INVALIDARG;
  wchar_t path[MAX_PATH];
  wcscpy(path, m_recent.Path(index));  // the list changes as the project opens
  HRESULT hr = Exec(nullptr, IDM_CLOSE_PROJECT, 0, nullptr, nullptr);
  if (FAILED(hr)) return hr;
  hr = LoadProjectOrReport(path, L"Open Project", L"The project cannot be opened:");
  // The page now says whether the file is missing.
  if (FAILED(hr)) UpdateStartPage();
  return hr;
}

HRESULT CVantraStudio::RemoveRecent(int index) {
  m_recent.Load();
  HRESULT hr = m_recent.Remove(index);
  if (SUCCEEDED(hr)) hr = m_recent.Save();
  UpdateStartPage();
  return hr;
}

HRESULT CVantraStudio::OpenExample() {
  wchar_t examples[MAX_PATH], source[MAX_PATH];
  HRESULT hr = ProgramFolderFile(kExamplesFolder, nullptr, examples);
  if (SUCCEEDED(hr)) hr = ProgramFolderFile(kExamplesFolder, kExamplesProject, source);
  if (FAILED(hr)) return hr;
  if (GetFileAttributesW(source) == INVALID_FILE_ATTRIBUTES) {
    hr = HResultFromLastError();
    ReportProjectFailure(L"Open an Example", L"The examples are not installed beside the program:", source, nullptr, hr);
    return hr;
  }
  hr = Exec(nullptr, IDM_CLOSE_PROJECT, 0, nullptr, nullptr);
  if (FAILED(hr)) return hr;

  CFileDialog dialog;
  hr = dialog.AllocateBuffers();
  if (FAILED(hr)) return hr;
  dialog.record.lpstrDefExt = L"vtproj";
  // The examples are copied, so that the originals stay as they were for the next person.
  hr = dialog.Prompt(m_window, FALSE, L"Copy the Examples To",
                     kProjectFilter, OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
  if (FAILED(hr) || dialog.results.count != 1) return E_ABORT;
  const wchar_t* project = dialog.results.data[0];
  wchar_t folder[MAX_PATH];
  wcsncpy(folder, project, MAX_PATH - 1);
  folder[MAX_PATH - 1] = L'\0';
  wchar_t* slash = wcsrchr(folder, L'\\');
  if (!slash) return E_INVALIDARG;
  *slash = L'\0';

  wchar_t clash[MAX_PATH];
  hr = CopyFolderFiles(examples, folder, kExamplesProject, clash, MAX_PATH);
  if (hr == HRESULT_FROM_WIN32(ERROR_FILE_EXISTS)) {
    ReportProjectFailure(L"Open an Example", L"The folder already holds a file of an example's name:", clash,
                         L"Choose an empty folder, so that none of your files is replaced.", hr);
    return hr;
  }
  if (SUCCEEDED(hr) && !CopyFileW(source, project, FALSE)) hr = HResultFromLastError();
  if (FAILED(hr)) {
    ReportProjectFailure(L"Open an Example", L"The examples cannot be copied to:", folder, nullptr, hr);
    return hr;
  }
  return LoadProjectOrReport(project, L"Open an Example", L"The project cannot be opened:");
}

HRESULT CVantraStudio::OpenFromCommandLine(const wchar_t* commandLine) {
  int count = 0;
  // The first argument gets the rules of a program name: quotes group, backslashes stay.
  wchar_t** arguments = CommandLineToArgvW(commandLine, &count);
  if (!arguments) return HResultFromLastError();
  HRESULT hr = S_FALSE;
  wchar_t full[MAX_PATH];
  if (count > 0 && arguments[0][0]) {
    DWORD length = GetFullPathNameW(arguments[0], MAX_PATH, full, nullptr);
    if (length == 0 || length >= MAX_PATH) {
      hr = length ? HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE) : HResultFromLastError();
      ReportProjectFailure(L"Open Project", L"The project cannot be opened:", arguments[0], nullptr, hr);
    } else {
      hr = LoadProjectOrReport(full, L"Open Project", L"The project cannot be opened:");
    }
  }
  LocalFree(arguments);
  return hr;
}
