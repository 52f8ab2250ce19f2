#pragma once
// The windowed engines (WVRX.exe and the WVRXT.BIN template): the program runs on a thread of
// its own; what it prints appears in an output window of its own, shown when the first text
// arrives, which the user reads and closes; errors appear in a message box. A program that
// prints nothing shows no window.
#include <windows.h>

namespace vantra {

int RunWindowEngine(HINSTANCE instance, bool embedded);

}  // namespace vantra
