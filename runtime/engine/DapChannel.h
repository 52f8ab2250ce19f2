#pragma once
// Where the debug adapter's one client comes from: a loopback TCP port or a named pipe.
#include <windows.h>

#include <memory>
#include <string>

#include "DapStream.h"

namespace vantra {

// Listens on 127.0.0.1:port (0: a free port), tells where on standard error in the line
// "dap listening on 127.0.0.1:<port>", and waits for one client.
HRESULT AcceptSocketClient(unsigned port, std::unique_ptr<IDapChannel>* channel, std::wstring* error);
// The same over the pipe \\.\pipe\<name>.
HRESULT AcceptPipeClient(const std::wstring& name, std::unique_ptr<IDapChannel>* channel, std::wstring* error);

// A line on standard error, for the engines with or without a console.
void WriteErrorLine(const std::string& utf8);

}  // namespace vantra
