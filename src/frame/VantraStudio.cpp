// The main frame window: creation, layout, theme, notifications and command routing.
#include "VantraStudio.h"
#include <commctrl.h>
#include <new>
// GDI+'s headers want min/max and the COM basics in scope.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}
#include <gdiplus.h>
#include "CustomMenu.h"
#include "DisplayMetrics.h"
#include "HResult.h"
#include "MenuStatus.h"
#include "RegistryKey.h"
#include "RegistrySettings.h"
#include "Scrivel.h"
#include "ScopedRegKey.h"
#include "Splitter.h"
#include "StartPage.h"
#include "TextHelpers.h"
#include "VantraProject.h"
#include "resource.h"

// The frame window's caption.
const wchar_t kFrameTitle[] = L"Vantra Studio (x64)";

namespace {
// Dark-theme colours for the file tree: the background, and the text background of unselected
// items.
constexpr COLORREF kDarkTree = 0x282828;
// The text background of the selected item in the dark theme.
constexpr COLORREF kDarkSelected = 0x464646;
// Layout gives the first part half the width, then two parts of this width for line and column,
// then the rest. A 1000-pixel client gives part ends of 500, 580, 660 and -1, which runs to the
// right edge.
constexpr int kStatusPartWidth = 80;  // unscaled, as the status bar always had it
}  // namespace

// The menu handler is detached before it is deleted, and GDI+ is shut down only when its startup
// input was allocated.
CVantraStudio::~CVantraStudio() {
  if (m_menuHandler) {
    DetachSubclass(m_menuHandler);
    delete m_menuHandler;
  }
  if (m_imageList) ImageList_Destroy(m_imageList);
  if (m_gdiplusInput) {
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
    delete m_gdiplusInput;
  }
}

// The start page's class is registered here too, because OnCreate creates that window.
HRESULT CVantraStudio::Register(HINSTANCE instance) {
  if (!instance) return E_INVALIDARG;
  HRESULT hr = RegisterWindowClass(instance, L"VantraStudioCls", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS,
                                   LoadIconW(instance, MAKEINTRESOURCEW(IDI_VANTRASTUDIO)), IDC_ARROW,
                                   GetSysColorBrush(COLOR_APPWORKSPACE), MAKEINTRESOURCEW(IDR_MAINMENU));
  if (SUCCEEDED(hr)) hr = CStartPage::Register(instance);
  return hr;
}

// Accelerators and GDI+ are set up before the window, since creating it runs OnCreate through
// WM_CREATE.
HRESULT CVantraStudio::Initialize(const wchar_t* commandLine, int width, int height, int showCommand) {
  m_accelerators = LoadAcceleratorsW(m_instance, MAKEINTRESOURCEW(IDR_ACCELERATORS));
  if (!m_accelerators) return HResultFromLastError();
  m_gdiplusInput = new (std::nothrow) Gdiplus::GdiplusStartupInput();
  if (!m_gdiplusInput) return E_OUTOFMEMORY;
  Gdiplus::GdiplusStartup(&m_gdiplusToken, m_gdiplusInput, nullptr);
  if (m_window) return E_UNEXPECTED;

  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  // The error is cleared first, so a failure that sets no error code can be told apart and
  // reported as E_ABORT.
  SetLastError(0);
  HWND window = CreateWindowExW(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, L"VantraStudioCls", kFrameTitle, style,
                                m_originX, m_originY, width, height, nullptr, GetCreationMenu(), GetInstance(),
                                static_cast<CBaseWindow*>(this));
  if (!window) {
    DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_ABORT;
  }
  HRESULT hr = OnCreated(style, showCommand);
  if (FAILED(hr)) {
    Destroy();
    return hr;
  }
  // The window runs whether or not the project opens: a failure has shown its message.
  if (commandLine && commandLine[0]) OpenFromCommandLine(commandLine);
  return S_OK;
}

HRESULT CVantraStudio::QueryOtherInterface(REFIID iid, void** object) {
  // IOleCommandTarget is answered here with an added reference; every other interface goes to the
  // window's own lookup.
  if (IsEqualIID(iid, IID_IOleCommandTarget)) {
    *object = static_cast<IOleCommandTarget*>(this);
    AddRef();
    return S_OK;
  }
  return QueryWindowInterface(iid, object);
}

