#pragma once
#include <windows.h>
#include "BaseUnknown.h"
#include "BaseWindow.h"

extern const wchar_t kSplitterClassName[];  // "SplitterCls"
constexpr WORD kSplitterBitmapId = 108;

// The thin bar between the file tree (the pane) and the project window. Dragging it with the left
// button moves the pane's right edge and asks the parent to lay itself out again; the parent
// places the bar right of the pane, as wide as Width().
class CSplitter : public CBaseUnknown, public CBaseWindow {
 public:
  explicit CSplitter(HINSTANCE instance) : m_instance(instance) {}
  // The brush normally goes with the window; this covers a window that was never made.
  ~CSplitter() override;
  VT_FORWARD_UNKNOWN()

  static HRESULT Register(HINSTANCE instance);
  // Makes the pattern brush from bitmap 108, sizes the bar from it and creates the window.
  HRESULT Create(HWND parent, HWND pane);

  int Width() const { return m_width; }
  HWND Pane() const { return m_pane; }
  bool IsDragging() const { return m_dragging != 0; }
  HBRUSH PatternBrush() const { return m_patternBrush; }

  HRESULT QueryOtherInterface(REFIID iid, void** object) override;
  HINSTANCE GetInstance() override;
  void OnFinalDestroy(HWND window) override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void DragTo(int x);
  void EndDrag();

  HINSTANCE m_instance;
  HBRUSH m_patternBrush = nullptr;
  HWND m_pane = nullptr;
  int m_width = 0;
  BOOL m_dragging = FALSE;
  int m_dragStart = 0;
};
