// The Run Web Service dialog shown for real and driven from a second thread against the local
// servers.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include "AsyncWinHttp.h"
#include "ClientFixture.h"
#include "DialogDriver.h"
#include "Dovrix.h"
#include "RegistryBackup.h"
#include "RunWebServiceDlg.h"
#include "TestWebServer.h"
#include "WebClientSettings.h"
#include "WebRequestText.h"
#include "resource.h"

namespace {

const wchar_t kSettingsKey[] = L"Software\\Korrel\\VantraStudio";

RStr MakeRStr(const std::wstring& text) {
  RStr s = 0;
  RStrCreate(static_cast<unsigned int>(text.size()), text.c_str(), &s);
  return s;
}

std::string Utf8(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &bytes[0], n, nullptr, nullptr);
  return bytes;
}

std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

bool Contains(const std::wstring& text, const std::wstring& part) { return text.find(part) != std::wstring::npos; }

// The dialog keeps a reference on the project document from construction to destruction.
class ProjectDocument {
 public:
  ProjectDocument() {
    const wchar_t text[] = L"{\"type\":\"web\",\"files\":[]}";
    IJSONValue* value = nullptr;
    if (SUCCEEDED(DvxParse(0, text, ARRAYSIZE(text) - 1, &value))) {
      value->GetObject(&object);
      value->Release();
    }
  }
  ~ProjectDocument() {
    if (object) object->Release();
  }
  // The object's reference count, read by a reference taken and given back.
  ULONG References() const {
    object->AddRef();
    return object->Release();
  }
  IJSONObject* object = nullptr;
};

// A dialog that keeps its last started call alive for the test, to see how it ended.
class CObservedDialog : public CRunWebServiceDlg {
 public:
  using CRunWebServiceDlg::CRunWebServiceDlg;
  ~CObservedDialog() override {
    if (kept) kept->Release();
  }
  BOOL OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    BOOL handled = CRunWebServiceDlg::OnDialogMessage(message, wParam, lParam, result);
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK && CurrentCall()) {
      if (kept) kept->Release();
      kept = CurrentCall();
      kept->AddRef();
    }
    if ((message == WM_CLOSE || (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL)) && kept) {
      IAsyncWinHttp* client = nullptr;
      completedAtClose = kept->GetClient(&client) == S_FALSE && kept->FinalResult() != E_PENDING;
      if (client) client->Release();
      callAtClose = CurrentCall();
    }
    return handled;
  }
  CWebCall* kept = nullptr;
  bool completedAtClose = false;
  CWebCall* callAtClose = reinterpret_cast<CWebCall*>(1);
};

bool AllClientsGone() {
  return WaitFor([] { return CAsyncWinHttp::LiveCount() == 0; });
}

class RunWebServiceDialog : public testing::Test {
 protected:
  void SetUp() override {
    server_ = SharedWebServer(false);
    ASSERT_NE(server_, nullptr) << "the local web server did not start";
    ASSERT_NE(project_.object, nullptr);
  }
  void TearDown() override { EXPECT_TRUE(AllClientsGone()); }

  // Shows the dialog for `url` and hands it to the driver.
  int Show(const std::wstring& url, const std::function<void(HWND)>& driver, CRunWebServiceDlg** shown = nullptr) {
    RStr text = MakeRStr(url);
    ULONG before = project_.References();
    int result;
    {
      CObservedDialog dialog(project_.object, text);
      if (shown) *shown = &dialog;
      result = ShowDriven(&dialog, driver);
      EXPECT_EQ(dialog.CurrentCall(), nullptr) << "a call outlived the dialog";
      EXPECT_EQ(dialog.RefCount(), 1);
    }
    EXPECT_EQ(project_.References(), before);
    RStrRelease(text);
    return result;
  }

  RegistryBackup settings_{kSettingsKey};
  CTestWebServer* server_ = nullptr;
  ProjectDocument project_;
};

