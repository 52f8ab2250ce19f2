#pragma once
#include <windows.h>
#include <winhttp.h>
#include "BaseDialog.h"
#include "Dovrix.h"
#include "KorrelCore.h"
#include "WebCall.h"
#include "WinHttpApi.h"

// "Run Web Service" (dialog 117): composes one request to the project's script at a time,
// sends it through the asynchronous client and shows the status and the response. Every run
// opens its own session and connection; the dialog never ends while a request is running.
class CRunWebServiceDlg : public CBaseDialog {
 public:
  // Takes a reference on the project document and on the URL for the dialog's lifetime.
  CRunWebServiceDlg(IJSONObject* project, RStr url);
  ~CRunWebServiceDlg() override;

  BOOL OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // Starts a request from the fields. E_INVALIDARG (after a beep and with the focus on the
  // field) when Verb, Agent or Content Type is empty; any failure before the request is under
  // way ends the call and is returned, nothing shown.
  HRESULT Run();
  // Shows the completed call's status and response (an error box for a failed request), then
  // ends the call.
  void ShowResult();
  // Aborts a running request and waits for its completion, then closes the connection and
  // the session.
  void EndCall();

  bool WinHttpLoaded() const { return m_api.module != nullptr; }
  CWebCall* CurrentCall() const { return m_call; }

 private:
  void OnInitDialog();
  void OnCommand(WORD id, WORD code);
  void Close();
  HRESULT RequireField(int id, RStr* text);
  HRESULT StartCall(const wchar_t* objectName, BOOL secure);

  WinHttpApi m_api;
  IJSONObject* m_project;
  RStr m_url;
  HINTERNET m_session = nullptr;
  HINTERNET m_connection = nullptr;
  CWebCall* m_call = nullptr;
};
