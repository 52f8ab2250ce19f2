#pragma once
#include <windows.h>
#include "BaseDialog.h"
#include "Theme.h"

// "Find in Files" (template 121): the text to find, whole word and match case. OK ("Find") is
// refused while the text is empty. In the dark theme the dialog is dark too: title bar, face and
// fields.
class CFindInFilesDlg : public CBaseDialog {
 public:
  static constexpr int kMaxText = 256;  // characters, the terminator included

  // initialText: what the field starts with (the word at the caret), may be null.
  CFindInFilesDlg(const ThemeState* theme, const wchar_t* initialText);
  ~CFindInFilesDlg() override;
  BOOL OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  const wchar_t* Text() const { return m_text; }
  bool WholeWord() const { return m_wholeWord; }
  bool MatchCase() const { return m_matchCase; }
  // What the last search used, offered again next time.
  void SetOptions(bool wholeWord, bool matchCase) {
    m_wholeWord = wholeWord;
    m_matchCase = matchCase;
  }

 private:
  void OnInit();
  bool OnOk();
  BOOL Colour(HDC dc, LRESULT* result);

  const ThemeState* m_theme;
  wchar_t m_text[kMaxText] = {};
  bool m_wholeWord = false;
  bool m_matchCase = false;
  HBRUSH m_face = nullptr;
  HBRUSH m_field = nullptr;
};
