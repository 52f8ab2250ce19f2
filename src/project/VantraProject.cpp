// The project window: class registration, lifetime and window procedure.
#include "VantraProject.h"
#include <windowsx.h>
#include <new>
#include "CustomMenu.h"
#include "ProjectDebugger.h"
#include "TComPtr.h"
#include "TextHelpers.h"
#include "resource.h"

namespace {
constexpr COLORREF kPaneColour = RGB(105, 161, 191);
}

CVantraProject::CVantraProject(HINSTANCE instance, ThemeState* theme, HWND tree)
    : m_instance(instance), m_theme(theme), m_tree(tree) {}

// Deletes and releases each owned part. The pane is reference-counted and so is released, not
// deleted. The checker thread is stopped before the search job and the problems are freed.
CVantraProject::~CVantraProject() {
  delete m_debugger;
  m_checker.Stop();
  delete m_searchJob;
  delete m_problems;
  if (m_pane) m_pane->Release();
  delete m_tabStrip;
  if (m_closeIcon) DestroyIcon(m_closeIcon);
  if (m_listIcon) DestroyIcon(m_listIcon);
  if (m_document) m_document->Release();
  RStrRelease(m_projectFolder);
  RStrRelease(m_projectPath);
  m_colouring.Clear();
}

// Each window class is registered before the project window can be created, because OnCreate
// creates the pane and the completion list. A pane class that is already registered is accepted,
// but a completion failure fails the whole registration.
HRESULT CVantraProject::Register(HINSTANCE instance) {
  HRESULT hr = CBottomPane::Register(instance);
  // A second registration (another project window class user) finds the class there already.
  if (FAILED(hr) && hr != HRESULT_FROM_WIN32(ERROR_CLASS_ALREADY_EXISTS)) return hr;
  hr = CCodeCompletion::Register(instance);
  if (FAILED(hr)) return hr;
  return RegisterWindowClass(instance, L"VantraProjectCls", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, nullptr, IDC_ARROW, nullptr,
                       nullptr);
}

// Only IOleCommandTarget is answered here, with a reference added for the caller. Every other IID
// goes to the window's own interface lookup.
HRESULT CVantraProject::QueryOtherInterface(REFIID iid, void** object) {
  if (IsEqualIID(iid, IID_IOleCommandTarget)) {
    *object = static_cast<IOleCommandTarget*>(this);
    AddRef();
    return S_OK;
  }
  return QueryWindowInterface(iid, object);
}

// Ends the background work before the editor goes. The checker is stopped and the search job is
// deleted before their results could arrive, and the tab set is detached from the window and
// editor before the editor is released.
void CVantraProject::OnFinalDestroy(HWND window) {
  m_checker.Stop();
  delete m_searchJob;
  m_searchJob = nullptr;
  // An answer already posted would be lost with the window's queue.
  MSG pending;
  // Each CSearchResults posted but not yet handled is owned by its message, so it is freed here
  // rather than dropped with the queue.
  while (PeekMessageW(&pending, window, kSearchDoneMessage, kSearchDoneMessage, PM_REMOVE))
    delete reinterpret_cast<CSearchResults*>(pending.lParam);
  m_webServer.Stop();  // the server belongs to this window: closing the project ends it
  if (m_debugger) m_debugger->Shutdown();
  m_tabs.Attach(nullptr, m_tabStrip, nullptr);
  delete m_completion;
  m_completion = nullptr;
  if (m_editor) {
    m_editor->Release();
    m_editor = nullptr;
  }
}

// The editor is created first because the tab set and completion attach to it. The debugger must
// exist before CreatePane, which asks it to add its tabs. A failure here makes WM_CREATE return
// -1, so the window is not created.
HRESULT CVantraProject::OnCreate() {
  RECT client;
  GetClientRect(m_window, &client);
  // The editor fills the client area. The dark flag and the system-setting flag come from the
  // frame's theme.
  HRESULT hr = ScrivelCreateEditor(m_window, &client, 4, m_theme->isDark != 0, !m_theme->fromSystemSetting, &m_editor);
  if (FAILED(hr)) return hr;
  m_editor->SetOption(0, 1);
  LoadEditorFont();  // without a stored font the editor keeps its own
  m_editor->Enable(false);  // no file is open yet
  m_editor->SetMarkerMargin(kMarkerMarginWidth);
  m_tabs.Attach(m_window, m_tabStrip, m_editor);
  // Without completion the editor still edits: a failure here only costs the list.
  m_completion = new (std::nothrow) CCodeCompletion(m_instance, this, m_theme);
  if (m_completion && FAILED(m_completion->Attach(m_editor))) {
    delete m_completion;
    m_completion = nullptr;
  }
  m_debugger = new (std::nothrow) CProjectDebugger(this);
  if (!m_debugger) return E_OUTOFMEMORY;
  hr = CreatePane();
  if (FAILED(hr)) return hr;
  // Without the checking thread the program still edits and runs; only the live errors are missing.
  m_checker.Start(m_window, kCheckDoneMessage);
  return S_OK;
}

