// WVRX.exe: the windowed engine. WVRX.exe "script path" args...
#include "WindowEngine.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return vantra::RunWindowEngine(instance, false);
}
