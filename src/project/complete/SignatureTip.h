#pragma once
// Signature help: "name(a, b, c)" in a tip above the caret, the parameter being written in bold.
#include <windows.h>
#include "BaseUnknown.h"
#include "BaseWindow.h"
#include "VantraParser.h"

extern const wchar_t kSignatureTipClassName[];  // "VantraSignatureTipCls"

// "name(a, b, c)" above the caret, the current parameter in bold.
class CSignatureTip : public CBaseUnknown, public CBaseWindow {
 public:
  explicit CSignatureTip(HINSTANCE instance) : m_instance(instance) {}
  ~CSignatureTip() override;
  VT_FORWARD_UNKNOWN()

  static HRESULT Register(HINSTANCE instance);
  HRESULT Create(HWND owner);
  // Shows the item's parameters, `argument` in bold (the last one when it gathers the rest and
  // the caret is past it), with the bottom-left corner at `screen`.
  HRESULT ShowAt(POINT screen, IVantraCompletionList* items, unsigned int index, int argument, bool dark);
  // The parameter shown in bold (-1 for none) and the text shown.
  int BoldParameter() const { return m_bold; }
  const wchar_t* Text() const { return m_text; }

  HRESULT QueryOtherInterface(REFIID iid, void** object) override { return QueryWindowInterface(iid, object); }
  HINSTANCE GetInstance() override { return m_instance; }
  void OnFinalDestroy(HWND) override {}
  BOOL OnMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  static constexpr int kMaxText = 1024;
  int Draw(HDC dc, int x, int y, bool measure);

  HINSTANCE m_instance;
  HFONT m_font = nullptr;
  HFONT m_boldFont = nullptr;
  wchar_t m_text[kMaxText] = {};
  int m_boldStart = 0;  // characters of m_text drawn in bold: [m_boldStart, m_boldEnd)
  int m_boldEnd = 0;
  int m_bold = -1;
  bool m_dark = false;
};
