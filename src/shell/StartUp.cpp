#include "StartUp.h"
#include <commctrl.h>
#include <ole2.h>
#include <new>
#include "DisplayMetrics.h"
#include "DpiAwareness.h"
#include "HResult.h"
#include "Scrivel.h"
#include "Splitter.h"
#include "VantraProject.h"

SIZE InitialFrameSize() { return SIZE{static_cast<LONG>(600 * g_scaleX), static_cast<LONG>(460 * g_scaleX)}; }

HRESULT StartUp(HINSTANCE instance, const wchar_t* commandLine, int showCommand, CVantraStudio** frame) {
  *frame = nullptr;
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
  SIZE size = InitialFrameSize();
  return (*frame)->Initialize(commandLine, size.cx, size.cy, showCommand);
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
