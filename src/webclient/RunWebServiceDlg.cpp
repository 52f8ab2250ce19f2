/*
 * Handles the dialog's messages and its setup and teardown. WM_INITDIALOG loads WinHTTP and fills
 * the fields with defaults. Commands start a run, store the certificate choice or close the
 * dialog, and WM_WEBCALL_COMPLETE hands over to ShowResult. Close, WM_DESTROY and the destructor
 * all go through EndCall, so a running request is aborted and waited for before the window or its
 * handles go away.
 */
#include "RunWebServiceDlg.h"
#include "DialogFields.h"
#include "HResult.h"
#include "WebClientSettings.h"
#include "resource.h"

namespace {

const wchar_t kDefaultVerb[] = L"GET";
const wchar_t kDefaultContentType[] = L"application/json";
const wchar_t kDefaultAgent[] = L"Mozilla/5 (Windows; Win64; x64) VantraStudio";
const wchar_t kDefaultBody[] = L"{\"action\":\"hello\"}";

}  // namespace

// The URL is read again by SplitWebUrl on every run. The destructor drops both references.
CRunWebServiceDlg::CRunWebServiceDlg(IJSONObject* project, RStr url)
    : CBaseDialog(IDD_RUNWEBSERVICE), m_project(project), m_url(url) {
  if (m_project) m_project->AddRef();
  RStrAddRef(m_url);
}

CRunWebServiceDlg::~CRunWebServiceDlg() {
  // EndCall runs before m_api.Free, since closing the connection and the session calls through the
  // loaded WinHTTP functions.
  EndCall();
  m_api.Free();
  if (m_project) m_project->Release();
  RStrRelease(m_url);
}

// Returns TRUE for the messages it handles. WM_DESTROY returns FALSE after ending the call, as
// unhandled messages do.
BOOL CRunWebServiceDlg::OnDialogMessage(UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      // The focus is set on "Run" already.
      *result = FALSE;
      return TRUE;
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_CLOSE:
      Close();
      return TRUE;
    // CWebCall::OnComplete posts this from a worker thread, so the results are read here on the
    // dialog's own thread.
    case WM_WEBCALL_COMPLETE:
      ShowResult();
      return TRUE;
    case WM_DESTROY:
      // However the dialog ends, no request outlives it.
      EndCall();
      return FALSE;
    default:
      return FALSE;
  }
}

void CRunWebServiceDlg::OnInitDialog() {
  HRESULT hr = m_api.Load();
  if (FAILED(hr)) {
    // Nothing can be sent: say why where the answer would appear, and offer no "Run".
    RStr text = 0;
    if (SUCCEEDED(RStrFormat(&text, L"WinHTTP could not be loaded (error %.8X): no request can be sent.",
                             static_cast<unsigned int>(hr)))) {
      SetDlgItemTextW(m_window, IDC_WEB_RESPONSE, RStrChars(text));
      RStrRelease(text);
    }
    EnableWindow(GetDlgItem(m_window, IDOK), FALSE);
    if (m_host) m_host->CenterOnScreen();
    // Only Cancel is usable, so the focus goes there.
    SendMessageW(m_window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(m_window, IDCANCEL)), TRUE);
    return;
  }
  SetDlgItemTextW(m_window, IDC_WEB_VERB, kDefaultVerb);
  SetDlgItemTextW(m_window, IDC_WEB_CONTENT_TYPE, kDefaultContentType);
  SetDlgItemTextW(m_window, IDC_WEB_AGENT, kDefaultAgent);
  // The edit's default limit of 30,000 characters would cut a longer body without a word.
  SendDlgItemMessageW(m_window, IDC_WEB_BODY, EM_SETLIMITTEXT, 0, 0);
  SetDlgItemTextW(m_window, IDC_WEB_BODY, kDefaultBody);
  BOOL allowUnknownCa = FALSE;
  // The box starts unchecked when the value is missing or unreadable, since LoadAllowUnknownCa
  // leaves FALSE then.
  LoadAllowUnknownCa(&allowUnknownCa);
  CheckDlgButton(m_window, IDC_WEB_ALLOW_UNKNOWN_CA, allowUnknownCa ? BST_CHECKED : BST_UNCHECKED);
  if (m_host) m_host->CenterOnScreen();
  SendMessageW(m_window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(m_window, IDOK)), TRUE);
}

void CRunWebServiceDlg::OnCommand(WORD id, WORD code) {
  switch (id) {
    case IDOK:
      Run();
      return;
    case IDCANCEL:
      Close();
      return;
    case IDC_WEB_ALLOW_UNKNOWN_CA:
      if (code == BN_CLICKED) {
        BOOL allow = IsDlgButtonChecked(m_window, IDC_WEB_ALLOW_UNKNOWN_CA) == BST_CHECKED;
        // The box shows what is stored: a failed write puts it back.
        if (FAILED(SaveAllowUnknownCa(allow))) {
          CheckDlgButton(m_window, IDC_WEB_ALLOW_UNKNOWN_CA, allow ? BST_UNCHECKED : BST_CHECKED);
        }
      }
      return;
    default:
      return;
  }
}

void CRunWebServiceDlg::Close() {
  // EndCall comes first, so End runs with no request under way and with the connection and session
  // closed.
  EndCall();
  End(0);
}
