// The one place where a web run hands over to the "Run Web Service" dialog.
#include "WebServiceDialog.h"
#include "RunWebServiceDlg.h"

namespace {
HRESULT ShowRunWebService(HINSTANCE instance, HWND owner, IJSONObject* document, RStr url) {
  CRunWebServiceDlg dialog(document, url);
  CDialogHost host(instance);
  return host.DoModal(owner, &dialog);
}

WebServiceDialogFunction g_showDialog = ShowRunWebService;
}  // namespace

WebServiceDialogFunction SetWebServiceDialogFunction(WebServiceDialogFunction function) {
  WebServiceDialogFunction previous = g_showDialog;
  g_showDialog = function ? function : ShowRunWebService;
  return previous;
}

HRESULT ShowWebServiceDialog(HINSTANCE instance, HWND owner, IJSONObject* document, RStr url) {
  if (!owner) return E_INVALIDARG;
  return g_showDialog(instance, owner, document, url);
}
