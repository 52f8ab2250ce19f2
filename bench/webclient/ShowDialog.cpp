// Shows the Run Web Service dialog against the local test server, sends one request and keeps
// the answer on screen for a while: for looking at the dialog (screenshots), not a measurement.
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include "DialogDriver.h"
#include "Dovrix.h"
#include "RunWebServiceDlg.h"
#include "TestWebServer.h"
#include "resource.h"

int main(int argc, char** argv) {
  int seconds = argc > 1 ? atoi(argv[1]) : 10;
  CTestWebServer server;
  if (!server.Start(false)) {
    printf("the local web server did not start\n");
    return 1;
  }
  const wchar_t document[] = L"{\"files\":[]}";
  IJSONValue* value = nullptr;
  IJSONObject* project = nullptr;
  if (FAILED(DvxParse(0, document, ARRAYSIZE(document) - 1, &value)) || FAILED(value->GetObject(&project))) return 1;
  value->Release();
  std::wstring url = server.Url(L"/echo");
  RStr text = 0;
  RStrCreate(static_cast<unsigned int>(url.size()), url.c_str(), &text);
  {
    CRunWebServiceDlg dialog(project, text);
    ShowDriven(&dialog, [&](HWND window) {
      SetField(window, IDC_WEB_VERB, L"POST");
      SetField(window, IDC_WEB_QUERY, L"id=7");
      SetField(window, IDC_WEB_COOKIES, L"session=42");
      SetField(window, IDC_WEB_USERNAME, L"someone");
      SetField(window, IDC_WEB_PASSWORD, L"secret");
      RunAndWait(window);
      printf("status %ls\n", FieldText(window, IDC_WEB_STATUS).c_str());
      fflush(stdout);
      Sleep(static_cast<DWORD>(seconds) * 1000);
      Click(window, IDCANCEL);
    });
  }
  RStrRelease(text);
  project->Release();
  server.Stop();
  return 0;
}
