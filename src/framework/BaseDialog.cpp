/*
 * Implements reference counting and IOleWindow for template-based dialogs and for the host that
 * runs them modally. DoModal records the dialog in the host's one-entry array, takes a reference
 * on both objects, and passes the host to DialogBoxParamW. On WM_INITDIALOG, StartDialogProc swaps
 * the window's procedure for CBaseDialog::DialogProc and hands it the dialog, which from then on
 * finds itself through DWLP_USER. Ending goes back through the host: CBaseDialog::End stores the
 * result and calls CDialogHost::End, which closes the window and drops both references taken in
 * DoModal. The window's own reference on the dialog is dropped on WM_NCDESTROY.
 */
#include "BaseDialog.h"
#include <cstdlib>
#include "RefCount.h"

namespace {

// Both classes derive from IOleWindow alone, so one pointer answers IUnknown and IOleWindow alike,
// and the caller receives a counted reference.
HRESULT QueryOleWindow(IOleWindow* self, REFIID iid, void** object) {
  if (!object) return E_INVALIDARG;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleWindow)) {
    *object = self;
    self->AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

// The handle is stored even when it is null, so a caller asking before the window exists or after
// it is gone gets null together with E_FAIL.
HRESULT StoreWindow(HWND source, HWND* window) {
  if (!window) return E_INVALIDARG;
  *window = source;
  return source ? S_OK : E_FAIL;
}

}  // namespace

STDMETHODIMP CBaseDialog::QueryInterface(REFIID iid, void** object) { return QueryOleWindow(this, iid, object); }
STDMETHODIMP_(ULONG) CBaseDialog::AddRef() { return AddReference(&m_refCount); }
STDMETHODIMP_(ULONG) CBaseDialog::Release() { return ReleaseReference(this, &m_refCount); }
STDMETHODIMP CBaseDialog::GetWindow(HWND* window) { return StoreWindow(m_window, window); }
STDMETHODIMP CBaseDialog::ContextSensitiveHelp(BOOL) { return S_FALSE; }

void CBaseDialog::End(int result) {
  // A dialog that has already been let go of by its host (ended twice) has nothing to end.
  if (!m_host) return;
  m_host->SetResult(result);
  m_host->End();
}

// Before WM_INITDIALOG stores the object, and after WM_NCDESTROY clears it, messages find no
// dialog and get FALSE, which leaves them to the default handling.
INT_PTR CALLBACK CBaseDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CBaseDialog* dialog;
  if (message == WM_INITDIALOG) {
    dialog = reinterpret_cast<CBaseDialog*>(lParam);
    if (!dialog) return FALSE;
    dialog->m_window = window;
    // This reference belongs to the window and is released on WM_NCDESTROY, after the dialog has
    // handled its last message.
    dialog->AddRef();
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(dialog));
  } else {
    dialog = reinterpret_cast<CBaseDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    if (!dialog) return FALSE;
  }
  LRESULT result = 0;
  BOOL handled = dialog->OnDialogMessage(message, wParam, lParam, &result);
  if (message == WM_NCDESTROY) {
    dialog->m_window = nullptr;
    SetWindowLongPtrW(window, DWLP_USER, 0);
    dialog->Release();
  } else if (message == WM_ENDSESSION) {
    // A session that is ending closes the dialog with result 0, which callers read as cancelled.
    dialog->End(0);
  }
  return handled ? static_cast<INT_PTR>(result) : FALSE;
}

STDMETHODIMP CDialogHost::QueryInterface(REFIID iid, void** object) { return QueryOleWindow(this, iid, object); }
STDMETHODIMP_(ULONG) CDialogHost::AddRef() { return AddReference(&m_refCount); }
STDMETHODIMP_(ULONG) CDialogHost::Release() { return ReleaseReference(this, &m_refCount); }
STDMETHODIMP CDialogHost::GetWindow(HWND* window) { return StoreWindow(m_window, window); }
STDMETHODIMP CDialogHost::ContextSensitiveHelp(BOOL) { return S_FALSE; }

HRESULT CDialogHost::DoModal(HWND parent, CBaseDialog* dialog) {
  if (!parent || !dialog) return E_INVALIDARG;
  // A host runs one dialog at a time, so a host that still has a window or still holds dialogs
  // refuses a second DoModal.
  if (m_window || m_dialogCount) return E_UNEXPECTED;
  m_dialogs = static_cast<CBaseDialog**>(malloc(sizeof(CBaseDialog*)));
  if (!m_dialogs) return E_OUTOFMEMORY;
  if (dialog->m_host) dialog->m_host->Release();
  dialog->m_host = this;
  // One reference on the host and one on the dialog; End releases one of each for every listed
  // dialog, so with one dialog both counts return to where they were.
  AddRef();
  dialog->AddRef();
  m_dialogs[0] = dialog;
  m_dialogCount = 1;
  m_keepOpen = FALSE;
  m_modeless = FALSE;
  DialogBoxParamW(m_instance, MAKEINTRESOURCEW(dialog->m_template), parent, &CDialogHost::StartDialogProc,
                  reinterpret_cast<LPARAM>(this));
  // When the template could not be loaded nothing ended the dialog: let go of it here, so the
  // counts are back to 1 on every path.
  if (m_dialogCount) End();
  return S_OK;
}

// EndDialog only marks the modal loop to finish, and DialogBoxParamW returns afterwards; clearing
// m_window and the count makes a second End close nothing and release nothing.
void CDialogHost::End() {
  if (m_window) {
    if (m_modeless) {
      DestroyWindow(m_window);
      m_modeless = FALSE;
    } else if (!m_keepOpen) {
      EndDialog(m_window, m_result);
    }
    m_window = nullptr;
  }
  for (int i = 0; i < m_dialogCount; ++i) {
    CBaseDialog* dialog = m_dialogs[i];
    // Clearing the back pointer turns a later CBaseDialog::End on this dialog into a no-op.
    dialog->m_host = nullptr;
    Release();
    dialog->Release();
  }
  free(m_dialogs);
  m_dialogs = nullptr;
  m_dialogCount = 0;
}

BOOL CDialogHost::CenterOnScreen() {
  if (!m_window) return FALSE;
  RECT rect;
  if (!GetWindowRect(m_window, &rect)) return FALSE;
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  // For example, a 400x300 dialog on a 1920x1080 primary screen moves to 760,390.
  int x = GetSystemMetrics(SM_CXSCREEN) / 2 - width / 2;
  int y = GetSystemMetrics(SM_CYSCREEN) / 2 - height / 2;
  return MoveWindow(m_window, x, y, width, height, TRUE);
}

INT_PTR CALLBACK CDialogHost::StartDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only WM_INITDIALOG is handled here; once it has arrived the window uses
  // CBaseDialog::DialogProc directly, and earlier messages get FALSE.
  if (message != WM_INITDIALOG) return FALSE;
  CDialogHost* host = reinterpret_cast<CDialogHost*>(lParam);
  if (!host || !host->m_dialogCount) return FALSE;
  host->m_window = window;
  SetWindowLongPtrW(window, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(&CBaseDialog::DialogProc));
  // The dialog, not the host, goes in as lParam, so the WM_INITDIALOG branch of DialogProc binds
  // the dialog to the window.
  return CBaseDialog::DialogProc(window, message, wParam, reinterpret_cast<LPARAM>(host->m_dialogs[0]));
}
