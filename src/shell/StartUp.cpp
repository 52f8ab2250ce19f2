/*
 * Brings the process up to a created main frame and takes it down again. DPI awareness and scale
 * come first, then OLE and the common controls, then the window classes, then the frame placed by
 * InitialFrameRect. ShutDown unregisters the classes, the frame's first, and ends OLE.
 */
#include "StartUp.h"
#include <commctrl.h>
#include <ole2.h>
#include <new>
#include "DisplayMetrics.h"
#include "DpiAwareness.h"
#include "HResult.h"
#include "Scrivel.h"
#include "Splitter.h"
#include "StartPage.h"
#include "VantraProject.h"

// With a 1920 x 1040 work area at scale 1 the frame is 1280 x 693 at (320, 173). At scale 1.5 in
// an 800 x 600 area the minimum of 900 x 690 exceeds the area, so the frame fills it.
RECT InitialFrameRect(const RECT& workArea) {
  LONG areaWidth = workArea.right - workArea.left, areaHeight = workArea.bottom - workArea.top;
  LONG width = areaWidth * 2 / 3, height = areaHeight * 2 / 3;
  // The smallest size at which the tree, the tabs and the editor all still have room.
  LONG minWidth = static_cast<LONG>(600 * g_scaleX), minHeight = static_cast<LONG>(460 * g_scaleX);
  if (width < minWidth) width = minWidth < areaWidth ? minWidth : areaWidth;
  if (height < minHeight) height = minHeight < areaHeight ? minHeight : areaHeight;
  LONG left = workArea.left + (areaWidth - width) / 2, top = workArea.top + (areaHeight - height) / 2;
  return RECT{left, top, left + width, top + height};
}

HRESULT StartUp(HINSTANCE instance, const wchar_t* commandLine, int showCommand, CVantraStudio** frame) {
  *frame = nullptr;
  // Awareness is set before any window exists, and a failure here stops start-up.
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
  // Starts as the whole primary screen; SPI_GETWORKAREA then narrows it to the area the taskbar
  // leaves free.
  RECT workArea = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
  RECT rect = InitialFrameRect(workArea);
  (*frame)->SetInitialOrigin(rect.left, rect.top);
  return (*frame)->Initialize(commandLine, rect.right - rect.left, rect.bottom - rect.top, showCommand);
}

void RunMessageLoop(CVantraStudio* frame) {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Accelerator keys go to the frame as commands and skip translation and dispatch; the loop
    // also stops when GetMessageW answers -1.
    if (!TranslateAcceleratorW(frame->Window(), frame->Accelerators(), &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

void ShutDown(HINSTANCE instance) {
  UnregisterClassW(L"VantraStudioCls", instance);
  UnregisterClassW(kStartPageClassName, instance);
  UnregisterClassW(L"VantraProjectCls", instance);
  ScrivelUnregisterClass();
  UnregisterClassW(L"SplitterCls", instance);
  OleUninitialize();
}
