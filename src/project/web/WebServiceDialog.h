#pragma once
#include <windows.h>
#include "Dovrix.h"
#include "KorrelCore.h"

// Opens the "Run Web Service" dialog (from `instance`'s resources) on `url`, owned by `owner`, for
// the project whose settings `document` holds; E_INVALIDARG without an owner. How the dialog ends
// does not matter to the run.
HRESULT ShowWebServiceDialog(HINSTANCE instance, HWND owner, IJSONObject* document, RStr url);

// What ShowWebServiceDialog calls; tests put their own in to see the URL a web run opens.
typedef HRESULT (*WebServiceDialogFunction)(HINSTANCE instance, HWND owner, IJSONObject* document, RStr url);
WebServiceDialogFunction SetWebServiceDialogFunction(WebServiceDialogFunction function);
