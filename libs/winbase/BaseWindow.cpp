/*
 * A C++ object bound to one Win32 window. Create passes the object through CreateWindowExW, and
 * the class procedure StartWindowProc, set up by RegisterWindowClass, stores it in the window's
 * user data on WM_NCCREATE. It takes a reference for the window there and switches the window to
 * WindowProc. Each message then goes to the attached subclass handlers, then to OnMessage, then to
 * DefWindowProcW. On WM_NCDESTROY the object is unhooked, told with OnFinalDestroy and released.
 * Control ids and timer ids come from per-window pools.
 */
#include "BaseWindow.h"
#include <cstdlib>
#include <cstring>
#include <new>
#include "HResult.h"

// {60BA8858-E9C8-4F22-BD55-361CDF9BEC75}
const IID IID_IBaseWindow = {0x60BA8858, 0xE9C8, 0x4F22, {0xBD, 0x55, 0x36, 0x1C, 0xDF, 0x9B, 0xEC, 0x75}};

CBaseWindow::~CBaseWindow() {
  // Taken out first, so that a handler calling back into the window during OnDetach finds no list.
  TArray<ISubclassedHandler*>* handlers = m_handlers;
  m_handlers = nullptr;
  if (handlers) {
    // Every handler still attached is told of the detach while the object is being destroyed.
    for (int64_t i = 0; i < handlers->count; ++i) handlers->data[i]->OnDetach(this);
    delete handlers;
  }
  delete m_controlIds;
  m_controlIds = nullptr;
  delete m_timerIds;
  m_timerIds = nullptr;
}

STDMETHODIMP CBaseWindow::GetWindow(HWND* window) {
  if (!window) return E_INVALIDARG;
  *window = m_window;
  // The handle is written even when it is null, that is before creation or after WM_NCDESTROY.
  return m_window ? S_OK : E_FAIL;
}

STDMETHODIMP CBaseWindow::ContextSensitiveHelp(BOOL) { return S_FALSE; }

namespace {
// Up to eight handlers are copied onto the stack; longer lists need a heap copy.
constexpr int64_t kHandlersOnStack = 8;

// A null list means no handler is attached, so nothing is contained.
bool Contains(const TArray<ISubclassedHandler*>* handlers, ISubclassedHandler* handler) {
  if (!handlers) return false;
  for (int64_t i = 0; i < handlers->count; ++i)
    if (handlers->data[i] == handler) return true;
  return false;
}
}  // namespace

BOOL CBaseWindow::OfferToHandlers(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!m_handlers) return FALSE;
  // A handler may detach itself or another while it handles the message, which shifts the list
  // or deletes it. The message goes to the handlers attached when it arrived, in that order,
  // each only if it is still attached when its turn comes.
  ISubclassedHandler* onStack[kHandlersOnStack];
  ISubclassedHandler** offered = onStack;
  // This is the count when the message arrived; handlers attached during the loop are not offered
  // this message.
  int64_t count = m_handlers->count;
  if (count > kHandlersOnStack) {
    offered = static_cast<ISubclassedHandler**>(malloc(static_cast<size_t>(count) * sizeof(ISubclassedHandler*)));
    if (!offered) {
      // Without memory for the copy, the live list still reaches every handler that stays.
      for (int64_t i = 0; m_handlers && i < m_handlers->count; ++i)
        if (m_handlers->data[i]->OnSubclassMessage(this, message, wParam, lParam, result)) return TRUE;
      return FALSE;
    }
  }
  memcpy(offered, m_handlers->data, static_cast<size_t>(count) * sizeof(ISubclassedHandler*));
  BOOL handled = FALSE;
  // The loop stops at the first handler that returns TRUE, which has also written *result.
  for (int64_t i = 0; i < count && !handled; ++i) {
    // Before the first call nothing has run that could have detached it, so only later handlers
    // are checked.
    if (i > 0 && !Contains(m_handlers, offered[i])) continue;
    handled = offered[i]->OnSubclassMessage(this, message, wParam, lParam, result);
  }
  if (offered != onStack) free(offered);
  return handled;
}

