#pragma once
#include <windows.h>
#include "BaseUnknown.h"
#include "BaseWindow.h"
#include "Theme.h"

class CRecentProjects;

extern const wchar_t kStartPageClassName[];  // "VantraStartPageCls"

// What the frame shows while no project is open: the ways in ("New Project...", "Open
// Project...", "Open an Example...") and the recent projects, drawn as links in the theme's
// colours. A link sends its command to the parent as WM_COMMAND, whether it was clicked or
// reached with Tab and pressed with Return or Space.
class CStartPage : public CBaseUnknown, public CBaseWindow {
 public:
  enum class RowKind { kTitle, kHeading, kLink, kNote };
  struct Row {
    RowKind kind;
    UINT command;  // 0 for text that does nothing
    RECT rect;     // where the text is drawn, in client pixels
    wchar_t text[MAX_PATH + 48];
  };
  static constexpr int kMaxRows = 48;

  CStartPage(HINSTANCE instance, const ThemeState* theme, const CRecentProjects* recent)
      : m_instance(instance), m_theme(theme), m_recent(recent) {}
  ~CStartPage() override;
  VT_FORWARD_UNKNOWN()

  static HRESULT Register(HINSTANCE instance);
  HRESULT Create(HWND parent);
  // Reads the recent list again (and which of its files still exist) and lays the page out.
  void Refresh();

  int RowCount() const { return m_rowCount; }
  const Row& RowAt(int index) const { return m_rows[index]; }
  // The row of the link that has the keyboard focus, or -1.
  int FocusRow() const { return m_focus; }

  HRESULT QueryOtherInterface(REFIID iid, void** object) override;
  HINSTANCE GetInstance() override { return m_instance; }
  void OnFinalDestroy(HWND window) override;
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void BuildRows();
  void AddRow(RowKind kind, UINT command, const wchar_t* text);
  void Layout();
  void Paint(HDC dc);
  void MakeFonts();
  void FreeFonts();
  HFONT FontOf(RowKind kind) const;
  int LinkAt(POINT point) const;
  void MoveFocus(int step);
  void Activate(int row);

  HINSTANCE m_instance;
  const ThemeState* m_theme;
  const CRecentProjects* m_recent;
  HFONT m_fonts[4] = {};  // title, heading, link (underlined), note
  Row* m_rows = nullptr;
  int m_rowCount = 0;
  int m_focus = -1;
};
