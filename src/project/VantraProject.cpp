// The project window: class registration, lifetime and window procedure.
#include "VantraProject.h"
#include "TComPtr.h"

namespace {
constexpr COLORREF kPaneColour = RGB(105, 161, 191);
}

CVantraProject::CVantraProject(HINSTANCE instance, ThemeState* theme, HWND tree)
    : m_instance(instance), m_theme(theme), m_tree(tree) {}

CVantraProject::~CVantraProject() {
  if (m_closeIcon) DestroyIcon(m_closeIcon);
  if (m_listIcon) DestroyIcon(m_listIcon);
  if (m_document) m_document->Release();
  RStrRelease(m_projectFolder);
  RStrRelease(m_projectPath);
  m_keywordColours.Clear();
}

HRESULT CVantraProject::Register(HINSTANCE instance) {
  return RegisterWindowClass(instance, L"VantraProjectCls", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, nullptr, IDC_ARROW, nullptr,
                       nullptr);
}

HRESULT CVantraProject::QueryOtherInterface(REFIID iid, void** object) {
  if (IsEqualIID(iid, IID_IOleCommandTarget)) {
    *object = static_cast<IOleCommandTarget*>(this);
    AddRef();
    return S_OK;
  }
  return QueryWindowInterface(iid, object);
}

void CVantraProject::OnFinalDestroy(HWND) {
  if (m_editor) {
    m_editor->Release();
    m_editor = nullptr;
  }
}

HRESULT CVantraProject::OnCreate() {
  RECT client;
  GetClientRect(m_window, &client);
  HRESULT hr = ScrivelCreateEditor(m_window, &client, 4, m_theme->isDark != 0, !m_theme->fromSystemSetting, &m_editor);
  if (FAILED(hr)) return hr;
  m_editor->SetOption(0, 1);
  m_editor->Enable(false);  // no file is open yet
  return S_OK;
}

void CVantraProject::LayoutEditor(int clientHeight) {
  if (!m_editor) return;
  RECT client;
  GetClientRect(m_window, &client);
  int top = 0;  // the tab strip's height
  int available = clientHeight - top - 1;
  TComPtr<IBaseWindow> window;
  if (SUCCEEDED(m_editor->QueryInterface(IID_IBaseWindow, reinterpret_cast<void**>(&window))))
    window->Move(1, top, client.right - 2, available, TRUE);
}

void CVantraProject::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_window, &ps);
  RECT client;
  GetClientRect(m_window, &client);
  RECT pane = client;  // below the tab strip
  RECT visible;
  if (IntersectRect(&visible, &ps.rcPaint, &pane)) {
    HBRUSH brush = CreateSolidBrush(kPaneColour);
    FillRect(dc, &pane, brush);
    DeleteObject(brush);
  }
  EndPaint(m_window, &ps);
}

BOOL CVantraProject::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_CREATE:
      if (FAILED(OnCreate())) {
        *result = -1;
        return TRUE;
      }
      break;
    case WM_SIZE:
      LayoutEditor(HIWORD(lParam));
      break;
    case WM_SETFOCUS:
      if (m_editor) m_editor->Focus();
      break;
    case WM_PAINT:
      Paint();
      break;
    case WM_NOTIFY: {
      const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->code == EDITOR_NOTIFY_CARET) SendMessageW(GetParent(m_window), WM_NOTIFY, wParam, lParam);
      break;
    }
  }
  return FALSE;
}