HRESULT CVantraStudio::OnCreated(DWORD style, int showCommand) {
  // showCommand is passed by pointer so the restored placement can change how the window is first
  // shown. A child-style window is not shown here.
  RestoreWindowPlacement(m_window, &showCommand);
  if (!(style & WS_CHILD)) {
    ShowWindow(m_window, showCommand);
    UpdateWindow(m_window);
  }
  return S_OK;
}

HRESULT CVantraStudio::OnCreate() {
  int treeWidth = static_cast<int>(150 * g_scaleX);
  CScopedRegKey key;
  if (RegOpenKeyW(HKEY_CURRENT_USER, kSettingsKeyPath, &key) == ERROR_SUCCESS) {
    DWORD value = 0, size = sizeof(value), type = 0;
    // The stored width is in 96-DPI pixels and must be a 4-byte value; 200 at g_scaleX 1.5 gives
    // 300. Without it, the default is 150 scaled.
    if (RegQueryValueExW(key, L"TreeWidth", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
        size == sizeof(value))
      treeWidth = static_cast<int>(static_cast<float>(value) * g_scaleX);
  }

  m_statusBar = CreateStatusWindowW(WS_CHILD | WS_VISIBLE, L"Ready", m_window, IDC_STATUSBAR);
  if (!m_statusBar) return HResultFromLastError();

  m_imageList = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), ILC_COLOR32 | ILC_MASK, 3, 1);
  if (!m_imageList) return HResultFromLastError();
  // Icons are added in this order, which sets their image-list indexes. Each loaded icon is
  // destroyed after the list has copied it.
  for (int id : {IDI_PROJECT, IDI_PROJECT_SELECTED, IDI_FILE}) {
    HICON icon = static_cast<HICON>(LoadImageW(m_instance, MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
    ImageList_AddIcon(m_imageList, icon);
    if (icon) DestroyIcon(icon);
  }

  m_tree = CreateWindowExW(0, WC_TREEVIEWW, nullptr,
                           WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                               TVS_SHOWSELALWAYS,
                           0, 0, treeWidth, 100, m_window, reinterpret_cast<HMENU>(IDC_FILETREE), m_instance, nullptr);
  if (!m_tree) return HResultFromLastError();

  m_splitter = new (std::nothrow) CSplitter(m_instance);
  if (!m_splitter) return E_OUTOFMEMORY;
  HRESULT hr = m_splitter->Create(m_window, m_tree);
  if (FAILED(hr)) return hr;

  m_recent.Load();  // a list that cannot be read starts empty
  // The start page keeps pointers to m_theme and m_recent, which stay valid until it is released
  // in OnFinalDestroy.
  m_startPage = new (std::nothrow) CStartPage(m_instance, &m_theme, &m_recent);
  if (!m_startPage) return E_OUTOFMEMORY;
  hr = m_startPage->Create(m_window);
  if (FAILED(hr)) return hr;

  SendMessageW(m_tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_imageList));
  // ApplyTheme runs after the tree and start page exist, because it recolours both.
  ApplyTheme();
  UpdateStartPage();
  return S_OK;
}

void CVantraStudio::Layout() {
  RECT client, status, tree;
  GetClientRect(m_window, &client);
  GetClientRect(m_statusBar, &status);
  GetWindowRect(m_tree, &tree);
  int treeWidth = tree.right - tree.left;
  int splitterWidth = m_splitter ? m_splitter->Width() : 0;
  // The tree, splitter and content area share the client height above the status bar.
  int h = client.bottom - status.bottom;

  MoveWindow(m_statusBar, 0, h, client.right, status.bottom, TRUE);
  int half = client.right / 2;
  int parts[4] = {half, half + kStatusPartWidth, half + 2 * kStatusPartWidth, -1};
  SendMessageW(m_statusBar, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(parts));
  // The tree keeps its current width, and the splitter and content area are placed to its right.
  MoveWindow(m_tree, 0, 0, treeWidth, h, TRUE);
  if (m_splitter) m_splitter->Move(treeWidth, 0, splitterWidth, h, TRUE);
  int x = treeWidth + splitterWidth;
  if (m_project) m_project->Move(x, 0, client.right - x, h, TRUE);
  // The project window and the start page receive the same rectangle.
  if (m_startPage) m_startPage->Move(x, 0, client.right - x, h, TRUE);
}

