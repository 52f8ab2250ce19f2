// The one place where a web run hands over to the "Run Web Service" dialog.
#include "WebServiceDialog.h"

namespace {
// Until the request dialog joins the program, the run stops right before it.
HRESULT ShowNothing(HWND, IJSONObject*, RStr) { return S_OK; }

WebServiceDialogFunction g_showDialog = ShowNothing;
}  // namespace

WebServiceDialogFunction SetWebServiceDialogFunction(WebServiceDialogFunction function) {
  WebServiceDialogFunction previous = g_showDialog;
  g_showDialog = function ? function : ShowNothing;
  return previous;
}

HRESULT ShowWebServiceDialog(HWND owner, IJSONObject* document, RStr url) {
  if (!owner) return E_INVALIDARG;
  return g_showDialog(owner, document, url);
}