// The tab strip is repainted only when the update region touches it. The area below the strip is
// filled with kPaneColour wherever the editor and pane leave it bare.
void CVantraProject::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_window, &ps);
  RECT client;
  GetClientRect(m_window, &client);
  const int stripHeight = m_tabStrip ? m_tabStrip->Height() : 0;
  RECT strip = {0, 0, m_tabStrip ? m_tabStrip->Width() : 0, stripHeight};
  RECT pane = {0, stripHeight, client.right, client.bottom};
  RECT visible;
  if (m_tabStrip && IntersectRect(&visible, &ps.rcPaint, &strip)) m_tabStrip->Paint(dc);
  if (IntersectRect(&visible, &ps.rcPaint, &pane)) {
    HBRUSH brush = CreateSolidBrush(kPaneColour);
    FillRect(dc, &pane, brush);
    DeleteObject(brush);
  }
  EndPaint(m_window, &ps);
}

void CVantraProject::OnContextMenu(EDITOR_CONTEXT_MENU_NOTIFY* notify) {
  // The caret is passed as an offset into notify->text, relative to textStart. Only S_OK adds the
  // menu item, so any other success code offers nothing.
  if (ExtractWordAtCaret(notify->text, static_cast<INT64>(notify->caretInLine) - notify->textStart) == S_OK) {
    // A menu takes "&" for a mnemonic: the word's own ones are doubled so that they show.
    wchar_t word[400];
    size_t length = 0;
    // The bound `length + 2` leaves room for a doubled '&' and the terminator. For example, "a&b"
    // becomes "a&&b" and shows as "a&b".
    for (const wchar_t* c = Word(); *c && length + 2 < ARRAYSIZE(word); ++c) {
      if (*c == L'&') word[length++] = L'&';
      word[length++] = *c;
    }
    word[length] = L'\0';
    wchar_t text[200];
    // If formatting into the 200-character buffer fails, the menu gets no Find item and no column
    // break.
    if (SUCCEEDED(FormatToBuffer(text, 200, 0, L"Find %ls...", word))) {
      MENUITEMINFOW item{};
      item.cbSize = sizeof(item);
      item.fMask = MIIM_ID | MIIM_STRING | MIIM_FTYPE;
      item.fType = MFT_STRING;
      item.wID = IDM_FIND_DEFINITION;
      item.dwTypeData = text;
      // The Find item goes first. The MFT_MENUBARBREAK item inserted after it starts a new column
      // for the editor's own items.
      InsertMenuItemW(notify->menu, 0, TRUE, &item);
      MENUITEMINFOW columnBreak{};
      columnBreak.cbSize = sizeof(columnBreak);
      columnBreak.fMask = MIIM_FTYPE;
      columnBreak.fType = MFT_MENUBARBREAK;
      InsertMenuItemW(notify->menu, 1, TRUE, &columnBreak);
    }
  }
  // In the dark theme, a custom menu subclasses the editor window. It is stored in ownerData so
  // that OnContextMenuClosed can detach and delete it.
  if (m_theme->isDark == 0) return;
  TComPtr<IBaseWindow> window;
  if (FAILED(m_editor->QueryInterface(IID_IBaseWindow, reinterpret_cast<void**>(&window)))) return;
  CCustomMenu* custom = new (std::nothrow) CCustomMenu(notify->menu);
  if (!custom) return;
  custom->SetDarkColors();
  window->AttachSubclass(custom);
  custom->LoadItems(notify->menu);
  notify->ownerData = custom;
}

