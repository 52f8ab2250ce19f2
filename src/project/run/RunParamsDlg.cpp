// "Run Parameters": the arguments and starting directory of a console or windowed project.
#include "DialogFields.h"
#include "RunParamsDlg.h"
#include "resource.h"
#include "ProjectKeys.h"

CRunParamsDlg::CRunParamsDlg(IJSONObject* document, RStr engineText, RStr projectDirectory)
    : CRunSettingsDlg(IDD_RUNPARAMETERS, document, engineText, projectDirectory) {}

int CRunParamsDlg::FirstField() const { return IDC_RUN_ARGS; }

HRESULT CRunParamsDlg::LoadSettings() {
  // An absent key gives S_FALSE, which is not a failure, so the start folder is still loaded.
  HRESULT hr = LoadString(ProjectKey::kArgs, IDC_RUN_ARGS);
  if (FAILED(hr)) return hr;
  return LoadPath(ProjectKey::kStartDir, IDC_START_DIR);
}

HRESULT CRunParamsDlg::StoreSettings() {
  // The path goes first: when it is refused, the arguments are not stored either and the dialog
  // stays open.
  HRESULT hr = StorePath(ProjectKey::kStartDir, IDC_START_DIR);
  if (FAILED(hr)) return hr;
  RStr args = 0;
  hr = ReadDialogField(m_window, IDC_RUN_ARGS, &args);
  if (SUCCEEDED(hr)) hr = SetString(ProjectKey::kArgs, args);
  // Released whether or not the value was stored.
  RStrRelease(args);
  return hr;
}
