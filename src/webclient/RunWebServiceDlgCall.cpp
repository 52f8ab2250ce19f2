// The run of the Run Web Service dialog: from the fields to a started call, and from the
// completed call to what the dialog shows.
#include <new>
#include "DialogFields.h"
#include "HResult.h"
#include "MemoryStream.h"
#include "RunWebServiceDlg.h"
#include "TextHelpers.h"
#include "WebClientSettings.h"
#include "WebRequestText.h"
#include "resource.h"

namespace {

// Takes the strings of one run and gives them back however the run ends; the password is
// overwritten first.
struct CRunFields {
  RStr verb = 0, agent = 0, contentType = 0, query = 0, body = 0;
  RStr referrer = 0, headerName = 0, headerValue = 0, cookies = 0, userName = 0, password = 0;
  ~CRunFields() {
    RStr* plain[] = {&verb, &agent, &contentType, &query, &body, &referrer, &headerName, &headerValue, &cookies,
                     &userName};
    for (RStr* s : plain) RStrRelease(*s);
    WipeAndRelease(&password);
  }
};

// The body as UTF-8 without a byte-order mark, straight into the call's request stream.
HRESULT AppendUtf8(RStr text, CMemoryStream* stream) {
  int characters = static_cast<int>(RStrLength(text));
  if (!characters) return S_OK;
  int bytes = WideCharToMultiByte(CP_UTF8, 0, RStrChars(text), characters, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return HResultFromLastError();
  BYTE* space = nullptr;
  HRESULT hr = stream->AppendSpace(static_cast<UINT32>(bytes), &space);
  if (FAILED(hr)) return hr;
  if (WideCharToMultiByte(CP_UTF8, 0, RStrChars(text), characters, reinterpret_cast<char*>(space), bytes, nullptr,
                          nullptr) != bytes) {
    return HResultFromLastError();
  }
  return S_OK;
}

const wchar_t kUserInfoMessage[] =
    L"The URL holds a user name (\"user@host\"). Remove it and enter the name and password in the "
    L"dialog's fields.";

// A refused certificate is the usual end of a request to a test server with a self-made one;
// its bare code does not say that the dialog can accept such a server.
const wchar_t kCertificateAdvice[] =
    L"\n\nThe server's certificate was not accepted. If you trust this server, check \"Allow unknown "
    L"certificate authority\" and run the request again.";

bool IsCertificateError(HRESULT result) {
  // WinHTTP's certificate and secure-channel errors; Wine reports a refused authority as 12157
  // where Windows reports 12175.
  const DWORD codes[] = {12037, 12038, 12044, 12045, 12157, 12169, 12170, 12175, 12179};
  for (DWORD code : codes) {
    if (result == HRESULT_FROM_WIN32(code)) return true;
  }
  return false;
}

}  // namespace

HRESULT CRunWebServiceDlg::RequireField(int id, RStr* text) {
  HRESULT hr = ReadDialogField(m_window, id, text);
  if (FAILED(hr)) return hr;
  if (RStrLength(*text) == 0) {
    MessageBeep(MB_ICONQUESTION);
    SendMessageW(m_window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(m_window, id)), TRUE);
    return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT CRunWebServiceDlg::Run() {
  // Without WinHTTP nothing may be sent.
  if (!m_api.module) return E_UNEXPECTED;
  // One request at a time.
  if (m_call) return E_UNEXPECTED;
  CRunFields fields;
  HRESULT hr = RequireField(IDC_WEB_VERB, &fields.verb);
  if (SUCCEEDED(hr)) hr = RequireField(IDC_WEB_AGENT, &fields.agent);
  if (SUCCEEDED(hr)) hr = RequireField(IDC_WEB_CONTENT_TYPE, &fields.contentType);
  if (FAILED(hr)) return hr;
  // An answer left from the previous request would read as this one's.
  SetDlgItemTextW(m_window, IDC_WEB_RESPONSE, L"");

  m_session = m_api.WinHttpOpen(RStrChars(fields.agent), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  if (!m_session) {
    EndCall();
    return E_FAIL;
  }
  WebUrlParts url;
  hr = SplitWebUrl(m_url ? RStrChars(m_url) : L"", &url);
  if (hr == kUrlHasUserInfo) {
    MessageBoxW(m_window, kUserInfoMessage, L"Error", MB_ICONERROR);
  }
  if (SUCCEEDED(hr)) {
    m_connection = m_api.WinHttpConnect(m_session, url.host, url.port, 0);
    if (!m_connection) hr = HResultFromLastError();
  }
  RStr objectName = 0;
  if (SUCCEEDED(hr)) hr = ReadDialogField(m_window, IDC_WEB_QUERY, &fields.query);
  if (SUCCEEDED(hr)) hr = BuildObjectName(url.path, RStrChars(fields.query), &objectName);
  if (SUCCEEDED(hr)) {
    m_call = new (std::nothrow) CWebCall(&m_api, m_window);
    if (!m_call) hr = E_OUTOFMEMORY;
  }
  if (SUCCEEDED(hr)) hr = ReadDialogField(m_window, IDC_WEB_BODY, &fields.body);
  if (SUCCEEDED(hr)) hr = AppendUtf8(fields.body, &m_call->RequestBody());
  CMemoryStream headers;
  DWORD headersLength = 0;
  if (SUCCEEDED(hr)) hr = ReadDialogField(m_window, IDC_WEB_REFERRER, &fields.referrer);
  if (SUCCEEDED(hr)) hr = ReadDialogField(m_window, IDC_WEB_HEADER_NAME, &fields.headerName);
  if (SUCCEEDED(hr)) hr = ReadDialogField(m_window, IDC_WEB_HEADER_VALUE, &fields.headerValue);
  if (SUCCEEDED(hr)) hr = ReadDialogField(m_window, IDC_WEB_COOKIES, &fields.cookies);
  if (SUCCEEDED(hr)) {
    hr = BuildRequestHeaders(RStrChars(fields.contentType), RStrChars(fields.referrer), RStrChars(fields.headerName),
                             RStrChars(fields.headerValue), RStrChars(fields.cookies), &headers, &headersLength);
  }
  if (SUCCEEDED(hr)) hr = ReadDialogField(m_window, IDC_WEB_USERNAME, &fields.userName);
  if (SUCCEEDED(hr)) hr = ReadDialogField(m_window, IDC_WEB_PASSWORD, &fields.password);
  if (SUCCEEDED(hr)) {
    BOOL allowUnknownCa = FALSE;
    LoadAllowUnknownCa(&allowUnknownCa);
    hr = m_call->Start(m_connection, RStrChars(fields.verb), RStrChars(objectName), url.secure,
                       SecurityFlagsFor(allowUnknownCa), reinterpret_cast<const wchar_t*>(headers.Contents()),
                       headersLength, fields.userName, fields.password);
  }
  RStrRelease(objectName);
  if (FAILED(hr)) {
    EndCall();
    return hr;
  }
  EnableWindow(GetDlgItem(m_window, IDOK), FALSE);
  return S_OK;
}

void CRunWebServiceDlg::ShowResult() {
  if (!m_call) return;
  // Only a call whose completion has been reported has results to read.
  IAsyncWinHttp* client = nullptr;
  if (m_call->GetClient(&client) == S_OK) {
    client->Release();
    return;
  }
  wchar_t status[16];
  if (SUCCEEDED(FormatDecimal(m_call->StatusCode(), status))) SetDlgItemTextW(m_window, IDC_WEB_STATUS, status);
  const CMemoryStream& response = m_call->Response();
  RStr text = 0;
  HRESULT formatted = FormatResponseText(m_call->RawHeaders(), response.Contents(), response.ContentLength(),
                                         m_call->NotKept(), &text);
  if (formatted == S_OK) {
    SetDlgItemTextW(m_window, IDC_WEB_RESPONSE, RStrChars(text));
    RStrRelease(text);
  }
  HRESULT result = m_call->FinalResult();
  if (FAILED(result)) {
    RStr message = 0;
    const wchar_t* advice = IsCertificateError(result) ? kCertificateAdvice : L"";
    if (SUCCEEDED(RStrFormat(&message, L"HTTP Error Encountered: %.8X%ls", static_cast<unsigned int>(result),
                             advice))) {
      MessageBoxW(m_window, RStrChars(message), L"Error", MB_ICONERROR);
      RStrRelease(message);
    }
  }
  EndCall();
  EnableWindow(GetDlgItem(m_window, IDOK), TRUE);
}

void CRunWebServiceDlg::EndCall() {
  if (m_call) {
    IAsyncWinHttp* client = nullptr;
    if (m_call->Started() && m_call->GetClient(&client) == S_OK) {
      client->Abort(E_ABORT);
      // Set by a worker thread once the completion has been reported; the request's buffers
      // belong to the call, which must outlive every read WinHTTP still has under way.
      WaitForSingleObject(client->GetCompletionEvent(), INFINITE);
    }
    if (client) client->Release();
    m_call->Release();
    m_call = nullptr;
  }
  if (m_connection) {
    m_api.WinHttpCloseHandle(m_connection);
    m_connection = nullptr;
  }
  if (m_session) {
    m_api.WinHttpCloseHandle(m_session);
    m_session = nullptr;
  }
}
