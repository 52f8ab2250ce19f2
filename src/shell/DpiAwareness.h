#pragma once
#include <windows.h>

// Makes the process system-DPI aware: through SHCore.DLL where it exists, else USER32's older
// call; a system with neither leaves the process unaware and succeeds.
HRESULT InitDpiAwareness();
