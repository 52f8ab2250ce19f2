#pragma once
#include <windows.h>
#include <oleidl.h>

class CDialogHost;

// A modal dialog made from a dialog template resource. Objects live on the stack of the command
// that shows them: the host and the window take references while the dialog is up, and the
// count is back to 1 once it has closed.
class CBaseDialog : public IOleWindow {
 public:
  explicit CBaseDialog(WORD templateId) : m_template(templateId) {}
  CBaseDialog(const CBaseDialog&) = delete;
  CBaseDialog& operator=(const CBaseDialog&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetWindow(HWND* window) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL enterMode) override;
  virtual ~CBaseDialog() = default;
  // Stores the result in the host and closes the dialog.
  virtual void End(int result);
  // The dialog's own handler: TRUE when handled, with *result as the dialog procedure's answer.
  virtual BOOL OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;

  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  CDialogHost* Host() const { return m_host; }
  HWND Window() const { return m_window; }
  WORD TemplateId() const { return m_template; }
  LONG RefCount() const { return m_refCount; }

 protected:
  volatile LONG m_refCount = 1;
  CDialogHost* m_host = nullptr;
  HWND m_window = nullptr;
  WORD m_template;

  friend class CDialogHost;
};

// Shows a CBaseDialog modally and carries back the ID of the button that ended it.
class CDialogHost : public IOleWindow {
 public:
  explicit CDialogHost(HINSTANCE instance) : m_instance(instance) {}
  CDialogHost(const CDialogHost&) = delete;
  CDialogHost& operator=(const CDialogHost&) = delete;

  STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetWindow(HWND* window) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL enterMode) override;
  // DoModal lets go of its dialogs before it returns, so there is nothing left to release here.
  virtual ~CDialogHost() = default;

  // S_OK once the dialog has closed (also when its template could not be loaded: the result
  // then stays 0, which reads as cancelled).
  HRESULT DoModal(HWND parent, CBaseDialog* dialog);
  // Closes the dialog window with the stored result and lets go of the hosted dialogs.
  void End();
  // Centres the dialog on the primary screen (not on its owner); the MoveWindow result.
  BOOL CenterOnScreen();

  static INT_PTR CALLBACK StartDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  int Result() const { return m_result; }
  void SetResult(int result) { m_result = result; }
  HWND Window() const { return m_window; }
  LONG RefCount() const { return m_refCount; }

 private:
  volatile LONG m_refCount = 1;
  HINSTANCE m_instance;
  HWND m_window = nullptr;
  int m_result = 0;
  // Both flags stay clear in this program; they keep the window open or make End destroy a
  // modeless window instead.
  BOOL m_keepOpen = FALSE;
  BOOL m_modeless = FALSE;
  CBaseDialog** m_dialogs = nullptr;
  int m_dialogCount = 0;
};
