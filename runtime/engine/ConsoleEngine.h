#pragma once
// The console engines (VRX.exe and the VRXT.BIN template): output and errors on the standard
// streams, UTF-8 when they are redirected.
namespace vantra {

int RunConsoleEngine(bool embedded);

}  // namespace vantra
