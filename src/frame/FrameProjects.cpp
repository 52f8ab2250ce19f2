// The frame's project commands: New, Open and Close Project, and the caption.
#include <cwchar>
#include <new>
#include "BaseDialog.h"
#include "Dovrix.h"
#include "FailureText.h"
#include "MemoryStream.h"
#include "NewProjectDlg.h"
#include "ScopedRStr.h"
#include "Splitter.h"
#include "TComPtr.h"
#include "TextFile.h"
#include "VantraProject.h"
#include "VantraStudio.h"
#include "resource.h"
#include "ProjectKeys.h"

namespace {
// The members of a new project file, in the order they are written.
HRESULT BuildNewProject(const wchar_t* target, IJSONObject** document) {
  TComPtr<IJSONObject> object;
  HRESULT hr = DvxNewObject(&object);
  struct {
    const wchar_t* name;
    const wchar_t* value;
  } strings[] = {{ProjectKey::kTarget.name, target},
                {ProjectKey::kArgs.name, L""},
                {ProjectKey::kArgsEmbedded.name, L""},
                {ProjectKey::kStartDir.name, L".\\"}};
  for (const auto& member : strings) {
    // After the first failure the remaining members are skipped, and hr keeps that failure.
    if (FAILED(hr)) break;
    RStr name = 0;
    hr = RStrCreate(static_cast<unsigned>(wcslen(member.name)), member.name, &name);
    // Lengths count characters without the terminator: the start folder value ".\" has length 2.
    if (SUCCEEDED(hr)) hr = DvxAddStringMember(object, name, member.value, static_cast<UINT>(wcslen(member.value)));
    RStrRelease(name);
  }
  TComPtr<IJSONArray> files;
  TComPtr<IJSONValue> filesValue;
  if (SUCCEEDED(hr)) hr = DvxNewArray(&files);
  if (SUCCEEDED(hr)) hr = DvxValueOfArray(files, &filesValue);
  if (SUCCEEDED(hr)) hr = SetProjectValue(object.Get(), ProjectKey::kFiles, filesValue);
  // Only a complete document is handed over; on failure the holder releases the partial object.
  if (SUCCEEDED(hr)) *document = object.Detach();
  return hr;
}
// A full path of 260 characters with the words around it.
constexpr size_t kFailureMessageLength = 600;
}  // namespace

void CVantraStudio::ReportProjectFailure(const wchar_t* title, const wchar_t* what, const wchar_t* path,
                                         const wchar_t* reason, HRESULT failure) {
  wchar_t message[kFailureMessageLength];
  // A message that cannot be formatted within 600 characters is not shown at all.
  if (SUCCEEDED(FormatFailureMessage(message, kFailureMessageLength, what, path, reason, failure)))
    MessageBoxW(m_window, message, title, MB_OK | MB_ICONERROR);
}

HRESULT CVantraStudio::NewProject() {
  CDialogHost host(m_instance);
  CNewProjectDlg dialog;
  HRESULT hr = dialog.fileDialog.AllocateBuffers();
  if (FAILED(hr)) return hr;
  hr = host.DoModal(m_window, &dialog);
  if (FAILED(hr)) return hr;
  // A cancelled dialog, or anything other than exactly one chosen file, ends as E_ABORT before the
  // current project is touched.
  if (host.Result() != IDOK || dialog.fileDialog.results.count != 1) return E_ABORT;

  // The current project is closed before the file is written, so a refused close leaves it open
  // and writes nothing.
  hr = Exec(nullptr, IDM_CLOSE_PROJECT, 0, nullptr, nullptr);
  if (FAILED(hr)) return hr;

  TComPtr<IJSONObject> document;
  hr = BuildNewProject(dialog.target, &document);
  if (FAILED(hr)) return hr;
  CMemoryStream text;
  hr = DvxSerialize(document, &text);
  if (FAILED(hr)) return hr;
  const wchar_t* path = dialog.fileDialog.results.data[0];
  // ContentLength is in bytes and is divided by the character size: 84 bytes become 42 characters.
  hr = WriteUtf8File(reinterpret_cast<const wchar_t*>(text.Contents()),
                     static_cast<int>(text.ContentLength() / sizeof(wchar_t)), path);
  if (FAILED(hr)) {
    ReportProjectFailure(L"New Project", L"The new project file cannot be written:", path, nullptr, hr);
    return hr;
  }
  return LoadProjectOrReport(path, L"New Project", L"The new project cannot be opened:");
}