TEST_F(RunWebServiceDialog, StartsWithItsDefaultsAndTheFocusOnRun) {
  int result = Show(server_->Url(L"/echo"), [](HWND dialog) {
    EXPECT_EQ(FieldText(dialog, IDC_WEB_VERB), L"GET");
    EXPECT_EQ(FieldText(dialog, IDC_WEB_CONTENT_TYPE), L"application/json");
    EXPECT_EQ(FieldText(dialog, IDC_WEB_AGENT), L"Mozilla/5 (Windows; Win64; x64) VantraStudio");
    EXPECT_EQ(FieldText(dialog, IDC_WEB_BODY), L"{\"action\":\"hello\"}");
    for (int id : {IDC_WEB_REFERRER, IDC_WEB_USERNAME, IDC_WEB_PASSWORD, IDC_WEB_HEADER_NAME, IDC_WEB_HEADER_VALUE,
                   IDC_WEB_QUERY, IDC_WEB_COOKIES, IDC_WEB_RESPONSE, IDC_WEB_STATUS}) {
      EXPECT_EQ(FieldText(dialog, id), L"") << id;
    }
    EXPECT_TRUE(GetWindowLongW(GetDlgItem(dialog, IDC_WEB_PASSWORD), GWL_STYLE) & ES_PASSWORD);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_WEB_ALLOW_UNKNOWN_CA), BST_UNCHECKED);
    EXPECT_EQ(FocusOf(dialog), GetDlgItem(dialog, IDOK));
    // Centred on the primary screen.
    RECT rect;
    GetWindowRect(dialog, &rect);
    EXPECT_EQ(rect.left, GetSystemMetrics(SM_CXSCREEN) / 2 - (rect.right - rect.left) / 2);
    EXPECT_EQ(rect.top, GetSystemMetrics(SM_CYSCREEN) / 2 - (rect.bottom - rect.top) / 2);
    Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, 0);
}

// The request carries every field: verb, query, the header lines, the agent and the body as
// UTF-8; the answer's status and text appear, and "Run" is offered again.
TEST_F(RunWebServiceDialog, SendsTheComposedRequestAndShowsTheAnswer) {
  const std::wstring body = L"{\"name\":\"Ren\u00e9e \u20ac\"}";
  Show(server_->Url(L"/echo"), [&](HWND dialog) {
    SetField(dialog, IDC_WEB_VERB, L"POST");
    SetField(dialog, IDC_WEB_QUERY, L"?a=1&b=2");
    SetField(dialog, IDC_WEB_REFERRER, L"http://referrer.test/page");
    SetField(dialog, IDC_WEB_HEADER_NAME, L"X-Vantra-Test");
    SetField(dialog, IDC_WEB_HEADER_VALUE, L"yes");
    SetField(dialog, IDC_WEB_COOKIES, L"session=42");
    SetField(dialog, IDC_WEB_CONTENT_TYPE, L"application/json; charset=utf-8");
    SetField(dialog, IDC_WEB_BODY, body);
    SetField(dialog, IDC_WEB_USERNAME, L"someone");
    SetField(dialog, IDC_WEB_PASSWORD, L"pa55word");
    HWND box = RunAndWait(dialog);
    EXPECT_EQ(box, nullptr) << "unexpected error box";
    EXPECT_EQ(FieldText(dialog, IDC_WEB_STATUS), L"200");
    std::wstring response = FieldText(dialog, IDC_WEB_RESPONSE);
    std::string utf8 = Utf8(body);
    EXPECT_TRUE(Contains(response, L"verb=POST\r\n")) << response;
    EXPECT_TRUE(Contains(response, L"length=" + std::to_wstring(utf8.size()) + L"\r\n")) << response;
    EXPECT_TRUE(Contains(response, L"sha256=" + Widen(Sha256Hex(utf8)))) << response;
    EXPECT_TRUE(Contains(response, L"path=/echo?a=1&b=2\r\n")) << response;
    EXPECT_TRUE(Contains(response, L"Content-Type: application/json; charset=utf-8\r\n")) << response;
    EXPECT_TRUE(Contains(response, L"Referer: http://referrer.test/page\r\n")) << response;
    EXPECT_TRUE(Contains(response, L"X-Vantra-Test: yes\r\n")) << response;
    EXPECT_TRUE(Contains(response, L"Cookie: session=42\r\n")) << response;
    EXPECT_TRUE(Contains(response, L"User-Agent: Mozilla/5 (Windows; Win64; x64) VantraStudio\r\n")) << response;
    EXPECT_FALSE(Contains(response, L"pa55word"));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    // The fields stay for the next run, which sends the same request again.
    EXPECT_EQ(FieldText(dialog, IDC_WEB_VERB), L"POST");
    SetField(dialog, IDC_WEB_STATUS, L"");
    EXPECT_EQ(RunAndWait(dialog), nullptr);
    EXPECT_EQ(FieldText(dialog, IDC_WEB_STATUS), L"200");
  });
  // The password goes nowhere near the settings.
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    wchar_t name[256];
    BYTE data[1024];
    for (DWORD i = 0;; ++i) {
      DWORD nameLength = 256, dataLength = sizeof(data);
      if (RegEnumValueW(key, i, name, &nameLength, nullptr, nullptr, data, &dataLength) != ERROR_SUCCESS) break;
      std::wstring value(reinterpret_cast<wchar_t*>(data), dataLength / sizeof(wchar_t));
      EXPECT_FALSE(Contains(value, L"pa55word")) << name;
    }
    RegCloseKey(key);
  }
}

