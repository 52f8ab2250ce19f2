#pragma once
#include <windows.h>
#include <commctrl.h>
#include <docobj.h>
#include "BaseUnknown.h"
#include "BaseWindow.h"
#include "Theme.h"

class CCustomMenu;
class CSplitter;
class CVantraProject;
namespace Gdiplus { class GdiplusStartupInput; }

// The program's one top-level window: menu bar, file tree, splitter, the open project's window
// and the status bar. The first command target of every menu command and accelerator.
class CVantraStudio : public CBaseUnknown, public CBaseWindow, public IOleCommandTarget {
 public:
  explicit CVantraStudio(HINSTANCE instance) : m_instance(instance) {}
  ~CVantraStudio() override;
  VT_FORWARD_UNKNOWN()

  static HRESULT Register(HINSTANCE instance);
  HRESULT Initialize(const wchar_t* commandLine, int width, int height, int showCommand);

  // CBaseUnknown
  HRESULT QueryOtherInterface(REFIID iid, void** object) override;
  // CBaseWindow
  HINSTANCE GetInstance() override { return m_instance; }
  HRESULT OnCreated(DWORD style, int showCommand) override;
  void OnFinalDestroy(HWND window) override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // IOleCommandTarget
  STDMETHODIMP QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) override;
  STDMETHODIMP Exec(const GUID* group, DWORD command, DWORD option, VARIANT* input, VARIANT* output) override;

  // Project commands (FrameProjects.cpp).
  HRESULT NewProject();
  HRESULT OpenProject();
  HRESULT LoadProject(const wchar_t* path);
  HRESULT SetProjectTitle(const wchar_t* path);
  // Asks every open tab to close and tears the project window down; false when a tab refused.
  bool CloseProjectWindow();
  // Tears the project window down without asking its tabs anything (the session is ending and
  // the user has already answered).
  void DiscardProjectWindow();

  void ApplyTheme();
  HACCEL Accelerators() const { return m_accelerators; }
  CVantraProject* Project() const { return m_project; }
  HWND Tree() const { return m_tree; }
  HWND StatusBar() const { return m_statusBar; }
  const ThemeState& Theme() const { return m_theme; }

 private:
  HRESULT OnCreate();
  void Layout();
  BOOL OnNotify(const NMHDR* header, LRESULT* result);
  HRESULT CloseProject();
  // A message box over the frame: what failed, on which file, and why in plain words.
  void ReportProjectFailure(const wchar_t* title, const wchar_t* what, const wchar_t* path, const wchar_t* reason,
                            HRESULT failure);

  HINSTANCE m_instance;
  HACCEL m_accelerators = nullptr;
  Gdiplus::GdiplusStartupInput* m_gdiplusInput = nullptr;
  ULONG_PTR m_gdiplusToken = 0;
  HWND m_statusBar = nullptr;
  HWND m_tree = nullptr;
  HIMAGELIST m_imageList = nullptr;
  ThemeState m_theme = {0, 0};
  CCustomMenu* m_menuHandler = nullptr;
  CSplitter* m_splitter = nullptr;
  CVantraProject* m_project = nullptr;
  const wchar_t* m_loadFailure = nullptr;  // the last failed load's reason, a static text
};

// The caption of the main window without a project.
extern const wchar_t kFrameTitle[];
