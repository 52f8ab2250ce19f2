#pragma once
#include <windows.h>
#include "BaseDialog.h"
#include "VantraParser.h"

// The parser's find-definitions operation that reads the texts of modified files in place of
// their files: the library's own, or a stand-in with a known list.
typedef FindDefinitionsInTextsOperation FindDefinitionsOperation;

// "Go to Definition": lists the definitions of a name (line, type, file) in the parser's order
// for the user to pick one. Lives on the stack of the command.
class CGotoDefinitionDlg : public CBaseDialog {
 public:
  // Holds one reference on the list.
  explicit CGotoDefinitionDlg(IVantraDefinitionList* list);
  ~CGotoDefinitionDlg() override;

  BOOL OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // The picked definition once the dialog ended with OK or a double-click on a row; -1 until then.
  int SelectedIndex() const { return m_selected; }

 private:
  void FillList();
  // Ends the dialog with the selected row, when exactly one is selected.
  void ChooseSelected();

  IVantraDefinitionList* m_list;
  int m_selected = -1;
};
