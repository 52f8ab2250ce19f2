#pragma once
#include <windows.h>
#include <commctrl.h>
#include <docobj.h>
#include "BaseUnknown.h"
#include "BaseWindow.h"
#include "RecentProjects.h"
#include "Theme.h"

class CCustomMenu;
class CSplitter;
class CStartPage;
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
  // Where the window's top-left corner goes when no stored placement applies (CW_USEDEFAULT
  // leaves it to the system). Set before Initialize.
  void SetInitialOrigin(int x, int y) {
    m_originX = x;
    m_originY = y;
  }
  // Creates and shows the window; a command line naming a project file opens it at once.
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
  // LoadProject, and on failure the message box `title` saying `what` with the path and why.
  HRESULT LoadProjectOrReport(const wchar_t* path, const wchar_t* title, const wchar_t* what);
  HRESULT SetProjectTitle(const wchar_t* path);
  // Asks every open tab to close and tears the project window down; false when a tab refused.
  bool CloseProjectWindow();
  // Tears the project window down without asking its tabs anything (the session is ending and
  // the user has already answered).
  void DiscardProjectWindow();

  // The start page's and the File menu's commands (FrameStart.cpp).
  HRESULT OpenRecent(int index);
  HRESULT RemoveRecent(int index);
  HRESULT OpenExample();
  // The first argument of the command line, quoted or not, opened as a project; a failure shows
  // the message a failed Open Project shows.
  HRESULT OpenFromCommandLine(const wchar_t* commandLine);

  void ApplyTheme();
  HACCEL Accelerators() const { return m_accelerators; }
  CVantraProject* Project() const { return m_project; }
  HWND Tree() const { return m_tree; }
  HWND StatusBar() const { return m_statusBar; }
  CStartPage* StartPage() const { return m_startPage; }
  const CRecentProjects& Recent() const { return m_recent; }
  const ThemeState& Theme() const { return m_theme; }

 private:
  HRESULT OnCreate();
  void Layout();
  BOOL OnNotify(const NMHDR* header, LRESULT* result);
  HRESULT CloseProject();
  // Shows the start page exactly while no project is open, with the recent list as stored.
  void UpdateStartPage();
  void RememberProject(const wchar_t* path);
  void FillRecentMenu(HMENU popup);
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
  CStartPage* m_startPage = nullptr;
  CRecentProjects m_recent;
  int m_originX = CW_USEDEFAULT;
  int m_originY = CW_USEDEFAULT;
  const wchar_t* m_loadFailure = nullptr;  // the last failed load's reason, a static text
};

// The caption of the main window without a project.
extern const wchar_t kFrameTitle[];
