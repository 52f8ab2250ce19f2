#pragma once
#include <windows.h>
#include "BaseDialog.h"
#include "Dovrix.h"
#include "KorrelCore.h"
#include "MemoryStream.h"
#include "VantraParser.h"

// "Compile to Executable": shows the engine's binary template, edits the embedded arguments and
// the program icon, and builds the program. Lives on the stack of the compile command.
class CProjectCompilerDlg : public CBaseDialog, public IVantraCompilerStatus {
 public:
  // Takes a reference on the document and on both strings; the source path is borrowed.
  CProjectCompilerDlg(IJSONObject* document, RStr enginePath, RStr projectFolder, const wchar_t* sourcePath,
                      CompileOperation compile);
  ~CProjectCompilerDlg() override;

  BOOL OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // The dialog's steps (ProjectCompilerDlg.cpp, CompilerIcon.cpp, CompilerBuild.cpp).
  HRESULT LoadSettings();
  HRESULT SelectIcon();
  HRESULT MakeIconPreview();
  void ClearIcon();
  HRESULT Build();
  // "Compilation Error" with the output, the template and the system's reason for `hr`.
  void ReportBuildFailure(HRESULT hr, const wchar_t* outputPath);
  HRESULT StoreSettings();

  // IVantraCompilerStatus
  void STDMETHODCALLTYPE BeginFile(const wchar_t*) override {}
  void STDMETHODCALLTYPE EndCompile(HRESULT) override {}
  void STDMETHODCALLTYPE ReportError(HRESULT code, int line, const wchar_t* file, const wchar_t* message) override;
  HRESULT STDMETHODCALLTYPE QueryOption(unsigned int, unsigned int*) override { return E_NOTIMPL; }

  RStr TemplatePath() const { return m_templatePath; }
  const CMemoryStream& IconData() const { return m_iconData; }
  HICON PreviewIcon() const { return m_preview; }

 private:
  HRESULT ReadIconFile(const wchar_t* path, CMemoryStream* data);
  void ShowPreview(HICON icon);

  IJSONObject* m_document;
  RStr m_enginePath;
  RStr m_projectFolder;
  const wchar_t* m_sourcePath;
  RStr m_templatePath = 0;
  CMemoryStream m_iconData;
  HICON m_preview = nullptr;
  bool m_errorShown = false;
  CompileOperation m_compile;
};