// The stages run in the order subclass handlers, OnMessage, default, and each runs only if no
// earlier one handled the message. The default stage leaves FALSE with *result set.
BOOL CBaseWindow::ProcessMessage(DWORD flags, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  BOOL handled = FALSE;
  if (flags & PROCESS_SUBCLASS_HANDLERS) handled = OfferToHandlers(message, wParam, lParam, result);
  if ((flags & PROCESS_OWN_HANDLER) && !handled) handled = OnMessage(message, wParam, lParam, result);
  if ((flags & PROCESS_DEFAULT) && !handled) return DefaultMessage(message, wParam, lParam, result);
  return handled;
}

HRESULT CBaseWindow::Show(int showCommand) {
  if (!m_window) return E_HANDLE;
  // ShowWindow's return reports the earlier visibility, not failure, so it is not checked.
  ShowWindow(m_window, showCommand);
  return S_OK;
}

HRESULT CBaseWindow::Destroy() {
  if (!m_window) return E_FAIL;
  // The WM_NCDESTROY this sends makes WindowProc release the window's reference, so a caller needs
  // its own reference to use the object afterwards.
  return DestroyWindow(m_window) ? S_OK : S_FALSE;
}

HRESULT CBaseWindow::Invalidate(BOOL erase) {
  if (!m_window || !InvalidateRect(m_window, nullptr, erase)) return E_FAIL;
  return S_OK;
}

HRESULT CBaseWindow::Move(int x, int y, int width, int height, BOOL repaint) {
  if (!m_window || !MoveWindow(m_window, x, y, width, height, repaint)) return E_FAIL;
  return S_OK;
}

// Create passes this as the menu argument, which for a child window is its id; here it is none.
HMENU CBaseWindow::GetCreationMenu() { return nullptr; }

HRESULT CBaseWindow::AttachSubclass(ISubclassedHandler* handler) {
  if (!handler) return E_INVALIDARG;
  if (!m_handlers) {
    // The list exists only while at least one handler is attached.
    m_handlers = new (std::nothrow) TArray<ISubclassedHandler*>();
    if (!m_handlers) return E_OUTOFMEMORY;
  }
  // Duplicates are not checked, so the same handler can be attached twice.
  HRESULT hr = m_handlers->Append(handler);
  if (FAILED(hr)) return hr;
  // The handler is told only after it is in the list, so it already receives messages from inside
  // OnAttach.
  handler->OnAttach(this);
  return hr;
}

HRESULT CBaseWindow::DetachSubclass(ISubclassedHandler* handler) {
  if (!handler || !m_handlers) return E_INVALIDARG;
  int64_t position = 0;
  while (position < m_handlers->count && m_handlers->data[position] != handler) ++position;
  if (position == m_handlers->count) return E_INVALIDARG;
  // Only the first occurrence is removed.
  m_handlers->RemoveAt(position);
  // An empty list is freed, which lets OfferToHandlers return at once.
  if (m_handlers->count == 0) {
    delete m_handlers;
    m_handlers = nullptr;
  }
  handler->OnDetach(this);
  return S_OK;
}

HRESULT CBaseWindow::AllocateControlId(UINT* id) {
  if (!id) return E_INVALIDARG;
  // The pool pointer is passed by address, unlike in FreeControlId, so this call may set it.
  return AllocateIdFromPool(&m_controlIds, id);
}

HRESULT CBaseWindow::FreeControlId(UINT id) { return ReleaseIdToPool(m_controlIds, id); }

HRESULT CBaseWindow::StartTimer(UINT elapse, UINT_PTR* id) {
  if (!id) return E_INVALIDARG;
  if (!m_window) return E_FAIL;
  unsigned long long timerId = 0;
  HRESULT hr = AllocateIdFromPool(&m_timerIds, &timerId);
  if (FAILED(hr)) return hr;
  if (!SetTimer(m_window, static_cast<UINT_PTR>(timerId), elapse, nullptr)) {
    // The error is read before the id is returned to the pool, so that call cannot overwrite the
    // last error.
    hr = HResultFromLastError();
    ReleaseIdToPool(m_timerIds, timerId);
    return hr;
  }
  *id = static_cast<UINT_PTR>(timerId);
  return S_OK;
}

HRESULT CBaseWindow::StopTimer(UINT_PTR id) {
  if (!m_timerIds) return E_UNEXPECTED;
  // KillTimer's result is not checked; the id goes back to the pool either way.
  KillTimer(m_window, id);
  return ReleaseIdToPool(m_timerIds, static_cast<unsigned long long>(id));
}

