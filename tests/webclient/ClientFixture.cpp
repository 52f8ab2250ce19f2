#include "ClientFixture.h"
#include <bcrypt.h>
#include <gtest/gtest.h>

bool ClientConnection::Open(WinHttpApi* api, const wchar_t* host, unsigned short port) {
  m_api = api;
  m_session = api->WinHttpOpen(L"VantraStudio tests", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  if (!m_session) return false;
  m_connection = api->WinHttpConnect(m_session, host, port, 0);
  return m_connection != nullptr;
}

void ClientConnection::Close() {
  if (m_connection) m_api->WinHttpCloseHandle(m_connection);
  if (m_session) m_api->WinHttpCloseHandle(m_session);
  m_connection = m_session = nullptr;
}

std::string PatternBytes(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

std::string Sha256Hex(const std::string& data) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  unsigned char digest[32] = {};
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return "";
  BCryptHash(algorithm, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
             static_cast<ULONG>(data.size()), digest, sizeof(digest));
  BCryptCloseAlgorithmProvider(algorithm, 0);
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : digest) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

HRESULT RunRequest(WinHttpApi* api, HINTERNET connection, const wchar_t* verb, const wchar_t* path,
                   CRecordingCallback* callback, DWORD openFlags, DWORD securityFlags) {
  CAsyncWinHttp* client = new CAsyncWinHttp(api, callback);
  HRESULT hr = client->SendRequest(connection, verb, path, nullptr, nullptr, openFlags, securityFlags, nullptr, 0,
                                   nullptr, 0, nullptr, 0);
  if (SUCCEEDED(hr)) {
    // A bound that only a hung request reaches.
    EXPECT_EQ(WaitForSingleObject(client->GetCompletionEvent(), 120000), WAIT_OBJECT_0) << "request hung";
  }
  client->Release();
  return hr;
}
