#pragma once
// The completion list: the rows of a filter under the caret, the selected one highlighted, each
// with its kind in dimmer text on the right.
#include <windows.h>
#include "BaseUnknown.h"
#include "BaseWindow.h"
#include "CompletionFilter.h"

extern const wchar_t kCompletionListClassName[];  // "VantraCompletionListCls"

// Told when a row is chosen with the mouse (a double click).
struct ICompletionListOwner {
  virtual void OnListRowChosen() = 0;
};

// Shows the rows of a filter (borrowed); a click selects, a double click chooses.
class CCompletionList : public CBaseUnknown, public CBaseWindow {
 public:
  CCompletionList(HINSTANCE instance, CCompletionFilter* filter, ICompletionListOwner* owner)
      : m_instance(instance), m_filter(filter), m_owner(owner) {}
  ~CCompletionList() override;
  VT_FORWARD_UNKNOWN()

  static HRESULT Register(HINSTANCE instance);
  HRESULT Create(HWND owner);
  // Shows the list with its top-left corner at `screen` (moved up above `lineTop` when it would
  // leave the screen), sized for the rows, with the selection in view.
  void ShowAt(POINT screen, int lineTop, bool dark);
  // After the rows or the selection changed.
  void Refresh();
  int VisibleRows() const { return kVisibleRows; }
  int RowHeight() const { return m_rowHeight; }
  int TopRow() const { return m_top; }

  HRESULT QueryOtherInterface(REFIID iid, void** object) override { return QueryWindowInterface(iid, object); }
  HINSTANCE GetInstance() override { return m_instance; }
  void OnFinalDestroy(HWND) override {}
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  static constexpr int kVisibleRows = 10;
  void Paint();
  void KeepSelectionInView();
  int RowAt(LPARAM lParam) const;

  HINSTANCE m_instance;
  CCompletionFilter* m_filter;
  ICompletionListOwner* m_owner;
  HFONT m_font = nullptr;
  int m_rowHeight = 16;
  int m_top = 0;
  bool m_dark = false;
};