// 4xx and 5xx are answers: status and text, no error box.
TEST_F(RunWebServiceDialog, ErrorStatusesShowWithoutAMessageBox) {
  Show(server_->Url(L"/status"), [](HWND dialog) {
    for (const wchar_t* code : {L"404", L"500"}) {
      SetField(dialog, IDC_WEB_QUERY, std::wstring(L"code=") + code);
      EXPECT_EQ(RunAndWait(dialog), nullptr) << code;
      EXPECT_EQ(FieldText(dialog, IDC_WEB_STATUS), code);
      EXPECT_EQ(FieldText(dialog, IDC_WEB_RESPONSE), std::wstring(L"status ") + code + L" from the test server\r\n");
    }
  });
}

// A request that fails shows its code in a box; the status is what arrived (nothing).
TEST_F(RunWebServiceDialog, RefusedConnectionShowsTheErrorCode) {
  unsigned short port = UnusedLocalPort();
  ASSERT_NE(port, 0);
  Show(L"http://127.0.0.1:" + std::to_wstring(port) + L"/a.asp", [](HWND dialog) {
    SetField(dialog, IDC_WEB_RESPONSE, L"earlier answer");
    HWND box = RunAndWait(dialog);
    ASSERT_NE(box, nullptr) << "no error box";
    EXPECT_EQ(MessageBoxText(box), L"HTTP Error Encountered: 80072EFD");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE; }));
    EXPECT_EQ(FieldText(dialog, IDC_WEB_STATUS), L"0");
    // The previous answer went when the request started: it is not this request's.
    EXPECT_EQ(FieldText(dialog, IDC_WEB_RESPONSE), L"");
  });
}

// Bytes that are not text are rendered; an answer without a Content-Type shows nothing, not the
// previous answer.
TEST_F(RunWebServiceDialog, RendersBinaryAndShowsNothingWithoutContentType) {
  Show(server_->Url(L"/bytes"), [](HWND dialog) {
    SetField(dialog, IDC_WEB_QUERY, L"n=40&type=application/octet-stream");
    EXPECT_EQ(RunAndWait(dialog), nullptr);
    std::string bytes = PatternBytes(40);
    RStr expected = 0;
    ASSERT_EQ(FormatResponseText(L"Content-Type: application/octet-stream\r\n",
                                 reinterpret_cast<const BYTE*>(bytes.data()), 40, 0, &expected),
              S_OK);
    std::wstring rendered(RStrChars(expected), RStrLength(expected));
    RStrRelease(expected);
    EXPECT_EQ(FieldText(dialog, IDC_WEB_RESPONSE), rendered);
    EXPECT_TRUE(Contains(rendered, L"00 01 02 03")) << rendered;

    SetField(dialog, IDC_WEB_QUERY, L"n=10&notype=1");
    SetField(dialog, IDC_WEB_STATUS, L"");
    EXPECT_EQ(RunAndWait(dialog), nullptr);
    EXPECT_EQ(FieldText(dialog, IDC_WEB_STATUS), L"200");
    EXPECT_EQ(FieldText(dialog, IDC_WEB_RESPONSE), L"");
  });
}