HRESULT CVantraStudio::OpenProject() {
  // Closing comes before the dialog, so cancelling the dialog still leaves no project open.
  HRESULT hr = Exec(nullptr, IDM_CLOSE_PROJECT, 0, nullptr, nullptr);
  if (FAILED(hr)) return hr;
  CFileDialog dialog;
  hr = dialog.AllocateBuffers();
  if (FAILED(hr)) return hr;
  hr = dialog.Prompt(m_window, TRUE, L"Open Project File", kProjectFilter, 0x82004);
  if (FAILED(hr) || dialog.results.count != 1) return E_ABORT;
  return LoadProjectOrReport(dialog.results.data[0], L"Open Project", L"The project cannot be opened:");
}

HRESULT CVantraStudio::LoadProjectOrReport(const wchar_t* path, const wchar_t* title, const wchar_t* what) {
  HRESULT hr = LoadProject(path);
  if (FAILED(hr)) ReportProjectFailure(title, what, path, m_loadFailure, hr);
  return hr;
}

HRESULT CVantraStudio::LoadProject(const wchar_t* path) {
  RECT rect, tree, status;
  GetClientRect(m_window, &rect);
  GetWindowRect(m_tree, &tree);
  GetClientRect(m_statusBar, &status);
  // The project gets the client area to the right of the tree and splitter and above the status
  // bar, whose client bottom is its height.
  rect.left += (tree.right - tree.left) + (m_splitter ? m_splitter->Width() : 0);
  rect.bottom -= status.bottom;

  CVantraProject* project = new (std::nothrow) CVantraProject(m_instance, &m_theme, m_tree);
  if (!project) return E_OUTOFMEMORY;
  HRESULT hr = project->Open(m_window, &rect, path);
  // Taken whether or not Open succeeds, so LoadProjectOrReport can put the reason in its message.
  m_loadFailure = project->LoadFailure();
  if (FAILED(hr)) {
    // A failed project removes what it put in the tree and is then destroyed and released;
    // m_project is not set.
    project->EmptyFileTable();
    SendMessageW(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    project->Destroy();
    project->Release();
    return hr;
  }
  // m_project takes over the reference from new.
  m_project = project;
  // The start page goes before the caption names the project, so that the caption never tells
  // of an open project over the start page.
  UpdateStartPage();
  SetProjectTitle(path);
  RememberProject(path);
  return hr;
}

HRESULT CVantraStudio::SetProjectTitle(const wchar_t* path) {
  const wchar_t* slash = wcsrchr(path, L'\\');
  const wchar_t* name = slash ? slash + 1 : path;
  const wchar_t* dot = wcsrchr(name, L'.');
  // Only the file name is searched for the last dot: "C:\my.work\game.v1.vtproj" gives "game.v1",
  // and a name without a dot is used whole.
  size_t length = dot ? static_cast<size_t>(dot - name) : wcslen(name);
  CScopedRStr title;
  HRESULT hr = RStrCreate(static_cast<unsigned>(length), name, &title);
  if (FAILED(hr)) return hr;
  CScopedRStr caption;
  hr = RStrFormat(&caption, L"%r - %ls", title.Get(), kFrameTitle);
  if (SUCCEEDED(hr)) SetWindowTextW(m_window, caption.Chars());
  return hr;
}

bool CVantraStudio::CloseProjectWindow() {
  if (!m_project) return true;
  CTabStrip* strip = m_project->TabStrip();
  // From the last tab to the first; the first refusal keeps the project open.
  while (strip && strip->Count() > 0)
    if (!m_project->CloseTab(strip->Count() - 1)) return false;
  DiscardProjectWindow();
  return true;
}

void CVantraStudio::DiscardProjectWindow() {
  if (!m_project) return;
  m_project->EmptyFileTable();
  m_project->Destroy();
  // m_project is cleared before the release and before UpdateStartPage, which then sees no project
  // and shows the start page.
  CVantraProject* project = m_project;
  m_project = nullptr;
  project->Release();
  UpdateStartPage();
}

HRESULT CVantraStudio::CloseProject() {
  if (!m_project) return S_FALSE;
  if (!CloseProjectWindow()) return E_ABORT;
  // The tree and caption are reset only after every tab has closed; a refusal returns E_ABORT with
  // both untouched.
  SendMessageW(m_tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  SetWindowTextW(m_window, kFrameTitle);
  return S_OK;
}