void CVantraStudio::ApplyTheme() {
  ReadThemeState(m_theme);
  ApplyDarkTitleBar(m_theme, m_window);
  // -1 returns the tree to its system background colour.
  SendMessageW(m_tree, TVM_SETBKCOLOR, 0, m_theme.isDark ? static_cast<LPARAM>(kDarkTree) : -1);
  if (m_project) m_project->OnThemeChanged();
  if (m_startPage) m_startPage->Invalidate(TRUE);
  if (m_theme.isDark) {
    // The custom menu handler exists only in the dark theme. It is created on the first switch to
    // dark and removed on the switch back to light.
    if (!m_menuHandler) {
      m_menuHandler = new (std::nothrow) CCustomMenu(GetMenu(m_window));
      if (m_menuHandler) {
        m_menuHandler->SetDarkColors();
        AttachSubclass(m_menuHandler);
        DrawMenuBar(m_window);  // the bar repaints in its new colours now, not at the next hover
      }
    }
  } else if (m_menuHandler) {
    DetachSubclass(m_menuHandler);
    delete m_menuHandler;
    m_menuHandler = nullptr;
    DrawMenuBar(m_window);
    // The whole frame is repainted so no dark menu colours are left behind.
    InvalidateRect(m_window, nullptr, TRUE);
  }
}