// Megabytes of text: the first part is shown, the rest counted.
TEST_F(RunWebServiceDialog, LargeTextShowsItsBeginningAndWhatWasLeftOut) {
  Show(server_->Url(L"/text"), [](HWND dialog) {
    SetField(dialog, IDC_WEB_QUERY, L"n=8000000");
    EXPECT_EQ(RunAndWait(dialog), nullptr);
    EXPECT_EQ(FieldText(dialog, IDC_WEB_STATUS), L"200");
    std::wstring response = FieldText(dialog, IDC_WEB_RESPONSE);
    EXPECT_EQ(response.compare(0, 20, L"The quick brown fox "), 0);
    size_t line = response.rfind(L"\r\n", response.size() - 3);
    ASSERT_NE(line, std::wstring::npos);
    unsigned long notShown = wcstoul(response.c_str() + line + 2, nullptr, 10);
    EXPECT_EQ(response.substr(response.size() - 18), L" bytes not shown\r\n");
    EXPECT_GE(notShown, 8000000u - kShownTextBytes);
    EXPECT_LE(notShown, 8000000u - kShownTextBytes + 3);
  });
}

// A body longer than an edit's default limit of 30,000 characters, pasted in, goes out whole.
TEST_F(RunWebServiceDialog, SendsABodyLongerThanTheEditsDefaultLimit) {
  Show(server_->Url(L"/echo"), [](HWND dialog) {
    SetField(dialog, IDC_WEB_VERB, L"POST");
    SetField(dialog, IDC_WEB_BODY, L"");
    // Windows cuts typed and pasted text at the edit's limit (Wine does not enforce it: the limit
    // is read back as well).
    EXPECT_GT(SendDlgItemMessageW(dialog, IDC_WEB_BODY, EM_GETLIMITTEXT, 0, 0), 45000);
    std::wstring body(45000, L'b');
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (body.size() + 1) * sizeof(wchar_t));
    ASSERT_NE(memory, nullptr);
    memcpy(GlobalLock(memory), body.c_str(), (body.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    ASSERT_TRUE(OpenClipboard(dialog));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, memory), nullptr);
    CloseClipboard();
    SendDlgItemMessageW(dialog, IDC_WEB_BODY, WM_PASTE, 0, 0);
    ASSERT_EQ(GetWindowTextLengthW(GetDlgItem(dialog, IDC_WEB_BODY)), 45000);
    EXPECT_EQ(RunAndWait(dialog), nullptr);
    EXPECT_TRUE(Contains(FieldText(dialog, IDC_WEB_RESPONSE), L"length=45000\r\n")) << FieldText(dialog, IDC_WEB_RESPONSE);
  });
}

// User information in the URL is refused with a message, and nothing is sent.
TEST_F(RunWebServiceDialog, RefusesAUrlWithUserInformation) {
  CRunWebServiceDlg* shown = nullptr;
  Show(L"http://user:pw@" + server_->Url(L"/echo").substr(7), [&](HWND dialog) {
    // Posted: the message box is shown while the click is handled.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    HWND box = nullptr;
    WaitFor([&] { return (box = FindMessageBox(dialog, L"Error")) != nullptr; });
    ASSERT_NE(box, nullptr) << "no message";
    EXPECT_TRUE(Contains(MessageBoxText(box), L"user name")) << MessageBoxText(box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE; }));
    EXPECT_EQ(shown->CurrentCall(), nullptr);
    EXPECT_EQ(FieldText(dialog, IDC_WEB_STATUS), L"");
  }, &shown);
}

