// What the two run-settings dialogs share: their references, their messages and the reading and
// writing of settings through their controls.
#include <cwchar>
#include <cstdlib>
#include "DialogFields.h"
#include "ResolvePath.h"
#include "ScopedRStr.h"
#include "RunParamsDlg.h"
#include "TComPtr.h"
#include "VantraProject.h"
#include "resource.h"
#include "ProjectKeys.h"

CRunSettingsDlg::CRunSettingsDlg(WORD templateId, IJSONObject* document, RStr engineText, RStr projectDirectory)
    : CBaseDialog(templateId), m_document(document), m_engineText(engineText), m_projectDirectory(projectDirectory) {
  if (m_document) m_document->AddRef();
  RStrAddRef(m_engineText);
  RStrAddRef(m_projectDirectory);
}

CRunSettingsDlg::~CRunSettingsDlg() {
  if (m_document) m_document->Release();
  RStrRelease(m_engineText);
  RStrRelease(m_projectDirectory);
}

BOOL CRunSettingsDlg::OnDialogMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextW(m_window, IDC_INSTALLED_ENGINE, m_engineText ? RStrChars(m_engineText) : L"");
      LoadSettings();
      SetFocus(GetDlgItem(m_window, FirstField()));
      if (Host()) Host()->CenterOnScreen();
      *result = FALSE;  // the focus is set
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          // A refused value keeps the dialog open; the user corrects it or cancels.
          if (SUCCEEDED(StoreSettings())) End(IDOK);
          *result = TRUE;
          return TRUE;
        case IDCANCEL:
          End(IDCANCEL);
          *result = TRUE;
          return TRUE;
      }
      break;
  }
  return FALSE;
}

namespace {
// The stored text of `key`; S_FALSE, and nothing, when the project file has no such value.
HRESULT ReadStoredText(IJSONObject* document, TProjectKey<RStr> key, RStr* text) {
  TComPtr<IJSONValue> value;
  if (FAILED(FindProjectValue(document, key, &value))) return S_FALSE;
  return value->GetString(text);
}
}  // namespace

HRESULT CRunSettingsDlg::LoadString(TProjectKey<RStr> key, int id) {
  CScopedRStr text;
  HRESULT hr = ReadStoredText(m_document, key, &text);
  if (hr != S_OK) return hr;
  SetDlgItemTextW(m_window, id, text.Chars());
  return S_OK;
}

HRESULT CRunSettingsDlg::LoadPath(TProjectKey<RStr> key, int id) {
  CScopedRStr text;
  HRESULT hr = ReadStoredText(m_document, key, &text);
  if (hr != S_OK) return hr;
  wchar_t* path = nullptr;
  int length = 0;
  hr = ResolvePath(RStrChars(m_projectDirectory), static_cast<int>(RStrLength(m_projectDirectory)), text.Chars(),
                   static_cast<int>(text.Length()), &path, &length);
  if (FAILED(hr)) return hr;
  SetDlgItemTextW(m_window, id, path);
  free(path);
  return S_OK;
}

HRESULT CRunSettingsDlg::SetString(TProjectKey<RStr> key, RStr text) {
  TComPtr<IJSONValue> value;
  HRESULT hr = DvxStringValue(text, &value);
  if (FAILED(hr)) return hr;
  return SetProjectValue(m_document, key, value);
}

HRESULT CRunSettingsDlg::StorePath(TProjectKey<RStr> key, int id) {
  CScopedRStr typed;
  HRESULT hr = ReadDialogField(m_window, id, &typed);
  if (FAILED(hr)) return hr;
  // A path inside the project folder comes back from PathRelativePathToW as "\data", or "\" for
  // the folder itself, which would read as the root of the drive: MakeRelativePath gives ".\data"
  // and ".\" instead. An empty field stays empty: it stands for the project folder.
  CScopedRStr relative;
  if (typed.Length() == 0 || FAILED(MakeRelativePath(RStrChars(m_projectDirectory), typed.Chars(), &relative)))
    relative.Reset(typed.Detach());
  return SetString(key, relative.Get());
}
