// Adding files to the project, and the starter page of a new script.
#include <shlwapi.h>
#include <cwchar>
#include "DecodeText.h"
#include "HResult.h"
#include "ScopedRStr.h"
#include "TextHelpers.h"
#include "VantraProject.h"
#include "resource.h"

namespace {
constexpr HRESULT kBufferOverflow = static_cast<HRESULT>(0x8007006F);

const wchar_t* FilterFor(bool web) {
  // Filter pairs are description then pattern, each NUL-ended; the literal's own terminator
  // supplies the closing second NUL.
  return web ? L"ASP (*.asp)\0*.asp\0" : L"VantraScript (*.vantra)\0*.vantra\0";
}
}  // namespace

// A relative path that begins with a backslash gets a leading dot, e.g. "\main.vantra" becomes
// ".\main.vantra". The length check counts the dot and the terminator against MAX_PATH.
HRESULT FinishRelativePath(const wchar_t* path, RStr* relative) {
  size_t length = wcslen(path);
  bool dot = path[0] == L'\\';
  if (length + (dot ? 1 : 0) + 1 > MAX_PATH) return kBufferOverflow;
  if (!dot) return RStrCreate(static_cast<unsigned>(length), path, relative);
  wchar_t withDot[MAX_PATH];
  withDot[0] = L'.';
  // Copies length + 1 units, so the terminator comes along.
  wmemcpy(withDot + 1, path, length + 1);
  return RStrCreate(static_cast<unsigned>(length + 1), withDot, relative);
}

HRESULT MakeRelativePath(const wchar_t* folder, const wchar_t* file, RStr* relative) {
  wchar_t path[MAX_PATH];
  // A failure becomes E_FAIL, which AddChosenFile reports as a file on another volume.
  if (!PathRelativePathToW(path, folder, FILE_ATTRIBUTE_DIRECTORY, file, 0)) return E_FAIL;
  return FinishRelativePath(path, relative);
}

HRESULT CVantraProject::ChooseFile(bool create, CFileDialog* dialog) {
  HRESULT hr = dialog->AllocateBuffers();
  if (FAILED(hr)) return hr;
  // The dialog appends "txt" when the typed name has no extension.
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
  // Cancelling, or anything other than exactly one chosen file, becomes E_ABORT.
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
  // A file already in the project fails with E_FAIL and no message, before any file is created.
  if (SUCCEEDED(m_files.Find(relative.Get(), &existing))) return E_FAIL;
  if (create) {
    // CREATE_ALWAYS leaves an existing file empty.
    HANDLE file = CreateFileW(chosen, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return HResultFromLastError();
    CloseHandle(file);
  }
  CProjectFile* entry = nullptr;
  hr = AddFileEntry(relative.Get(), &entry);
  if (FAILED(hr)) return hr;
  // The project's first file becomes its default.
  if (m_files.entries.count == 1) entry->isDefault = true;
  hr = UpdateFileList();
  // The project file is written at once, so the disk matches the tree.
  if (SUCCEEDED(hr)) hr = SaveProject();
  if (FAILED(hr)) return hr;
  // The file stays in the project (the tree shows it); only showing it failed, and says so as
  // a double click on it would.
  hr = OpenFile(entry);
  if (FAILED(hr)) ReportOpenFailure(entry->fullPath, hr);
  return hr;
}

HRESULT CVantraProject::AddExistingFile() {
  CFileDialog dialog;
  HRESULT hr = ChooseFile(false, &dialog);
  if (FAILED(hr)) return hr;
  // ChooseFile succeeds only with exactly one result, so data[0] exists.
  return AddChosenFile(dialog.results.data[0], false);
}

HRESULT CVantraProject::AddNewFile() {
  CFileDialog dialog;
  HRESULT hr = ChooseFile(true, &dialog);
  if (FAILED(hr)) return hr;
  return AddChosenFile(dialog.results.data[0], true);
}

HRESULT CVantraProject::InsertStarterScript() {
  // A resource of type "TEXT" in the neutral language.
  HRSRC resource = FindResourceExW(m_instance, L"TEXT", MAKEINTRESOURCEW(IDR_STARTER_SCRIPT), 0);
  if (!resource) return HResultFromLastError();
  DWORD size = SizeofResource(m_instance, resource);
  HGLOBAL loaded = LoadResource(m_instance, resource);
  const BYTE* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  if (!bytes) return HResultFromLastError();
  wchar_t* text = nullptr;
  UINT32 length = 0;
  // Decoding through DecodeText lets the resource carry any mark DecodeText handles.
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
  // The entry adopts the document the editor built from the starter text.
  if (SUCCEEDED(hr)) hr = entry->TakeDocument(m_editor);
  if (FAILED(hr)) return hr;
  // Marked modified, so the starter text counts as unsaved until written.
  m_tabs.MarkActiveModified();
  return S_OK;
}
