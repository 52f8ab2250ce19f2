/*
 * Helpers for the web-client tests. They count this process's handles from the system handle
 * table, and open and close an asynchronous WinHTTP session and connection through a WinHttpApi
 * object's functions. They also build and hash test bodies, and run one request to completion.
 * RunRequest needs a connection from ClientConnection::Open and blocks until the client's
 * completion event is set.
 */
#include "ClientFixture.h"
#include <bcrypt.h>
#include <winternl.h>
#include <gtest/gtest.h>
#include <cstdlib>

namespace {

// The system's handle table (information class 16): one entry per open handle.
struct HandleEntry {
  USHORT processId;
  USHORT creatorBackTraceIndex;
  UCHAR objectType;
  UCHAR flags;
  USHORT handle;
  PVOID object;
  ACCESS_MASK access;
};
struct HandleTable {
  ULONG count;
  // entries[1] only starts the array: the query writes count entries one after another in the same
  // buffer, so reads go past index 0.
  HandleEntry entries[1];
};
constexpr ULONG kSystemHandleInformation = 16;
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);

}  // namespace

unsigned long CountProcessHandles() {
  typedef NTSTATUS(NTAPI * QueryFunction)(ULONG, PVOID, ULONG, PULONG);
  QueryFunction query = reinterpret_cast<QueryFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return 0;
  // The buffer starts at 1 MiB and doubles while the query reports it too small, up to 256 MiB (1
  // << 28); past that the loop ends and 0 is returned.
  for (ULONG size = 1 << 20; size <= (1u << 28); size *= 2) {
    HandleTable* table = static_cast<HandleTable*>(malloc(size));
    if (!table) return 0;
    ULONG needed = 0;
    NTSTATUS status = query(kSystemHandleInformation, table, size, &needed);
    // A buffer that was too small is freed before the next, larger one is tried.
    if (status == kInfoLengthMismatch) {
      free(table);
      continue;
    }
    unsigned long count = 0;
    // Any failure status other than the length mismatch gives a count of 0.
    if (status == 0) {
      // Entries carry a 16-bit process id, so only the low 16 bits of the current id take part in
      // the comparison.
      USHORT self = static_cast<USHORT>(GetCurrentProcessId());
      for (ULONG i = 0; i < table->count; ++i) count += table->entries[i].processId == self;
    }
    free(table);
    return count;
  }
  return 0;
}

bool ClientConnection::Open(WinHttpApi* api, const wchar_t* host, unsigned short port) {
  // m_api is stored before anything can fail, so Close can reach the close function for whatever
  // was opened.
  m_api = api;
  m_session = api->WinHttpOpen(L"VantraStudio tests", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
  if (!m_session) return false;
  m_connection = api->WinHttpConnect(m_session, host, port, 0);
  // After a failed connect the session stays open; Close or the destructor releases it.
  return m_connection != nullptr;
}

void ClientConnection::Close() {
  // The connection is closed before the session it was made from.
  if (m_connection) m_api->WinHttpCloseHandle(m_connection);
  if (m_session) m_api->WinHttpCloseHandle(m_session);
  // Both handles are nulled, so a second Close, such as the destructor's after an explicit one,
  // closes nothing twice.
  m_connection = m_session = nullptr;
}

std::string PatternBytes(size_t count) {
  std::string bytes(count, '\0');
  // Bytes cycle through 0 to 250: byte 250 is 250, byte 251 is 0 again, byte 300 is 49.
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

std::string Sha256Hex(const std::string& data) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  unsigned char digest[32] = {};
  // An empty string comes back when SHA-256 cannot be opened.
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return "";
  BCryptHash(algorithm, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())),
             static_cast<ULONG>(data.size()), digest, sizeof(digest));
  BCryptCloseAlgorithmProvider(algorithm, 0);
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  // Each byte gives two digits, high half first: 0xA5 becomes "a5", so 32 bytes give 64
  // characters.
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
  // Only a request that started is waited for; a failed SendRequest returns its result at once.
  if (SUCCEEDED(hr)) {
    // A bound that only a hung request reaches.
    EXPECT_EQ(WaitForSingleObject(client->GetCompletionEvent(), 120000), WAIT_OBJECT_0) << "request hung";
  }
  // The client is released only after the completion event or after the bound runs out.
  client->Release();
  return hr;
}
