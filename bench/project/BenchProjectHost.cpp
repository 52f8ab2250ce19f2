/*
 * Start initializes OLE, the common controls and GDI+, registers the editor and project window
 * classes, then makes the frame and a tree 200 pixels wide inside it; OpenProject and
 * OpenWithFirstFile need that frame and tree, so Start must come first. A project opens into the
 * rectangle from x 200 to 1000, right of the tree. The destructor removes the frame and then shuts
 * GDI+ down.
 */
#include "BenchProjectHost.h"
#include <commctrl.h>
#include <ole2.h>
#include <cstdio>
#include "DisplayMetrics.h"
#include "GdiPlusHeaders.h"

CBenchProjectHost::~CBenchProjectHost() {
  // The tree is a child of the frame and is destroyed with it; GDI+ is shut down only after the
  // windows are gone.
  if (frame) DestroyWindow(frame);
  if (m_gdiplusToken) Gdiplus::GdiplusShutdown(m_gdiplusToken);
}

void CBenchProjectHost::Start(const wchar_t* frameClassName) {
  instance = GetModuleHandleW(nullptr);
  OleInitialize(nullptr);
  InitDpiScale();
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);
  Gdiplus::GdiplusStartupInput gdiplusInput;
  Gdiplus::GdiplusStartup(&m_gdiplusToken, &gdiplusInput, nullptr);
  ScrivelRegisterClass();
  CVantraProject::Register(instance);
  WNDCLASSW frameClass{};
  // DefWindowProcW gives the frame no handling of its own; it only hosts the tree and the project
  // window.
  frameClass.lpfnWndProc = DefWindowProcW;
  frameClass.hInstance = instance;
  frameClass.lpszClassName = frameClassName;
  RegisterClassW(&frameClass);
  frame = CreateWindowExW(0, frameClassName, L"bench", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 1000,
                          700, nullptr, nullptr, instance, nullptr);
  tree = CreateWindowExW(0, WC_TREEVIEWW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 700, frame, nullptr, instance,
                         nullptr);
}

CVantraProject* CBenchProjectHost::OpenProject(const wchar_t* path) {
  CVantraProject* project = new CVantraProject(instance, &theme, tree);
  RECT rect = {200, 0, 1000, 660};
  HRESULT hr = project->Open(frame, &rect, path);
  if (FAILED(hr)) {
    printf("opening the project failed: %08lX\n", static_cast<unsigned long>(hr));
    // A project that failed to open is only released; one that opened is destroyed before its
    // release, as in OpenWithFirstFile.
    project->Release();
    return nullptr;
  }
  return project;
}

CVantraProject* CBenchProjectHost::OpenWithFirstFile(const wchar_t* path) {
  CVantraProject* project = OpenProject(path);
  if (!project) return nullptr;
  // A project with no files gives E_FAIL, which is printed as 80004005.
  HRESULT hr = project->FileTable().entries.count ? project->OpenFile(project->FileTable().entries.data[0].value) : E_FAIL;
  if (FAILED(hr)) {
    printf("opening the script failed: %08lX\n", static_cast<unsigned long>(hr));
    project->Destroy();
    project->Release();
    return nullptr;
  }
  return project;
}
