#pragma once
// What the project benchmarks share: the program's libraries and window classes set up as the
// program sets them up at start, and a shown frame with a file tree for a project window.
#include <windows.h>
#include "Theme.h"
#include "VantraProject.h"

class CBenchProjectHost {
 public:
  CBenchProjectHost() = default;
  CBenchProjectHost(const CBenchProjectHost&) = delete;
  CBenchProjectHost& operator=(const CBenchProjectHost&) = delete;
  ~CBenchProjectHost();

  // OLE, the common controls, GDI+, the editor's and the project window's classes, then the
  // 1000 x 700 frame (of a class of that name) with its tree.
  void Start(const wchar_t* frameClassName);
  // Opens the project file in a project window right of the tree; null (with the reason
  // printed) on failure.
  CVantraProject* OpenProject(const wchar_t* path);
  // The same, with the project's first file opened in the editor.
  CVantraProject* OpenWithFirstFile(const wchar_t* path);

  HINSTANCE instance = nullptr;
  HWND frame = nullptr;
  HWND tree = nullptr;
  ThemeState theme = {0, 1};

 private:
  ULONG_PTR m_gdiplusToken = 0;
};