BOOL CVantraStudio::OnNotify(const NMHDR* header, LRESULT* result) {
  // The caret's zero-based line and column are shown one-based in status parts 1 and 2; project
  // status text goes to part 0.
  if (header->code == EDITOR_NOTIFY_CARET) {
    const EDITOR_CARET_NOTIFY* caret = reinterpret_cast<const EDITOR_CARET_NOTIFY*>(header);
    wchar_t text[64];
    if (SUCCEEDED(FormatToBuffer(text, 64, 0, L"Ln %d", caret->line + 1)))
      SendMessageW(m_statusBar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(text));
    if (SUCCEEDED(FormatToBuffer(text, 64, 0, L"Col %d", caret->column + 1)))
      SendMessageW(m_statusBar, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(text));
    return FALSE;
  }
  if (header->code == PROJECT_NOTIFY_STATUS_TEXT) {
    const PROJECT_STATUS_NOTIFY* status = reinterpret_cast<const PROJECT_STATUS_NOTIFY*>(header);
    SendMessageW(m_statusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(status->text));
    return FALSE;
  }
  // Tree notifications are handled only while a project is open, and only those from m_tree.
  if (!m_project || header->hwndFrom != m_tree) return FALSE;
  switch (header->code) {
    case NM_CUSTOMDRAW: {
      // In the light theme the tree draws itself.
      if (!m_theme.isDark) return FALSE;
      NMTVCUSTOMDRAW* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(const_cast<NMHDR*>(header));
      // The prepaint answer asks for a notification per item, and each item then gets white text
      // on the dark or selected background.
      if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return TRUE;
      }
      if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        draw->clrText = 0xFFFFFF;
        draw->clrTextBk = (draw->nmcd.uItemState & CDIS_SELECTED) ? kDarkSelected : kDarkTree;
        *result = CDRF_DODEFAULT;
        return TRUE;
      }
      return FALSE;
    }
    case NM_DBLCLK:
    case NM_RCLICK: {
      TVHITTESTINFO hit{};
      // These notifications carry no point, so the cursor is hit-tested. The screen position is
      // kept for the context menu.
      GetCursorPos(&hit.pt);
      POINT screen = hit.pt;
      ScreenToClient(m_tree, &hit.pt);
      HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
      if (header->code == NM_DBLCLK) {
        if (item) m_project->OpenTreeItem(item);
        *result = 0;
        return TRUE;
      }
      if (item) m_project->ShowContextMenu(item, screen);
      // Returning FALSE after a right click lets default processing go on.
      return FALSE;
    }
    case NM_RETURN: {
      HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessageW(m_tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
      if (item) m_project->OpenTreeItem(item);
      *result = 0;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CVantraStudio::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_CREATE:
      if (FAILED(OnCreate())) {
        *result = -1;
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY: {
      CScopedRegKey key;
      if (SUCCEEDED(OpenOrCreateKey(kSettingsKeyPath, KEY_WRITE, &key))) {
        RECT tree;
        GetWindowRect(m_tree, &tree);
        // The width is divided by the scale, the inverse of OnCreate: 300 pixels at 1.5 is stored
        // as 200.
        DWORD width = static_cast<DWORD>(static_cast<float>(tree.right - tree.left) / g_scaleX);
        RegSetValueExW(key, L"TreeWidth", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&width), sizeof(width));
      }
      return FALSE;
    }
    case WM_SIZE:
      // A minimized or hidden window has no client area worth laying out.
      if (wParam != SIZE_MINIMIZED && wParam != SIZE_MAXHIDE) Layout();
      return FALSE;
    case WM_SETFOCUS:
      // Focus given to the frame goes on to the project window, or to the start page when no
      // project is open.
      if (m_project) SetFocus(m_project->Window());
      else if (m_startPage) SetFocus(m_startPage->Window());
      return FALSE;
    case WM_CLOSE: {
      VARIANT input, output;
      VariantInit(&input);
      VariantInit(&output);
      input.vt = VT_BOOL;
      input.boolVal = VARIANT_TRUE;
      // An input of TRUE stops Exec from destroying the window itself. If the user cancels the
      // project close, Exec reports TRUE in output and the close is swallowed; otherwise returning
      // FALSE leaves default processing to destroy the window.
      HRESULT hr = Exec(nullptr, IDM_EXIT, 0, &input, &output);
      if (hr == S_OK && output.vt == VT_BOOL && output.boolVal) {
        *result = 0;
        return TRUE;
      }
      return FALSE;
    }
    case WM_QUERYENDSESSION:
      // Logging off or shutting down asks about unsaved files as Exit does; Cancel refuses.
      *result = (!m_project || m_project->AskSaveAll()) ? TRUE : FALSE;
      return TRUE;
    case WM_ENDSESSION:
      // The session ends once this returns: no further questions, but the window still stores
      // its placement and tree width on the way out.
      if (wParam) {
        DiscardProjectWindow();
        DestroyWindow(m_window);
      }
      *result = 0;
      return TRUE;
    case WM_SETTINGCHANGE:
      ApplyTheme();
      InvalidateRect(m_window, nullptr, TRUE);
      return FALSE;
    case WM_NOTIFY:
      return OnNotify(reinterpret_cast<const NMHDR*>(lParam), result);
    case WM_COMMAND: {
      // Every menu, accelerator and start-page command goes through Exec. A cancelled command also
      // counts as handled, and any other result, such as E_NOTIMPL, falls to default processing.
      HRESULT hr = Exec(nullptr, LOWORD(wParam), 0, nullptr, nullptr);
      if (hr == S_OK || hr == OLECMDERR_E_CANCELED) {
        *result = 0;
        return TRUE;
      }
      return FALSE;
    }
    case WM_INITMENUPOPUP:
      // HIWORD(lParam) is nonzero for the window menu, which is left alone.
      if (HIWORD(lParam) == 0) {
        HMENU popup = reinterpret_cast<HMENU>(wParam);
        FillRecentMenu(popup);
        // The recent entries are filled in before the status pass, so their enabled state reflects
        // the new items.
        if (SUCCEEDED(UpdateMenuStatus(nullptr, popup, static_cast<IOleCommandTarget*>(this), nullptr))) {
          if (m_menuHandler) m_menuHandler->LoadItems(popup);
          *result = 0;
          return TRUE;
        }
      }
      return FALSE;
  }
  return FALSE;
}

