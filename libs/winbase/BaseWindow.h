#pragma once
#include <windows.h>
#include <oleidl.h>
#include "IdPool.h"
#include "TArray.h"

// {60BA8858-E9C8-4F22-BD55-361CDF9BEC75}
extern const IID IID_IBaseWindow;

// ProcessMessage flags: which stages a message is offered to.
enum : DWORD {
  PROCESS_SUBCLASS_HANDLERS = 1,
  PROCESS_OWN_HANDLER = 2,
  PROCESS_DEFAULT = 4,
};

struct IBaseWindow;

// Sees a window's messages before the window's own handler. Not reference-counted: the window
// does not own its handlers.
struct ISubclassedHandler {
  virtual void OnAttach(IBaseWindow* window) = 0;
  virtual void OnDetach(IBaseWindow* window) = 0;
  // TRUE when the handler handled the message and set *result.
  virtual BOOL OnSubclassMessage(IBaseWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                 LRESULT* result) = 0;
};

struct IBaseWindow : public IOleWindow {
  virtual BOOL ProcessMessage(DWORD flags, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
  virtual HRESULT Show(int showCommand) = 0;
  virtual HRESULT Destroy() = 0;
  virtual HRESULT Invalidate(BOOL erase) = 0;
  virtual HRESULT Move(int x, int y, int width, int height, BOOL repaint) = 0;
  virtual HMENU GetCreationMenu() = 0;
  virtual HRESULT AttachSubclass(ISubclassedHandler* handler) = 0;
  virtual HRESULT DetachSubclass(ISubclassedHandler* handler) = 0;
  virtual HRESULT AllocateControlId(UINT* id) = 0;
  virtual HRESULT FreeControlId(UINT id) = 0;
  virtual HRESULT StartTimer(UINT elapse, UINT_PTR* id) = 0;
  virtual HRESULT StopTimer(UINT_PTR id) = 0;
};
// Lets __uuidof and IID_PPV_ARGS name the interface.
__CRT_UUID_DECL(IBaseWindow, 0x60BA8858, 0xE9C8, 0x4F22, 0xBD, 0x55, 0x36, 0x1C, 0xDF, 0x9B, 0xEC, 0x75)

// Binds a Win32 window to its object: the window holds one reference on the object from
// WM_NCCREATE to WM_NCDESTROY, and each message becomes a virtual call (subclass handlers in
// attach order, then OnMessage, then DefWindowProcW). The IUnknown methods are supplied by the
// derived class, which forwards them to its primary object (VT_FORWARD_UNKNOWN).
class CBaseWindow : public IBaseWindow {
 public:
  CBaseWindow() = default;
  CBaseWindow(const CBaseWindow&) = delete;
  CBaseWindow& operator=(const CBaseWindow&) = delete;

  STDMETHODIMP GetWindow(HWND* window) override;
  STDMETHODIMP ContextSensitiveHelp(BOOL enterMode) override;
  BOOL ProcessMessage(DWORD flags, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  HRESULT Show(int showCommand) override;
  HRESULT Destroy() override;
  HRESULT Invalidate(BOOL erase) override;
  HRESULT Move(int x, int y, int width, int height, BOOL repaint) override;
  HMENU GetCreationMenu() override;
  HRESULT AttachSubclass(ISubclassedHandler* handler) override;
  HRESULT DetachSubclass(ISubclassedHandler* handler) override;
  HRESULT AllocateControlId(UINT* id) override;
  HRESULT FreeControlId(UINT id) override;
  HRESULT StartTimer(UINT elapse, UINT_PTR* id) override;
  HRESULT StopTimer(UINT_PTR id) override;

  // Detaches every remaining handler and frees both ID pools. The window is gone already: the
  // last reference cannot drop while it lives.
  virtual ~CBaseWindow();
  virtual HINSTANCE GetInstance() = 0;
  // Called once at WM_NCDESTROY with the handle the object has just let go of.
  virtual void OnFinalDestroy(HWND window) = 0;
  // Right after creation: shows a top-level window; a child is left as it was created.
  virtual HRESULT OnCreated(DWORD style, int showCommand);
  // The class's own handler: TRUE when handled, with *result set.
  virtual BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Stores DefWindowProcW's answer in *result and reports the message as not handled.
  virtual BOOL DefaultMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  HRESULT Create(DWORD exStyle, DWORD style, const wchar_t* className, const wchar_t* title, int x, int y,
                 int width, int height, HWND parent, int showCommand);

  // Registers a window class of the program: the shared window procedure below, no extra bytes,
  // no small icon. A failure never reads as success, also when the system leaves no error code.
  static HRESULT RegisterWindowClass(HINSTANCE instance, const wchar_t* className, UINT style, HICON icon,
                               const wchar_t* cursor, HBRUSH background, const wchar_t* menu);
  // The window procedure of every class the program registers; binds the window at WM_NCCREATE.
  static LRESULT CALLBACK StartWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The procedure of a bound window.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND Window() const { return m_window; }

  // The common answer of a window class's QueryOtherInterface: IOleWindow and IBaseWindow give
  // this part with a reference added; anything else E_NOINTERFACE.
  HRESULT QueryWindowInterface(REFIID iid, void** object);

 protected:
  HWND m_window = nullptr;
  TArray<ISubclassedHandler*>* m_handlers = nullptr;
  ControlIdPool* m_controlIds = nullptr;
  TimerIdPool* m_timerIds = nullptr;

 private:
  BOOL OfferToHandlers(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
};
