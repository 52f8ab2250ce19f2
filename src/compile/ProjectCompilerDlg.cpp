// The compile dialog: construction, messages, and the settings it keeps in the project document.
#include "DialogFields.h"
#include "ProjectCompilerDlg.h"
#include <cwchar>
#include "HResult.h"
#include "ScopedRStr.h"
#include "TComPtr.h"
#include "resource.h"
#include "ProjectKeys.h"

CProjectCompilerDlg::CProjectCompilerDlg(IJSONObject* document, RStr enginePath, RStr projectFolder,
                                         const wchar_t* sourcePath, CompileOperation compile)
    : CBaseDialog(IDD_PROJECT_COMPILER),
      m_document(document),
      m_enginePath(enginePath),
      m_projectFolder(projectFolder),
      m_sourcePath(sourcePath),
      m_compile(compile) {
  // Matched by the Release and RStrRelease calls in the destructor.
  if (m_document) m_document->AddRef();
  RStrAddRef(m_enginePath);
  RStrAddRef(m_projectFolder);
}

CProjectCompilerDlg::~CProjectCompilerDlg() {
  if (m_preview) DestroyIcon(m_preview);
  RStrRelease(m_templatePath);
  RStrRelease(m_projectFolder);
  RStrRelease(m_enginePath);
  if (m_document) m_document->Release();
}

BOOL CProjectCompilerDlg::OnDialogMessage(UINT message, WPARAM wParam, LPARAM, LRESULT*) {
  if (message == WM_INITDIALOG) {
    LoadSettings();
    if (Host()) Host()->CenterOnScreen();
    return FALSE;
  }
  // Only button clicks are handled; every other message goes to the default handling.
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return FALSE;
  switch (LOWORD(wParam)) {
    case IDC_SELECT_ICON:
      SelectIcon();
      break;
    case IDC_CLEAR_ICON:
      ClearIcon();
      break;
    case IDOK:
      // The settings are stored only after a successful build, so a failed build leaves the dialog
      // open and the document unchanged.
      if (SUCCEEDED(Build())) {
        StoreSettings();
        End(IDOK);
      }
      break;
    case IDCANCEL:
      End(IDCANCEL);
      break;
  }
  return FALSE;
}

HRESULT CProjectCompilerDlg::LoadSettings() {
  // The template lies beside the engine and is named after it: VRX.exe gives VRXT.BIN.
  wchar_t path[MAX_PATH];
  unsigned int length = 0;
  HRESULT hr = RStrCopyOut(m_enginePath, MAX_PATH, path, &length);
  if (FAILED(hr)) return hr;
  wchar_t* dot = wcsrchr(path, L'.');
  if (!dot) return E_FAIL;
  // "T.BIN" needs five characters plus the terminator: a dot at index 250 needs 256, which fits in
  // 260.
  if (static_cast<size_t>(dot - path) + 6 > MAX_PATH) return kBufferTooSmall;
  wcscpy(dot, L"T.BIN");
  hr = RStrCreate(static_cast<unsigned>(wcslen(path)), path, &m_templatePath);
  if (FAILED(hr)) return hr;
  SetDlgItemTextW(m_window, IDC_TEMPLATE_PATH, path);

  TComPtr<IJSONValue> value;
  // A missing key leaves the field as the dialog resource made it, but an unreadable value stops
  // loading before the icon is read.
  if (SUCCEEDED(FindProjectValue(m_document, ProjectKey::kArgsEmbedded, &value))) {
    CScopedRStr arguments;
    hr = value->GetString(&arguments);
    if (FAILED(hr)) return hr;
    SetDlgItemTextW(m_window, IDC_EMBEDDED_ARGS, arguments.Chars());
  }

  TComPtr<IJSONValue> iconValue;
  // A project without a stored icon is still a successful load.
  if (FAILED(FindProjectValue(m_document, ProjectKey::kIcon, &iconValue))) return S_OK;
  CScopedRStr text;
  hr = iconValue->GetString(&text);
  if (FAILED(hr)) return hr;
  CScopedRStr ansi;
  // The icon is kept as text that KcDecodeBytes reads as narrow characters, so it is converted to
  // ANSI first; the decoded bytes go straight into m_iconData, which the preview then reads.
  hr = RStrToAnsi(text.Length(), text.Chars(), &ansi);
  if (FAILED(hr)) return hr;
  unsigned int decoded = 0;
  hr = KcDecodeBytes(RStrAnsiChars(ansi.Get()), ansi.Length(), &m_iconData, &decoded);
  if (SUCCEEDED(hr)) hr = MakeIconPreview();
  return hr;
}

HRESULT CProjectCompilerDlg::StoreSettings() {
  CScopedRStr arguments;
  HRESULT hr = ReadDialogField(m_window, IDC_EMBEDDED_ARGS, &arguments);
  if (FAILED(hr)) return hr;
  CScopedRStr name;
  hr = RStrCreate(static_cast<unsigned>(wcslen(ProjectKey::kArgsEmbedded.name)), ProjectKey::kArgsEmbedded.name, &name);
  if (SUCCEEDED(hr))
    hr = DvxAddStringMember(m_document, name.Get(), arguments.Get() ? arguments.Chars() : L"", arguments.Length());
  if (FAILED(hr)) return hr;

  // Clearing the icon in the dialog removes the key from the project instead of storing an empty
  // value.
  if (m_iconData.ContentLength() == 0) return RemoveProjectValue(m_document, ProjectKey::kIcon, nullptr);
  CMemoryStream encoded;
  unsigned int written = 0;
  // The reverse of LoadSettings: encode the bytes, read them as text in the ANSI code page (0),
  // and store them as a JSON string.
  hr = KcEncodeBytes(m_iconData.Contents(), m_iconData.ContentLength(), &encoded, &written);
  if (FAILED(hr)) return hr;
  CScopedRStr text;
  hr = RStrFromCodePage(0, encoded.ContentLength(), reinterpret_cast<const char*>(encoded.Contents()), &text);
  if (FAILED(hr)) return hr;
  TComPtr<IJSONValue> value;
  hr = DvxStringValue(text.Get(), &value);
  if (SUCCEEDED(hr)) hr = SetProjectValue(m_document, ProjectKey::kIcon, value);
  return hr;
}
