#pragma once
// Completion and signature help in the editor. Ctrl+Space or a typed "." opens the list of what
// can be written at the caret; typing filters it, Up/Down/PageUp/PageDown move in it, Tab or
// Return put the chosen name in place of the part typed, Escape or a click elsewhere closes it.
// A typed "(" or "," inside a call shows the callee's parameters above the caret, the current
// one in bold, until the call's ")" or Escape. The editor keeps the focus throughout: this object
// sits in front of the editor window's own handling of keys and characters.
#include <windows.h>
#include "BaseWindow.h"
#include "CompletionFilter.h"
#include "CompletionList.h"
#include "Scrivel.h"
#include "SignatureTip.h"
#include "Theme.h"

// Where the items come from: the parser asked about the active file with the unsaved texts.
struct ICompletionSource {
  virtual HRESULT CompletionsAt(INT64 position, IVantraCompletionList** items) = 0;
};

class CCodeCompletion final : public ISubclassedHandler, public ICompletionListOwner {
 public:
  CCodeCompletion(HINSTANCE instance, ICompletionSource* source, const ThemeState* theme);
  ~CCodeCompletion();
  CCodeCompletion(const CCodeCompletion&) = delete;
  CCodeCompletion& operator=(const CCodeCompletion&) = delete;

  static HRESULT Register(HINSTANCE instance);
  // Starts watching the editor's keys; Detach (or destruction) stops. The editor is borrowed.
  HRESULT Attach(IEditorControl* editor);
  void Detach();

  // Ctrl+Space: the list for the name at the caret. S_FALSE when nothing can be offered there.
  HRESULT Open();
  // Closes the list and the tip.
  void Close();
  // The editor changed its text (its EDITOR_COMMAND_CHANGED): the character typed last filters
  // the list, opens it after ".", or moves the tip's bold parameter.
  void OnTextChanged();

  bool IsListShown() const { return m_list && IsWindowVisible(m_list->Window()); }
  bool IsTipShown() const { return m_tip && IsWindowVisible(m_tip->Window()); }
  const CCompletionFilter& Filter() const { return m_filter; }
  HWND ListWindow() const { return m_list ? m_list->Window() : nullptr; }
  HWND TipWindow() const { return m_tip ? m_tip->Window() : nullptr; }
  const CSignatureTip* Tip() const { return m_tip; }

  // ISubclassedHandler
  void OnAttach(IBaseWindow*) override {}
  void OnDetach(IBaseWindow*) override {}
  BOOL OnSubclassMessage(IBaseWindow* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  // ICompletionListOwner
  void OnListRowChosen() override { InsertSelected(); }

 private:
  HRESULT CreateWindows();
  HRESULT Refilter();
  void InsertSelected();
  void UpdateTip();
  void HideTip();
  INT64 Caret() const;
  // The caret's place on the screen: its top-left corner and the line's height.
  bool CaretOnScreen(POINT* top, int* height) const;
  bool Dark() const { return m_theme && m_theme->isDark != 0; }

  HINSTANCE m_instance;
  ICompletionSource* m_source;
  const ThemeState* m_theme;
  IEditorControl* m_editor = nullptr;
  HWND m_editorWindow = nullptr;
  IBaseWindow* m_attached = nullptr;
  CCompletionFilter m_filter;
  CCompletionList* m_list = nullptr;
  CSignatureTip* m_tip = nullptr;
  INT64 m_nameStart = 0;        // where the name the list completes starts
  wchar_t m_typed = 0;          // the character the editor is typing, until its change arrives
  bool m_inserting = false;     // the list's own insertion is being typed
  IVantraCompletionList* m_tipItems = nullptr;  // what the tip's callee is found among
  unsigned int m_tipIndex = 0;
  INT64 m_tipNameEnd = -1;      // the callee's name end: the same call keeps its items
};
