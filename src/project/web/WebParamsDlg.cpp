// "Web Service Parameters": the host URL of a web project and the folder its scripts are copied
// to before a run.
#include <cstdlib>
#include "CopyFolder.h"
#include "DialogFields.h"
#include "RunParamsDlg.h"
#include "HResult.h"
#include "TComPtr.h"
#include "resource.h"
#include "ProjectKeys.h"

extern const wchar_t kDefaultWebHost[] = L"http://localhost:8080/";

namespace {
// "http://" or "https://" at the start, ASCII letters in either case.
bool HasWebScheme(const wchar_t* text) {
  auto startsWith = [text](const wchar_t* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
      wchar_t c = text[i];
      if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  return startsWith(L"HTTP://") || startsWith(L"HTTPS://");
}
}  // namespace

CWebParamsDlg::CWebParamsDlg(IJSONObject* document, RStr engineText, RStr projectDirectory)
    : CRunSettingsDlg(IDD_WEBPARAMETERS, document, engineText, projectDirectory) {}

int CWebParamsDlg::FirstField() const { return IDC_WEB_HOST; }

HRESULT CWebParamsDlg::LoadSettings() {
  HRESULT hr = LoadString(ProjectKey::kWebHost, IDC_WEB_HOST);
  if (FAILED(hr)) return hr;
  if (GetWindowTextLengthW(GetDlgItem(m_window, IDC_WEB_HOST)) == 0) SetDlgItemTextW(m_window, IDC_WEB_HOST, kDefaultWebHost);
  hr = LoadPath(ProjectKey::kCopyPath, IDC_COPY_PATH);
  if (FAILED(hr)) return hr;
  bool copy = false;
  if (SUCCEEDED(GetProjectValue(m_document, ProjectKey::kCopyWebPath, &copy)) && copy) CheckDlgButton(m_window, IDC_COPY_WEB_PATH, BST_CHECKED);
  return S_OK;
}

HRESULT CWebParamsDlg::StoreSettings() {
  bool copy = IsDlgButtonChecked(m_window, IDC_COPY_WEB_PATH) == BST_CHECKED;
  RStr folder = 0;
  HRESULT hr = ReadDialogField(m_window, IDC_COPY_PATH, &folder);
  if (FAILED(hr)) return hr;
  // Copying is only wanted into a folder that exists outside the sources. A relative folder is
  // read against the project folder, as the run reads it.
  wchar_t* resolved = nullptr;
  if (copy) hr = ResolveCopyFolder(RStrChars(m_projectDirectory), RStrChars(folder), &resolved);
  RStrRelease(folder);
  if (copy && SUCCEEDED(hr) && GetFileAttributesW(resolved) == INVALID_FILE_ATTRIBUTES) hr = HResultFromLastError();
  if (copy && SUCCEEDED(hr)) {
    hr = CheckCopyFolder(RStrChars(m_projectDirectory), resolved);
    if (hr == kCopyIntoProject)
      MessageBoxW(m_window, L"The scripts cannot be copied into the project folder or a folder inside it: "
                  L"the copies would replace the project's own files. Choose a folder outside the project.",
                  L"Copy Scripts", MB_OK | MB_ICONWARNING);
  }
  free(resolved);
  if (FAILED(hr)) return hr;
  hr = StorePath(ProjectKey::kCopyPath, IDC_COPY_PATH);
  if (FAILED(hr)) return hr;

  RStr host = 0;
  hr = ReadDialogField(m_window, IDC_WEB_HOST, &host);
  if (FAILED(hr)) return hr;
  if (RStrLength(host) == 0)
    hr = HRESULT_FROM_WIN32(ERROR_NO_DATA);
  else if (!HasWebScheme(RStrChars(host)))
    hr = HRESULT_FROM_WIN32(ERROR_PROTOCOL_UNREACHABLE);
  else
    hr = SetString(ProjectKey::kWebHost, host);
  RStrRelease(host);
  if (FAILED(hr)) return hr;

  if (!copy) {
    TComPtr<IJSONValue> removed;
    RemoveProjectValue(m_document, ProjectKey::kCopyWebPath, &removed);  // absent already is fine
    return S_OK;
  }
  TComPtr<IJSONValue> value;
  hr = DvxBooleanValue(true, &value);
  if (SUCCEEDED(hr)) hr = SetProjectValue(m_document, ProjectKey::kCopyWebPath, value);
  return hr;
}
