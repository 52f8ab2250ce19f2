// The run of a web project: the script's URL, the copy of the scripts to the web folder, and the
// hand-over to the "Run Web Service" dialog.
#include <cstdlib>
#include <cwchar>
#include "CopyFolder.h"
#include "HResult.h"
#include "LocalWebServer.h"
#include "TComPtr.h"
#include "TextHelpers.h"
#include "VantraProject.h"
#include "WebServiceDialog.h"
#include "ProjectKeys.h"
#include "ScopedRStr.h"

namespace {
const wchar_t* FileNameOf(const wchar_t* path) {
  const wchar_t* slash = wcsrchr(path, L'\\');
  return slash ? slash + 1 : path;
}
}  // namespace

HRESULT MakeWebRunUrl(RStr host, const wchar_t* fileName, RStr* url) {
  *url = 0;
  unsigned length = RStrLength(host);
  if (length == 0) return E_INVALIDARG;
  if (RStrChars(host)[length - 1] == L'/') return RStrFormat(url, L"%r%ls", host, fileName);
  return RStrFormat(url, L"%r/%ls", host, fileName);
}

HRESULT CVantraProject::RunWebService(CProjectFile* file) {
  TComPtr<IJSONValue> hostValue;
  if (FAILED(FindProjectValue(m_document, ProjectKey::kWebHost, &hostValue))) {
    HRESULT hr = EditRunParameters();  // the user's Cancel comes back as E_ABORT
    if (FAILED(hr)) return hr;
    hr = FindProjectValue(m_document, ProjectKey::kWebHost, &hostValue);
    if (FAILED(hr)) return hr;
  }
  CScopedRStr host, url;
  HRESULT hr = hostValue->GetString(&host);
  if (SUCCEEDED(hr)) hr = MakeWebRunUrl(host.Get(), FileNameOf(file->fullPath), &url);
  bool copy = false;
  if (SUCCEEDED(hr) && SUCCEEDED(GetProjectValue(m_document, ProjectKey::kCopyWebPath, &copy)) && copy) hr = CopyScriptFilesToPath();
  if (SUCCEEDED(hr)) hr = StartLocalWebServer(host.Get());
  if (SUCCEEDED(hr)) hr = ShowWebServiceDialog(m_instance, m_window, m_document, url.Get());
  return FAILED(hr) ? hr : S_OK;
}

// A host on this machine with nothing answering at its port gets our own server, serving the
// folder the pages are run from: the copy folder when scripts are copied, else the project's.
HRESULT CVantraProject::StartLocalWebServer(RStr host) {
  unsigned port = 0;
  if (!ParseLocalWebHost(RStrChars(host), &port)) return S_OK;
  bool copy = false;
  wchar_t* root = nullptr;
  HRESULT hr = S_OK;
  if (SUCCEEDED(GetProjectValue(m_document, ProjectKey::kCopyWebPath, &copy)) && copy) {
    CScopedRStr copyPath;
    hr = GetProjectValue(m_document, ProjectKey::kCopyPath, &copyPath);
    if (SUCCEEDED(hr)) hr = ResolveCopyFolder(RStrChars(m_projectFolder), copyPath.Chars(), &root);
    if (FAILED(hr)) return hr;
  }
  wchar_t* program = nullptr;
  CScopedRStr logPath;
  hr = FindLocalWebServerProgram(&program);
  // The log sits with the project, not in a copy folder another run may overwrite.
  if (SUCCEEDED(hr)) hr = RStrFormat(&logPath, L"%rVantraWeb.log", m_projectFolder);
  bool wasRunning = m_webServer.ProcessId() != 0;
  // A new server's lines replace those of the one before.
  if (SUCCEEDED(hr) && !wasRunning && m_pane) m_pane->ClearRows(m_webServerTab);
  if (SUCCEEDED(hr)) hr = m_webServer.EnsureRunning(program, root ? root : RStrChars(m_projectFolder), port, logPath.Chars());
  // Its output comes into view when it starts; a reused server leaves the pane as the user left it.
  if (SUCCEEDED(hr) && !wasRunning && m_webServer.ProcessId() && m_pane) m_pane->Reveal(m_webServerTab);
  free(program);
  free(root);
  return hr;
}

void CVantraProject::ShowWebServerLine(wchar_t* line) {
  // A long session keeps its latest lines; the log file in the project folder keeps them all.
  constexpr int kKeptLines = 5000;
  if (m_pane && line) m_pane->AppendLine(m_webServerTab, line, kKeptLines);
  free(line);
}

HRESULT CVantraProject::CopyScriptFilesToPath() {
  CScopedRStr copyPath;
  HRESULT hr = GetProjectValue(m_document, ProjectKey::kCopyPath, &copyPath);
  if (FAILED(hr)) return hr;
  wchar_t* folder = nullptr;
  hr = ResolveCopyFolder(RStrChars(m_projectFolder), copyPath.Chars(), &folder);
  // A project file edited since the dialog checked the folder is checked again here.
  if (SUCCEEDED(hr)) hr = CheckCopyFolder(RStrChars(m_projectFolder), folder);
  if (FAILED(hr)) {
    free(folder);
    return hr;
  }
  // Only names are kept: files from subfolders land side by side, and a later file of the same
  // name replaces an earlier one.
  for (int64_t i = 0; SUCCEEDED(hr) && i < m_files.entries.count; ++i) {
    const wchar_t* source = m_files.entries.data[i].value->fullPath;
    CScopedRStr destination;
    hr = RStrFormat(&destination, L"%ls\\%ls", folder, FileNameOf(source));
    // A project file that already lives in the copy folder is its own copy: copying it onto
    // itself would at best do nothing and at worst truncate it.
    if (SUCCEEDED(hr) && !IsSameFile(source, destination.Chars()) && IsCopyNeeded(source, destination.Chars()) &&
        !CopyFileW(source, destination.Chars(), FALSE))
      hr = HResultFromLastError();
  }
  free(folder);
  return hr;
}

bool IsCopyNeeded(const wchar_t* source, const wchar_t* destination) {
  WIN32_FIND_DATAW to, from;
  HANDLE find = FindFirstFileW(destination, &to);
  if (find == INVALID_HANDLE_VALUE) return true;
  FindClose(find);
  find = FindFirstFileW(source, &from);
  if (find == INVALID_HANDLE_VALUE) return true;  // the copy then fails and says why
  FindClose(find);
  return from.nFileSizeHigh != to.nFileSizeHigh || from.nFileSizeLow != to.nFileSizeLow ||
         from.ftLastWriteTime.dwHighDateTime != to.ftLastWriteTime.dwHighDateTime ||
         from.ftLastWriteTime.dwLowDateTime != to.ftLastWriteTime.dwLowDateTime;
}
