// WVRXT.BIN: the windowed template that Compile copies and fills with its resources.
#include "WindowEngine.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  return vantra::RunWindowEngine(instance, true);
}
