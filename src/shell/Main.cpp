// The process entry point: start-up, the message loop and shutdown.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>
#include <new>
#include "DisplayMetrics.h"
#include "DpiAwareness.h"
#include "HResult.h"
#include "Scrivel.h"
#include "Splitter.h"
#include "VantraProject.h"
#include "VantraStudio.h"

namespace {
HRESULT StartUp(HINSTANCE instance, const wchar_t* commandLine, int showCommand, CVantraStudio** frame) {
  HRESULT hr = InitDpiAwareness();
  if (FAILED(hr)) return hr;
  if (!InitDpiScale()) return HResultFromLastError();
  hr = OleInitialize(nullptr);
  if (FAILED(hr)) return hr;
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TREEVIEW_CLASSES | ICC_TAB_CLASSES};
  if (!InitCommonControlsEx(&controls)) return HResultFromLastError();

  hr = CSplitter::Register(instance);
  if (SUCCEEDED(hr)) hr = ScrivelRegisterClass();
  if (SUCCEEDED(hr)) hr = CVantraProject::Register(instance);
  if (SUCCEEDED(hr)) hr = CVantraStudio::Register(instance);
  if (FAILED(hr)) return hr;

  *frame = new (std::nothrow) CVantraStudio(instance);
  if (!*frame) return E_OUTOFMEMORY;
  // Both dimensions use the horizontal factor, as the window always has.
  return (*frame)->Initialize(commandLine, static_cast<int>(600 * g_scaleX), static_cast<int>(460 * g_scaleX),
                              showCommand);
}

void RunMessageLoop(CVantraStudio* frame) {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!TranslateAcceleratorW(frame->Window(), frame->Accelerators(), &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

void ShutDown(HINSTANCE instance) {
  UnregisterClassW(L"VantraStudioCls", instance);
  UnregisterClassW(L"VantraProjectCls", instance);
  ScrivelUnregisterClass();
  UnregisterClassW(L"SplitterCls", instance);
  OleUninitialize();
}
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int showCommand) {
  CVantraStudio* frame = nullptr;
  HRESULT hr = StartUp(instance, commandLine, showCommand, &frame);
  if (SUCCEEDED(hr)) RunMessageLoop(frame);
  if (frame) frame->Release();
  ShutDown(instance);
  return hr;
}