// Saving the placement here runs on every destruction path, including the end of a session.
void CVantraStudio::OnFinalDestroy(HWND window) {
  SaveWindowPlacement(window);
  if (m_splitter) {
    m_splitter->Release();
    m_splitter = nullptr;
  }
  if (m_startPage) {
    m_startPage->Release();
    m_startPage = nullptr;
  }
  if (m_accelerators) {
    DestroyAcceleratorTable(m_accelerators);
    m_accelerators = nullptr;
  }
  // Posting quit ends the message loop once the frame is gone.
  PostQuitMessage(0);
}

STDMETHODIMP CVantraStudio::QueryStatus(const GUID* group, ULONG count, OLECMD* commands, OLECMDTEXT* text) {
  const DWORD enabled = OLECMDF_SUPPORTED | OLECMDF_ENABLED;
  for (ULONG i = 0; i < count; ++i) {
    switch (commands[i].cmdID) {
      case IDM_EXIT:
      case IDM_NEW_PROJECT:
      case IDM_OPEN_PROJECT:
      case IDM_OPEN_EXAMPLE:
        // These commands are always available, whether or not a project is open.
        commands[i].cmdf = enabled;
        break;
      case IDM_RECENT_NONE:
        // This item is listed but never enabled.
        commands[i].cmdf = OLECMDF_SUPPORTED;
        break;
      case IDM_CLOSE_PROJECT:
        commands[i].cmdf = m_project ? enabled : static_cast<DWORD>(OLECMDF_SUPPORTED);
        break;
      default:
        // A recent slot is enabled only if the list has an entry at that index. Other commands are
        // asked of the project one at a time, and with no project they are listed but disabled.
        if (commands[i].cmdID >= IDM_RECENT_FIRST && commands[i].cmdID < IDM_RECENT_FIRST + CRecentProjects::kCapacity)
          commands[i].cmdf = static_cast<int>(commands[i].cmdID - IDM_RECENT_FIRST) < m_recent.Count()
                                 ? enabled
                                 : static_cast<DWORD>(OLECMDF_SUPPORTED);
        else if (m_project) m_project->QueryStatus(group, 1, &commands[i], text);
        else commands[i].cmdf = OLECMDF_SUPPORTED;
    }
  }
  return S_OK;
}

STDMETHODIMP CVantraStudio::Exec(const GUID* group, DWORD command, DWORD option, VARIANT* input, VARIANT* output) {
  switch (command) {
    case IDM_EXIT:
      // If the project refuses to close, the caller learns of it through output as TRUE; without
      // output, the refusal is returned as E_ABORT.
      if (m_project && !CloseProjectWindow()) {
        if (!output) return E_ABORT;
        VariantInit(output);
        output->vt = VT_BOOL;
        output->boolVal = VARIANT_TRUE;
        return S_OK;
      }
      // The window is destroyed here only when input is absent or FALSE; WM_CLOSE passes TRUE and
      // leaves destruction to default processing.
      if (!input || (input->vt == VT_BOOL && !input->boolVal)) DestroyWindow(m_window);
      return S_OK;
    case IDM_NEW_PROJECT:
      return NewProject();
    case IDM_OPEN_PROJECT:
      return OpenProject();
    case IDM_CLOSE_PROJECT:
      return CloseProject();
    case IDM_OPEN_EXAMPLE:
      return OpenExample();
  }
  // Recent and remove commands map to a list index by their offset within their block:
  // IDM_RECENT_FIRST + 2 opens entry 2.
  if (command >= IDM_RECENT_FIRST && command < IDM_RECENT_FIRST + CRecentProjects::kCapacity)
    return OpenRecent(static_cast<int>(command - IDM_RECENT_FIRST));
  if (command >= IDM_RECENT_REMOVE_FIRST && command < IDM_RECENT_REMOVE_FIRST + CRecentProjects::kCapacity)
    return RemoveRecent(static_cast<int>(command - IDM_RECENT_REMOVE_FIRST));
  // Anything else goes to the open project; with none open, it is reported as not implemented.
  if (m_project) return m_project->Exec(group, command, option, input, output);
  return E_NOTIMPL;
}
