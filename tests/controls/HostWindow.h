#pragma once
#include "BaseUnknown.h"
#include "BaseWindow.h"

// A plain top-level window of the tests' own, for handlers to attach to and controls to live in.
// It lays its children out like the main frame does: pane, then the splitter right of it.
class CHostWindow : public CBaseUnknown, public CBaseWindow {
 public:
  VT_FORWARD_UNKNOWN()
  HRESULT QueryOtherInterface(REFIID iid, void** object) override { return QueryWindowInterface(iid, object); }
  HINSTANCE GetInstance() override { return GetModuleHandleW(nullptr); }
  void OnFinalDestroy(HWND) override {}
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // Creates a hidden top-level window of the given client size.
  static HRESULT Make(int clientWidth, int clientHeight, CHostWindow** host);

  HWND pane = nullptr;
  HWND splitter = nullptr;
  int splitterWidth = 0;
  int layouts = 0;
  LPARAM lastSizeParam = 0;
  WPARAM lastSizeType = 0xFFFF;
  // The WM_NOTIFY codes children sent, with the row and data of the bottom pane's notifications.
  struct NOTIFIED {
    UINT code;
    int tab;
    int row;
    LPARAM data;
  };
  NOTIFIED notified[16] = {};
  int notifiedCount = 0;
};