// ownerData is null in the light theme or when the allocation failed, and then there is nothing to
// undo.
void CVantraProject::OnContextMenuClosed(EDITOR_MENU_CLOSED_NOTIFY* notify) {
  CCustomMenu* custom = static_cast<CCustomMenu*>(notify->ownerData);
  if (!custom) return;
  TComPtr<IBaseWindow> window;
  if (SUCCEEDED(m_editor->QueryInterface(IID_IBaseWindow, reinterpret_cast<void**>(&window))))
    window->DetachSubclass(custom);
  delete custom;
  notify->ownerData = nullptr;
}

void CVantraProject::OnNotify(const NMHDR* header, WPARAM wParam, LPARAM lParam) {
  // Notifications are ignored while no editor exists, that is, before OnCreate succeeds and after
  // OnFinalDestroy.
  if (!m_editor) return;
  switch (header->code) {
    case EDITOR_NOTIFY_CARET:
      SendMessageW(GetParent(m_window), WM_NOTIFY, wParam, lParam);
      break;
    case EDITOR_NOTIFY_COLOUR:
      ColourLine(reinterpret_cast<EDITOR_COLOUR_REQUEST*>(lParam));
      break;
    case EDITOR_NOTIFY_CONTEXT_MENU:
      OnContextMenu(reinterpret_cast<EDITOR_CONTEXT_MENU_NOTIFY*>(lParam));
      break;
    case EDITOR_NOTIFY_CONTEXT_MENU_CLOSED:
      OnContextMenuClosed(reinterpret_cast<EDITOR_MENU_CLOSED_NOTIFY*>(lParam));
      break;
    // Problems rows carry their problem index as data. For other tabs the debugger is asked first,
    // and a row it does not take is opened as a References or Find Results place.
    case PANE_NOTIFY_ACTIVATE: {
      const PANE_ACTIVATE_NOTIFY* activated = reinterpret_cast<const PANE_ACTIVATE_NOTIFY*>(lParam);
      if (activated->tab == m_problemsTab)
        GoToProblem(static_cast<int>(activated->data));
      else if (!m_debugger || !m_debugger->OnPaneActivate(activated->tab, activated->row))
        OpenResultRow(activated->tab, activated->data);
      break;
    }
    case PANE_NOTIFY_KEY: {
      const PANE_ACTIVATE_NOTIFY* key = reinterpret_cast<const PANE_ACTIVATE_NOTIFY*>(lParam);
      if (m_debugger) m_debugger->OnPaneKey(key->tab, key->row, static_cast<WPARAM>(key->data));
      break;
    }
    case PANE_NOTIFY_EDITED: {
      const PANE_EDIT_NOTIFY* edited = reinterpret_cast<const PANE_EDIT_NOTIFY*>(lParam);
      if (m_debugger) m_debugger->OnPaneEdited(edited->tab, edited->row, edited->text);
      break;
    }
    // The pane changed its size or visibility, so the editor is laid out again for the current
    // client height.
    case PANE_NOTIFY_LAYOUT: {
      RECT client;
      GetClientRect(m_window, &client);
      LayoutEditor(client.bottom);
      break;
    }
    case EDITOR_NOTIFY_MARGIN_CLICK:
      OnMarginClick(reinterpret_cast<const EDITOR_MARGIN_NOTIFY*>(lParam));
      break;
    case EDITOR_NOTIFY_CHAR: {
      const EDITOR_CHAR_NOTIFY* typed = reinterpret_cast<const EDITOR_CHAR_NOTIFY*>(lParam);
      CProjectTab* active = ActiveEntry();
      if (active) active->OnCharTyped(m_editor, typed->line, typed->character);
      break;
    }
  }
}

// Outside the close and list buttons, a click on a tab opens that tab. On a button, the press only
// highlights it and captures the mouse, so the release arrives here even off the window.
void CVantraProject::OnLeftButtonDown(LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  if (!m_tabStrip->HitCloseButton(x, y) && !m_tabStrip->HitListButton(x, y)) {
    CProjectTab* entry = m_tabStrip->HitTab(LOWORD(lParam), HIWORD(lParam));
    if (entry) OpenFile(entry);
    return;
  }
  if (m_tabStrip->TrackHover(x, y)) {
    InvalidateTabStrip();
    SetCapture(m_window);
  }
}

