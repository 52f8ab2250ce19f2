#pragma once
#include <windows.h>
#include "Dovrix.h"
#include "KorrelCore.h"
#include "ProjectFile.h"

// One start of a script with the installed console or windowed engine, from the run settings of
// the project file: its arguments, start folder and target. Borrows everything it is given.
class CScriptRun {
 public:
  CScriptRun(HWND owner, IJSONObject* document, RStr projectFolder)
      : m_owner(owner), m_document(document), m_projectFolder(projectFolder) {}

  // Checks the engine and the start folder before starting anything, since the command
  // interpreter or the shell would start anyway and report success.
  HRESULT Start(CProjectFile* file, RStr enginePath);

 private:
  // The console engine runs through a batch file of its own, which keeps the console open.
  HRESULT StartConsoleEngine(CProjectFile* file, RStr enginePath, RStr scriptParameters,
                             const wchar_t* startDirectory);

  HWND m_owner;
  IJSONObject* m_document;
  RStr m_projectFolder;
};
