#pragma once
// One HTTP request through WinHTTP for fetch() and eventsource(): the request made from a URL
// and the options Map ("method", "headers", "body"), sent, and its answer's headers received.
#include "EngineHost.h"

#include <winhttp.h>

namespace vantra {

class CHttpExchange {
 public:
  CHttpExchange() = default;
  ~CHttpExchange() { Close(); }
  CHttpExchange(const CHttpExchange&) = delete;
  CHttpExchange& operator=(const CHttpExchange&) = delete;

  // Throws "<name>: ..." through the machine on failure.
  int Start(CVm& vm, const char* name, const std::u16string& url, GcMap* options, const wchar_t* accept);
  DWORD Status() const;
  // The answer's headers as a Map of name to value.
  GcMap* Headers(CVm& vm) const;
  // Up to `capacity` more bytes of the body; 0 at its end; false on failure.
  bool Read(char* buffer, DWORD capacity, DWORD* got);
  void Close();

 private:
  HINTERNET session_ = nullptr, connection_ = nullptr, request_ = nullptr;
};

}  // namespace vantra