HRESULT CBaseWindow::OnCreated(DWORD style, int showCommand) {
  // Top-level windows are shown and painted here; child windows keep whatever visibility their
  // style gives.
  if (!(style & WS_CHILD)) {
    ShowWindow(m_window, showCommand);
    UpdateWindow(m_window);
  }
  return S_OK;
}

BOOL CBaseWindow::OnMessage(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

BOOL CBaseWindow::DefaultMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = DefWindowProcW(m_window, message, wParam, lParam);
  // FALSE even though *result is set; WindowProc never asks for this stage and calls
  // DefWindowProcW itself.
  return FALSE;
}

HRESULT CBaseWindow::Create(DWORD exStyle, DWORD style, const wchar_t* className, const wchar_t* title, int x,
                            int y, int width, int height, HWND parent, int showCommand) {
  if (!className || m_window) return E_UNEXPECTED;
  // Cleared so that a creation refused without an error code, such as StartWindowProc returning
  // FALSE, maps to E_ABORT.
  SetLastError(0);
  HWND window = CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent, GetCreationMenu(),
                                GetInstance(), static_cast<CBaseWindow*>(this));
  if (!window) {
    DWORD error = GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_ABORT;
  }
  HRESULT hr = OnCreated(style, showCommand);
  if (FAILED(hr)) {
    // If the failed window cannot be destroyed, that error is returned instead of OnCreated's.
    HRESULT destroyed = Destroy();
    if (FAILED(destroyed)) return destroyed;
  }
  return hr;
}

HRESULT CBaseWindow::QueryWindowInterface(REFIID iid, void** object) {
  // Both interface ids give the same IBaseWindow pointer.
  if (IsEqualIID(iid, IID_IOleWindow) || IsEqualIID(iid, IID_IBaseWindow)) {
    *object = static_cast<IBaseWindow*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

LRESULT CALLBACK CBaseWindow::StartWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages sent before WM_NCCREATE have no object yet.
  if (message != WM_NCCREATE) return DefWindowProcW(window, message, wParam, lParam);
  CBaseWindow* object = static_cast<CBaseWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
  // A window of a program class made without its object cannot work: refuse to create it.
  if (!object) return FALSE;
  // This reference belongs to the window and is released on WM_NCDESTROY.
  object->AddRef();
  object->m_window = window;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
  // Later messages skip the WM_NCCREATE check; this message is then handled like all the others.
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CBaseWindow::WindowProc));
  return WindowProc(window, message, wParam, lParam);
}

LRESULT CALLBACK CBaseWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CBaseWindow* object = reinterpret_cast<CBaseWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!object) return DefWindowProcW(window, message, wParam, lParam);
  LRESULT result = 0;
  // PROCESS_DEFAULT is not asked for, so default handling happens below, after the WM_NCDESTROY
  // clean-up.
  BOOL handled = object->ProcessMessage(PROCESS_SUBCLASS_HANDLERS | PROCESS_OWN_HANDLER, message, wParam, lParam,
                                        &result);
  if (message == WM_NCDESTROY) {
    object->m_window = nullptr;
    // Nothing may reach the object through the handle once the window's reference is gone.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    object->OnFinalDestroy(window);
    // This may delete the object, so nothing after it touches the object; the return uses only
    // locals.
    object->Release();
  }
  return handled ? result : DefWindowProcW(window, message, wParam, lParam);
}

HRESULT CBaseWindow::RegisterWindowClass(HINSTANCE instance, const wchar_t* className, UINT style, HICON icon,
                                   const wchar_t* cursor, HBRUSH background, const wchar_t* menu) {
  if (!instance) return E_INVALIDARG;
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = style;
  // Only classes registered here bind their windows to objects through Create.
  wc.lpfnWndProc = &CBaseWindow::StartWindowProc;
  wc.hInstance = instance;
  wc.hIcon = icon;
  // The cursor names a system cursor, loaded from no module.
  wc.hCursor = LoadCursorW(nullptr, cursor);
  wc.hbrBackground = background;
  wc.lpszMenuName = menu;
  wc.lpszClassName = className;
  return RegisterClassExW(&wc) ? S_OK : HResultFromLastError();
}
