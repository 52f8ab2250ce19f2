#pragma once
#include "BaseDialog.h"
#include "FileDialog.h"

// The file dialogs' filter for project files.
extern const wchar_t kProjectFilter[];

// "Create New Project": the project type and the path of the new project file, chosen through
// "Browse" (the path box is read-only).
class CNewProjectDlg : public CBaseDialog {
 public:
  static constexpr int kTargetCapacity = 16;

  CNewProjectDlg();
  BOOL OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  CFileDialog fileDialog;
  wchar_t target[kTargetCapacity] = {};

 private:
  void Browse();
  void Accept();
};