// A run that cannot get under way (here: a host name longer than any) shows nothing and leaves
// the dialog ready for the next.
TEST_F(RunWebServiceDialog, RunThatCannotStartShowsNothing) {
  CRunWebServiceDlg* shown = nullptr;
  Show(L"http://" + std::wstring(300, L'h') + L"/a.asp", [&](HWND dialog) {
    SetField(dialog, IDC_WEB_STATUS, L"7");
    EXPECT_EQ(RunAndWait(dialog), nullptr);
    EXPECT_EQ(shown->CurrentCall(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
    EXPECT_EQ(FieldText(dialog, IDC_WEB_STATUS), L"7");
    EXPECT_EQ(FieldText(dialog, IDC_WEB_RESPONSE), L"");
  }, &shown);
}

// Each required field, left empty, sends nothing and takes the focus.
TEST_F(RunWebServiceDialog, EmptyRequiredFieldSendsNothing) {
  CRunWebServiceDlg* shown = nullptr;
  Show(server_->Url(L"/echo"), [&](HWND dialog) {
    for (int id : {IDC_WEB_VERB, IDC_WEB_AGENT, IDC_WEB_CONTENT_TYPE}) {
      std::wstring kept = FieldText(dialog, id);
      SetField(dialog, id, L"");
      Click(dialog, IDOK);
      EXPECT_EQ(shown->CurrentCall(), nullptr) << id;
      EXPECT_EQ(CAsyncWinHttp::LiveCount(), 0) << id;
      EXPECT_EQ(FocusOf(dialog), GetDlgItem(dialog, id)) << id;
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
      EXPECT_EQ(FieldText(dialog, IDC_WEB_STATUS), L"");
      SetField(dialog, id, kept);
    }
  }, &shown);
}

// Closing while the answer trickles in aborts the request and waits for its completion before
// the dialog goes: by then the call has reported its end and no client is left.
class RunWebServiceDialogClose : public RunWebServiceDialog, public testing::WithParamInterface<bool> {};

TEST_P(RunWebServiceDialogClose, DuringASlowTransferWaitsForTheRequest) {
  bool byCloseBox = GetParam();
  RStr url = MakeRStr(server_->Url(L"/bytes"));
  {
    CObservedDialog dialog(project_.object, url);
    int result = ShowDriven(&dialog, [&](HWND window) {
      SetField(window, IDC_WEB_QUERY, L"n=160000&trickle=150");
      Click(window, IDOK);
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDOK)));
      EXPECT_EQ(CAsyncWinHttp::LiveCount(), 1);
      Sleep(300);
      if (byCloseBox) {
        SendMessageW(window, WM_CLOSE, 0, 0);
      } else {
        Click(window, IDCANCEL);
      }
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(dialog.completedAtClose);
    EXPECT_EQ(dialog.callAtClose, nullptr);
    ASSERT_NE(dialog.kept, nullptr);
    EXPECT_NE(dialog.kept->FinalResult(), E_PENDING);
  }
  RStrRelease(url);
}

INSTANTIATE_TEST_SUITE_P(CloseButtonAndCloseBox, RunWebServiceDialogClose, testing::Values(false, true));

// HTTPS to a self-made certificate: refused until the box allows unknown authorities, which
// the dialog stores for the user.
TEST_F(RunWebServiceDialog, UnknownAuthorityRefusedUntilAllowed) {
  CTestWebServer* tls = SharedWebServer(true);
  ASSERT_NE(tls, nullptr) << "the local HTTPS server did not start";
  Show(tls->Url(L"/echo"), [](HWND dialog) {
    HWND box = RunAndWait(dialog);
    ASSERT_NE(box, nullptr) << "a self-made certificate was accepted";
    std::wstring message = MessageBoxText(box);
    const std::wstring advice =
        L"\n\nThe server's certificate was not accepted. If you trust this server, check \"Allow unknown "
        L"certificate authority\" and run the request again.";
    EXPECT_TRUE(message == L"HTTP Error Encountered: 80072F8F" + advice ||
                message == L"HTTP Error Encountered: 80072F7D" + advice)
        << message;
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE; }));

    HWND allow = GetDlgItem(dialog, IDC_WEB_ALLOW_UNKNOWN_CA);
    SendMessageW(allow, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_WEB_ALLOW_UNKNOWN_CA), BST_CHECKED);
    DWORD value = 0, size = sizeof(value);
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, L"AllowUnknownCA", RRF_RT_REG_DWORD, nullptr, &value,
                           &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    SetField(dialog, IDC_WEB_STATUS, L"");
    EXPECT_EQ(RunAndWait(dialog), nullptr);
    EXPECT_EQ(FieldText(dialog, IDC_WEB_STATUS), L"200");
    EXPECT_TRUE(Contains(FieldText(dialog, IDC_WEB_RESPONSE), L"verb=GET\r\n"));

    SendMessageW(allow, BM_CLICK, 0, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_WEB_ALLOW_UNKNOWN_CA), BST_UNCHECKED);
    size = sizeof(value);
    RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, L"AllowUnknownCA", RRF_RT_REG_DWORD, nullptr, &value, &size);
    EXPECT_EQ(value, 0u);
  });
}

// The choice is the user's, kept between dialogs.
TEST_F(RunWebServiceDialog, ShowsTheStoredCertificateChoice) {
  ASSERT_EQ(SaveAllowUnknownCa(TRUE), S_OK);
  Show(server_->Url(L"/echo"), [](HWND dialog) {
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_WEB_ALLOW_UNKNOWN_CA), BST_CHECKED);
  });
}

}  // namespace