// The action happens on release. Over the close button the active tab closes; over the list button
// the tab menu opens at that point.
void CVantraProject::OnLeftButtonUp(LPARAM lParam) {
  ReleaseCapture();
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  if (m_tabStrip->HitCloseButton(x, y)) {
    int64_t active = m_tabStrip->ActiveIndex();
    if (active >= 0) CloseTab(active);
  } else if (m_tabStrip->HitListButton(x, y)) {
    POINT point = {x, y};
    ClientToScreen(m_window, &point);
    int64_t chosen = -1;
    // `chosen` stays -1 when the menu is dismissed, and choosing the tab that is already active
    // does nothing.
    if (m_tabStrip->ShowTabList(m_window, &chosen, point, CreatePopupMenu()) && chosen >= 0 &&
        chosen != m_tabStrip->ActiveIndex())
      OpenFile(m_tabStrip->EntryAt(chosen));
  }
}

// FALSE is returned for every message so default processing still runs. The exception is a failed
// WM_CREATE, which returns TRUE with -1.
BOOL CVantraProject::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case WM_CREATE:
      if (FAILED(OnCreate())) {
        *result = -1;
        return TRUE;
      }
      break;
    case WM_SIZE:
      if (m_tabStrip) m_tabStrip->Resize(LOWORD(lParam));
      LayoutEditor(HIWORD(lParam));
      break;
    case WM_SETFOCUS:
      if (m_editor) m_editor->Focus();
      break;
    case WM_PAINT:
      Paint();
      break;
    case WM_NOTIFY:
      OnNotify(reinterpret_cast<const NMHDR*>(lParam), wParam, lParam);
      break;
    case WM_COMMAND:
      // The editor's context menu passes its "Find name..." item on to its parent.
      if (LOWORD(wParam) == IDM_FIND_DEFINITION && HIWORD(wParam) == 0) {
        GoToDefinition();
        break;
      }
      if (HIWORD(wParam) == EDITOR_COMMAND_CHANGED) {
        if (m_editor && m_editor->OnCommand(0, wParam, lParam)) {
          // A change counts for the active tab only when the editor shows that tab's own document.
          int64_t active = m_tabStrip ? m_tabStrip->ActiveIndex() : -1;
          CProjectTab* entry = ActiveEntry();
          // The modified mark is set only once. Later keystrokes find it set and skip the repaint,
          // and a change to a document that is not the tab's own marks nothing.
          if (entry && entry->Document() == m_editor->GetDocument() && !m_tabStrip->IsModified(active)) {
            m_tabStrip->SetModified(active, true);
            InvalidateTabStrip();
          }
          // Every accepted change restarts the check pause, refreshes an open completion list and
          // records that the text was edited.
          ScheduleCheck();
          if (m_completion) m_completion->OnTextChanged();
          m_textEdited = true;
        }
      }
      break;
    case kDebugMessage:
      // lParam owns a std::string. Without a debugger to take it, it is freed here.
      if (m_debugger) m_debugger->OnPosted(wParam, lParam);
      else delete reinterpret_cast<std::string*>(lParam);
      break;
    case WM_TIMER:
      if (wParam == kDebugTimer && m_debugger) m_debugger->OnTimer();
      // The check timer fires once. It is killed before the check starts, so the next check waits
      // for the next ScheduleCheck. For example, typing every 100 ms keeps pushing the 300 ms
      // check back.
      if (wParam != kCheckTimer) break;
      KillTimer(m_window, kCheckTimer);
      StartCheck();
      break;
    case kCheckDoneMessage:
      OnCheckDone(lParam);
      break;
    case kWebServerLineMessage:
      // The line is handed to ShowWebServerLine together with its ownership.
      ShowWebServerLine(reinterpret_cast<wchar_t*>(lParam));
      break;
    case kSearchDoneMessage:
      OnSearchDone(lParam);
      break;
    case WM_MOUSEMOVE:
      if (m_tabStrip && m_tabStrip->TrackHover(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) InvalidateTabStrip();
      break;
    case WM_LBUTTONDOWN:
      if (m_tabStrip) OnLeftButtonDown(lParam);
      break;
    case WM_LBUTTONUP:
      if (m_tabStrip) OnLeftButtonUp(lParam);
      break;
  }
  return FALSE;
}
