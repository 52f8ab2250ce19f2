#pragma once
#include <windows.h>
#include "BaseDialog.h"
#include "Dovrix.h"
#include "KorrelCore.h"
#include "ProjectKeys.h"

// What both run-settings dialogs hold: the project document whose settings they edit, the text
// of the "Installed Engine:" field and the project folder (ending in a backslash) that relative
// paths start from. One reference of each, released by the destructor.
class CRunSettingsDlg : public CBaseDialog {
 public:
  CRunSettingsDlg(WORD templateId, IJSONObject* document, RStr engineText, RStr projectDirectory);
  ~CRunSettingsDlg() override;
  BOOL OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  virtual HRESULT LoadSettings() = 0;
  virtual HRESULT StoreSettings() = 0;
  // The control that takes the focus when the dialog opens.
  virtual int FirstField() const = 0;

 protected:
  // Shows the string of `key` in the control; S_FALSE when the key is absent.
  HRESULT LoadString(TProjectKey<RStr> key, int id);
  // Shows the path of `key` resolved against the project folder; S_FALSE when the key is absent.
  HRESULT LoadPath(TProjectKey<RStr> key, int id);
  HRESULT SetString(TProjectKey<RStr> key, RStr value);
  // Stores the control's path relative to the project folder where it can be expressed so,
  // otherwise as typed.
  HRESULT StorePath(TProjectKey<RStr> key, int id);

  IJSONObject* m_document;
  RStr m_engineText;
  RStr m_projectDirectory;
};

// "Run Parameters" (template 111): the arguments and starting directory of a console or
// windowed project.
class CRunParamsDlg : public CRunSettingsDlg {
 public:
  CRunParamsDlg(IJSONObject* document, RStr engineText, RStr projectDirectory);
  HRESULT LoadSettings() override;
  HRESULT StoreSettings() override;
  int FirstField() const override;
};

// "Web Service Parameters" (template 116): the host URL and the folder the scripts are copied to
// before a web run.
class CWebParamsDlg : public CRunSettingsDlg {
 public:
  CWebParamsDlg(IJSONObject* document, RStr engineText, RStr projectDirectory);
  HRESULT LoadSettings() override;
  HRESULT StoreSettings() override;
  int FirstField() const override;
};

// The address an empty "Host and Server Path:" proposes: the local web server's root.
extern const wchar_t kDefaultWebHost[];
