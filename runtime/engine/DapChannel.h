#pragma once
// The byte stream a debug adapter talks over: one client on a loopback TCP port or on a named
// pipe. Reads happen on the protocol's thread while the program's thread writes events, so a
// channel allows one reader and one writer at the same time.
#include <windows.h>

#include <memory>
#include <string>

namespace vantra {

class IDapChannel {
 public:
  virtual ~IDapChannel() {}
  // Up to size bytes; false at the end of the stream or on an error.
  virtual bool Read(char* data, size_t size, size_t* got) = 0;
  virtual bool Write(const char* data, size_t size) = 0;
};

// Listens on 127.0.0.1:port (0: a free port), tells where on standard error in the line
// "dap listening on 127.0.0.1:<port>", and waits for one client.
HRESULT AcceptSocketClient(unsigned port, std::unique_ptr<IDapChannel>* channel, std::wstring* error);
// The same over the pipe \\.\pipe\<name>.
HRESULT AcceptPipeClient(const std::wstring& name, std::unique_ptr<IDapChannel>* channel, std::wstring* error);

// A line on standard error, for the engines with or without a console.
void WriteErrorLine(const std::string& utf8);

}  // namespace vantra
