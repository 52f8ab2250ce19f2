// The process entry point: start-up, the message loop and shutdown (StartUp.h).
#include <windows.h>
#include "StartUp.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int showCommand) {
  CVantraStudio* frame = nullptr;
  HRESULT hr = StartUp(instance, commandLine, showCommand, &frame);
  if (SUCCEEDED(hr)) RunMessageLoop(frame);
  if (frame) frame->Release();
  ShutDown(instance);
  return hr;
}
